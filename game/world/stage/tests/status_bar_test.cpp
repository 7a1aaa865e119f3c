#include "game/world/stage/status_bar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/ui/tests/demo_data.hpp"

namespace tarvine::corvel {
namespace {

using piece = status_bar_piece;

TEST(StatusBar, FullBarFillsEverySegmentAndTheEndPiece) {
    // n = 85: five segments of 16 and one of 5.
    const std::vector<piece>
        expected{
            {3, 16, -1},  // left end
            {4, 32, 16},  {0, 32, 16}, {4, 48, 16},  {1, 48, 16}, {4, 64, 16},
            {1, 64, 16},  {4, 80, 16}, {1, 80, 16},  {4, 96, 16}, {1, 96, 16},
            {4, 112, 5},  {1, 112, 5}, {5, 117, 15},  // end piece
            {2, 117, -1},                             // right end
        };
    EXPECT_EQ(status_bar_pieces(16, status_bar_kind::hit_points, false, 100, 100), expected);
}

TEST(StatusBar, ValueDecidesTheFillingAndTheEndPiece) {
    struct row {
        std::int32_t value;
        std::int32_t fillings;
        std::int32_t end_piece;  // its width, 0 for none
    };
    for (const row& r : {row{0, 0, 0}, row{20, 2, 0}, row{85, 6, 0}, row{86, 6, 1}}) {
        SCOPED_TRACE(r.value);
        const auto pieces = status_bar_pieces(16, status_bar_kind::magic, false, 100, r.value);
        std::int32_t fillings = 0;
        std::int32_t end_piece = 0;
        for (const piece& p : pieces) {
            fillings += p.tile == 7;
            if (p.tile == 8)
                end_piece = p.width;
        }
        EXPECT_EQ(fillings, r.fillings);
        EXPECT_EQ(end_piece, r.end_piece);
        EXPECT_EQ(pieces.front(), (piece{6, 16, -1}));
        EXPECT_EQ(pieces.back(), (piece{2, 117, -1}));
    }
}

TEST(StatusBar, RightAlignedBarEndsAtX) {
    const auto pieces = status_bar_pieces(600, status_bar_kind::hit_points, true, 40, 0);
    EXPECT_EQ(pieces.front(), (piece{3, 600 - 57, -1}));
    EXPECT_EQ(pieces.back(), (piece{2, 600 - 57 + 41, -1}));
}

// Scripts and saved games set the numbers: only what reaches the canvas becomes a piece.
TEST(StatusBar, ABarLongerThanTheCanvasCostsOnlyTheCanvas) {
    struct row {
        std::int32_t x;
        bool right_aligned;
        std::int32_t length;
        std::int32_t value;
    };
    // Two pieces a visible segment, with one beyond each edge, and the three ends.
    constexpr std::size_t most = 2 * (canvas_width / 16 + 2) + 3;
    for (const row& r : {row{16, false, 1'000'000, 1'000'000}, row{16, false, 1'000'000, 40},
                         row{600, true, 1'000'000, 1'000'000}, row{-5'000'000, false, 100, 100},
                         row{-5'000'000, false, 10'000'000, 10'000'000},
                         row{16, false, -1'000'000, 1'000'000'000}}) {
        SCOPED_TRACE(::testing::Message() << r.x << " " << r.length << " " << r.value);
        const auto pieces =
            status_bar_pieces(r.x, status_bar_kind::boss, r.right_aligned, r.length, r.value);
        EXPECT_LE(pieces.size(), most);
        const auto outside = std::count_if(pieces.begin(), pieces.end(), [](const piece& p) {
            return p.x < -16 || p.x > canvas_width + 16;
        });
        EXPECT_EQ(outside, 0) << "pieces more than a segment off the canvas";
    }
    // What shows of a long bar is what a bar as long as the canvas shows.
    const auto visible = [](const std::vector<piece>& pieces) {
        std::vector<piece> shown;
        for (const piece& p : pieces)
            if (p.x < canvas_width && p.tile != 2 && p.tile != 5)
                shown.push_back(p);
        return shown;
    };
    EXPECT_EQ(visible(status_bar_pieces(16, status_bar_kind::hit_points, false, 1'000'000, 300)),
              visible(status_bar_pieces(16, status_bar_kind::hit_points, false, 700, 300)));
}

// The bars draw from the game's tile cache, and so hold nothing past its clearing at SDL's
// shut-down, where the next SDL instance's display would find a set of the last.
TEST(StatusBar, HoldsNoTileSetPastTheCachesClearing) {
    testing::mount_demo_data();
    const tarvine::testing::canvas_target target;
    draw_status_bar(16, 16, status_bar_kind::hit_points, false, 100, 50);
    const std::weak_ptr<const TileSet> drawn = load_tileset("status_bars");
    clear_tile_caches();
    EXPECT_TRUE(drawn.expired()) << "the bars kept their tile set past the cache's clearing";
}

}  // namespace
}  // namespace tarvine::corvel
