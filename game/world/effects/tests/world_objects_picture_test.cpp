// Doors and a gas cloud standing on the demo street, as the running game draws them after a
// number of ticks.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/effects/cloud.hpp"
#include "game/world/effects/door.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/game_run.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

void world_objects_picture_expect_game_picture(const std::string& name,
                                               const glimmora::bitmap& drawn) {
    ASSERT_EQ(drawn.size(), (glimmora::point{640, 480})) << name;
    tarvine::testing::expect_picture(std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"),
                                     drawn);
}

// The game's own levels with a player that draws nothing.
world_hooks world_objects_picture_hooks() {
    world_hooks made = testing::unsaved_world_hooks();
    made.make_player = [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
        return new testing::box_entity(x, y);
    };
    return made;
}

// The objects draw through the game of the program, so the test plays in it: in a child with a
// per-user directory of its own, for the street's entry handler reads the game's settings, and
// that fixes the per-user directory for the rest of the process.
class WorldObjectPictures : public ::testing::Test {
protected:
    void on_the_street(const std::function<void()>& body) {
        const tarvine::testing::temp_dir user_dir;
        TARVINE_IN_CHILD_PROCESS({
            ASSERT_NO_FATAL_FAILURE(testing::use_child_user_data_dir(user_dir.path()));
            ASSERT_TRUE(runner_.change_level("demo/street", 0));
            body();
        });
    }

    void run(std::int32_t ticks) {
        for (std::int32_t tick = 0; tick < ticks; ++tick)
            runner_.update();
    }

    const glimmora::bitmap& draw() {
        target_.use(640, 480);
        frame_.draw(frame_.make_draw_context(256));
        return target_.bitmap();
    }

    // Mounted first: the run's inventory reads the items of the demo data.
    testing::game_run run_{(testing::mount_demo_data(), world_objects_picture_hooks())};
    game& state_ = run_.state();
    world_runner& runner_ = run_.runner();
    world_frame& frame_ = run_.frame();
    tarvine::testing::canvas_target target_;
    log_capture log_;
};

// The street's cobbles start at 416 pixels: the doors stand on them, 64 pixels tall, in the open
// left of the first house (0 to 128) and right of it (448 to 640), where no layer of the street
// is drawn in front of them.
TEST_F(WorldObjectPictures, DoorsAndACloudOnTheStreet) {
    on_the_street([&] {
        // The oak door on the left was opened 40 ticks before it shows again; the one on the
        // right is always shown although its timer runs. The sealed gate's runes glow in turn,
        // eight frames each, with the game's frame. The cloud of size 0 lives 64 ticks.
        const boost::intrusive_ptr<door> oak(new door(48, 384, -1, 0, false, "", 0, ""));
        oak->set_open_timer(40);
        const boost::intrusive_ptr<door> always(new door(616, 384, -1, 0, true, "", 0, ""));
        always->set_open_timer(1000);
        state_.add_object(oak);
        state_.add_object(new door(480, 384, -1, 1, false, "", 0, ""));
        state_.add_object(always);
        create_cloud(560, 400, 0);
        run(20);
        // Frame 20: the third rune; the oak door hidden for 20 more ticks.
        world_objects_picture_expect_game_picture("street_doors_and_cloud", draw());
        run(50);
        // Frame 70: the first rune; the oak door back, the cloud gone.
        world_objects_picture_expect_game_picture("street_doors_after_the_cloud", draw());
        EXPECT_EQ(oak->open_timer(), 0);
        EXPECT_EQ(always->open_timer(), 930);
        EXPECT_TRUE(log_.texts_from(4).empty());
    });
}

}  // namespace
}  // namespace tarvine::corvel
