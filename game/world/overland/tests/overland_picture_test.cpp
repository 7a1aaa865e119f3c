// The overland figure, its boat and its dragon as the game draws them, from the demo data's tile
// sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "game/gfx/draw.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/overland/transfer_point.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/saved_fields.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel {
namespace {

TEST(OverlandPicture, TheFigureByDirectionModeAndStep) {
    testing::mount_demo_data();
    register_world_kinds();
    the_game().end_game();
    the_game().set_current_level(nullptr);
    tarvine::testing::canvas_target target;
    display::fill_rect(0, 0, 640, 480, 0x00406030);
    const draw_context context{};
    const auto draw = [&](entity& e, std::int32_t column, std::int32_t row) {
        e.draw_subpixel(context, (16 + 40 * column) * 256, (16 + 48 * row) * 256);
    };
    // Rows: on foot at a cell centre, on foot a step past it, and on the boat; the columns face
    // up, right, down and left.
    for (std::int32_t d = 0; d < 4; ++d) {
        overland_player standing(16, 16, 2 * d, false);
        draw(standing, d, 0);
        overland_player stepping(16 + 4, 16, 2 * d, false);
        draw(stepping, d, 1);
        // Only boarding puts the figure on a boat; its saved form says it is on one.
        const entity_ref walker(new overland_player(16, 16, 2 * d, false));
        const entity_ref sailing = testing::load_as_version(
            testing::with_fields(walker, testing::varints({2 * d, 0, 0}),
                                 testing::varints({2 * d, overland_player::on_boat, 0})),
            object_stream::version);
        draw(*sailing, d, 2);
    }
    // The last row: on the dragon, the boat waiting, the dragon waiting and a transfer point,
    // which shows nothing.
    overland_player flying(16, 16, 2, true);
    draw(flying, 0, 3);
    boat waiting_boat(16, 16);
    draw(waiting_boat, 1, 3);
    dragon waiting_dragon(16, 16);
    draw(waiting_dragon, 2, 3);
    const level_entry nowhere[] = {{"demo/street", 2}};
    transfer_point point(16, 16, -1, nowhere, false);
    draw(point, 3, 3);
    tarvine::testing::expect_picture(
        std::filesystem::path(TARVINE_TEST_DATA_DIR) / "overland_figures.png", target.bitmap());
}

}  // namespace
}  // namespace tarvine::corvel
