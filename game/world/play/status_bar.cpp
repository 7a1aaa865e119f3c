/*
 * Lays out a bar as tile pieces and draws them in list order, so each stretch of fill comes before
 * the frame that covers it. A negative width means the whole tile.
 */
#include "game/world/play/status_bar.hpp"

#include <algorithm>

#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_set.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t segment = 16;
constexpr std::int32_t first_frame_tile = 0;
constexpr std::int32_t frame_tile = 1;
constexpr std::int32_t right_end_tile = 2;

}  // namespace

std::vector<status_bar_piece> status_bar_pieces(std::int32_t x, status_bar_kind kind,
                                                bool right_aligned, std::int32_t length,
                                                std::int32_t value) {
    // Three fill tiles per kind follow the shared frame tiles: 3 to 5 for kind 0.
    const std::int32_t k = static_cast<std::int32_t>(kind) * 3;
    const std::int32_t x0 = right_aligned ? x - (length + 17) : x;
    std::vector<status_bar_piece> pieces{{k + 3, x0, -1}};
    const std::int32_t n = length - 15;
    // For length 100, n is 85: five stretches of 16 and one of 5, ending at x0 + 101, where the
    // end tile starts.
    for (std::int32_t off = 0; off < n; off += segment) {
        const std::int32_t w = std::min(segment, n - off);
        const std::int32_t at = x0 + segment + off;
        if (off < value)
            pieces.push_back({k + 4, at, std::min(w, value - off)});
        pieces.push_back({off == 0 ? first_frame_tile : frame_tile, at, w});
    }
    // The end piece takes what the middle cannot hold, at most 15: for length 100, value 86 shows
    // 1 pixel and 100 shows 15.
    if (value >= length - 14)
        pieces.push_back({k + 5, x0 + length + 1, std::min(value - length + 15, 15)});
    pieces.push_back({right_end_tile, x0 + length + 1, -1});
    return pieces;
}

void draw_status_bar(std::int32_t x, std::int32_t y, status_bar_kind kind, bool right_aligned,
                     std::int32_t length, std::int32_t value) {
    static const std::shared_ptr<const TileSet> tiles = load_tileset("status_bars");
    for (const status_bar_piece& p : status_bar_pieces(x, kind, right_aligned, length, value)) {
        const auto tile = tiles->get_tile(p.tile);
        if (p.width < 0)
            tile->draw(p.x, y, 0, 0, 255);
        else
            tile->draw_part(p.x, y, 0, 0, 0, 0, p.width, segment, 255);
    }
}

}  // namespace tarvine::corvel
