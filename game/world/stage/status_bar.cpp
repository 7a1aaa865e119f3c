#include "game/world/stage/status_bar.hpp"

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
    // Lengths and values come from scripts and saved games: worked out in 64 bits, and only the
    // segments that reach the canvas become pieces, so a bar costs at most the canvas' width.
    const std::int64_t len = length;
    const std::int64_t val = value;
    const std::int32_t k = static_cast<std::int32_t>(kind) * 3;
    const std::int64_t x0 = right_aligned ? x - (len + 17) : std::int64_t{x};
    const auto at_x = [](std::int64_t at) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(at, -segment, std::int64_t{canvas_width} + segment));
    };
    std::vector<status_bar_piece> pieces{{k + 3, at_x(x0), -1}};
    const std::int64_t n = len - 15;
    // The first and the last offset whose segment shows on the canvas.
    const std::int64_t first = std::max<std::int64_t>(0, (-segment - x0) / segment * segment);
    const std::int64_t last = std::min<std::int64_t>(n, canvas_width - x0 - segment);
    for (std::int64_t off = first; off < last + 1 && off < n; off += segment) {
        const auto w = static_cast<std::int32_t>(std::min<std::int64_t>(segment, n - off));
        const std::int32_t at = at_x(x0 + segment + off);
        if (off < val)
            pieces.push_back(
                {k + 4, at, static_cast<std::int32_t>(std::min<std::int64_t>(w, val - off))});
        pieces.push_back({off == 0 ? first_frame_tile : frame_tile, at, w});
    }
    const std::int32_t end_at = at_x(x0 + len + 1);
    if (val >= len - 14)
        pieces.push_back(
            {k + 5, end_at, static_cast<std::int32_t>(std::min<std::int64_t>(val - len + 15, 15))});
    pieces.push_back({right_end_tile, end_at, -1});
    return pieces;
}

void draw_status_bar(std::int32_t x, std::int32_t y, status_bar_kind kind, bool right_aligned,
                     std::int32_t length, std::int32_t value) {
    // Looked up at each draw: a set kept for the run would outlive the cache's clearing at SDL's
    // shut-down.
    const std::shared_ptr<const TileSet> tiles = load_tileset("status_bars");
    for (const status_bar_piece& p : status_bar_pieces(x, kind, right_aligned, length, value)) {
        const auto tile = tiles->get_tile(p.tile);
        if (p.width < 0)
            tile->draw(p.x, y, 0, 0, 255);
        else
            tile->draw_part(p.x, y, 0, 0, 0, 0, p.width, segment, 255);
    }
}

}  // namespace tarvine::corvel
