// The heroine arriving by a door whose facing on arrival is none she can take: the area files
// give only right or left, but she takes whatever number a level holds, and what she does with
// her facing must keep to the two ways.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/level/level.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/heroine/spell_rules.hpp"
#include "game/world/tests/attack_target.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/game_run.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t door_entry_fire_key = 'x';
constexpr std::int32_t door_entry_facing = 1 << 30;

// A hall whose door 2 (column 15) sets the facing 2^30 on arrival.
std::shared_ptr<const Level> door_entry_level() {
    std::vector<std::string> rows(8, std::string(30, '.'));
    rows[5][15] = 'E';
    rows[7] = std::string(30, '#');
    Level level = *testing::cell_level(rows);
    // Not what a level command can write; the copy's door is its own.
    const_cast<level_door&>(level.doors()[2]).entry_dir = door_entry_facing;
    return std::make_shared<const Level>(std::move(level));
}

// Arrived by the door, she faces left, as with any facing but right, and her fire beam goes
// left: it burns what stands there and not what stands as far to her right. Each tick's frame
// is drawn too.
TEST(DoorEntry, AFacingNoWayCastsTheFireBeamOneWaySheCanFace) {
    SCOPED_TRACE("the heroine arrived facing 2^30 and cast the fire beam");
    testing::in_running_game([](testing::fake_clock&) {
        world_hooks hooks = testing::unsaved_world_hooks();
        const std::shared_ptr<const Level> level = door_entry_level();
        hooks.find_level = [level](const std::string&) { return level; };
        testing::game_run run(std::move(hooks));
        glimmora::bitmap canvas(640, 480);
        display::set_contexts(glimmora::render_context(canvas));
        const auto tick = [&] {
            run.tick();
            run.frame().draw(run.frame().make_draw_context(128));
        };

        run.state().points() = {20, 20, 10, 10};
        ASSERT_TRUE(run.runner().change_level("cells/hall", 2));
        auto& her = dynamic_cast<Player&>(*run.state().get_player());
        EXPECT_FALSE(her.faces_right());
        for (int t = 0; t < 200 && her.pose() != player_pose::stand; ++t)
            tick();
        ASSERT_EQ(her.pose(), player_pose::stand);
        run.wear("FIRE_MAGIC", 2);
        // At her hand's height, 60 pixels to either side of her.
        const std::int32_t x = fine_to_pixel(her.x()), hand_y = fine_to_pixel(her.y()) + 22;
        boost::intrusive_ptr<testing::attack_target> left(
            new testing::attack_target(x - 60, hand_y));
        boost::intrusive_ptr<testing::attack_target> right(
            new testing::attack_target(x + 60, hand_y));
        run.state().add_object(left);
        run.state().add_object(right);

        run.hold(door_entry_fire_key);
        for (int t = 0; t < 1 + 64; ++t)
            tick();
        run.let_go(door_entry_fire_key);
        tick();
        ASSERT_EQ(her.spell_kind(), static_cast<std::int32_t>(spell::fire_beam));
        for (int t = 0; t < 200 && her.spell_state() == 3; ++t)
            tick();
        EXPECT_GT(her.beam_length(), 0);
        EXPECT_FALSE(left->hits.empty()) << "the beam did not burn what stands to her left";
        EXPECT_TRUE(right->hits.empty()) << "the beam burnt what stands to her right";

        display::window_context = {};
        display::canvas = {};
    });
}

}  // namespace
}  // namespace tarvine::corvel
