// A creature's damage colours as the game draws them, facing either way, on one of the demo
// data's figures.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/gfx/draw.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/test_creature.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/golden_picture.hpp"

namespace tarvine::corvel {
namespace {

struct pose {
    std::int32_t type, timer;
    bool right;
};

TEST(CreaturePicture, DamageColoursFacingEitherWay) {
    testing::mount_demo_data();
    the_game().end_game();
    the_game().set_current_level(nullptr);
    tarvine::testing::canvas_target target;
    display::fill_rect(0, 0, 640, 480, 0x00606060);

    // A 64 × 64 figure in front, and a second layer behind it that keeps its own colours.
    const std::vector<appearance_layer> layers{
        {appearance("quest_ondrel_stand", 4, 0), 6, 0, 0, false},
        {appearance("quest_ondrel_stand", 1, 0), 0, 0, 0, true},
    };
    // Top row facing right: no effect, then cold, electrical, light, physical, acid, fire, dark
    // and gas. Bottom row facing left: no effect, fire, dark, and a colour that has run out.
    const pose top[] = {{6, 0, true}, {0, 9, true}, {1, 9, true}, {2, 9, true}, {3, 9, true},
                        {5, 9, true}, {6, 9, true}, {7, 9, true}, {8, 9, true}};
    const pose bottom[] = {{6, 0, false}, {6, 9, false}, {7, 9, false}, {7, 0, false}};
    const draw_context context{};
    const auto draw = [&](const pose& p, std::int32_t x, std::int32_t y) {
        testing::test_creature c(0, 0, 64, 64, layers);
        c.set_effect(static_cast<damage_type>(p.type), p.timer);
        c.right = p.right;
        c.draw_subpixel(context, x * 256, y * 256);
    };
    for (std::size_t i = 0; i < std::size(top); ++i)
        draw(top[i], static_cast<std::int32_t>(8 + 70 * i), 60);
    for (std::size_t i = 0; i < std::size(bottom); ++i)
        draw(bottom[i], static_cast<std::int32_t>(8 + 70 * i), 220);
    tarvine::testing::expect_picture(
        std::filesystem::path(TARVINE_TEST_DATA_DIR) / "creature_colours.png", target.bitmap());
}

}  // namespace
}  // namespace tarvine::corvel
