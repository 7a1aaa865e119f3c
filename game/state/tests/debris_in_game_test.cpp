// Corpses, particles and bubbles in the running game: made by a script or a burst, moved by the
// game's ticks over a level built in memory, and drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "game/gfx/display.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/script/tests/run_support.hpp"
#include "game/state/game_interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/bubble.hpp"
#include "game/world/corpse.hpp"
#include "game/world/level_drawing.hpp"
#include "game/world/particle.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/script_world.hpp"
#include "game/world/world_kinds.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// A ledge ending in a slope that falls to the right into a pool seven cells deep.
const std::vector<std::string> ledge_and_pool = {
    "####################",   //
    "#..................#",   //
    "#.................E#",   //
    "#..................#",   //
    "#..................#",   //
    "#######\\...........#",  //
    "########\\..........#",  //
    "#########~~~~~~~~~~#",   //
    "#########~~~~~~~~~~#",   //
    "#########~~~~~~~~~~#",   //
    "#########~~~~~~~~~~#",   //
    "#########~~~~~~~~~~#",   //
    "#########~~~~~~~~~~#",   //
    "#########~~~~~~~~~~#",   //
    "####################",   //
};

class DebrisInGame : public ::testing::Test {
protected:
    void SetUp() override {
        testing::mount_demo_data();
        // Entities reach the program's game, whose ticks stop for good once a game has ended.
        ASSERT_FALSE(state_.game_ended());
        state_.clear_objects();
        register_world_kinds();
        ASSERT_TRUE(runner_.change_level("cells/hall", 2));
    }
    void TearDown() override { state_.clear_objects(); }

    game_hooks hooks() {
        return {[](const std::string&) { return testing::cell_level(ledge_and_pool); },
                [](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                    return new testing::box_entity(x, y);
                },
                [] {},
                [] {},
                {[](int) {}, [] {}}};
    }

    game& state_ = the_game();
    level_doors doors_;
    game_runner runner_{state_, hooks(), doors_};
    log_capture log_;
};

TEST_F(DebrisInGame, AScriptsCorpseSlidesFallsDownTheSlopeAndFloatsUpInThePool) {
    const testing::script_world world(state_);
    const symbol_table table(false);
    const script_function make =
        testing::function_of("return create_corpse(196, 152, 7, 19, 0, \"corpses\", 0)", table);
    std::vector<std::string> notes;
    testing::test_context context(notes, &make);
    testing::outcome_of([&] { return make.run(context, {}); });
    boost::intrusive_ptr<Corpse> corpse;
    for (const entity_ref& e : state_.objects())
        if (auto* c = dynamic_cast<Corpse*>(e.get()))
            corpse = c;
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->x(), 196 * 8);
    EXPECT_EQ(corpse->bottom(), 160);  // on the ledge
    EXPECT_TRUE(state_.test_flag(7));

    bool slid = false, down_the_slope = false, rose_in_water = false;
    for (int tick = 0; tick < 400; ++tick) {
        const std::int32_t x = corpse->x(), y = corpse->y();
        const bool was_in_water = corpse->in_water();
        runner_.update();
        ASSERT_TRUE(corpse->active()) << tick;
        slid = slid || (corpse->x() > x && corpse->y() == y && corpse->bottom() == 160);
        down_the_slope = down_the_slope || (corpse->x() > x && corpse->y() > y && !was_in_water);
        rose_in_water = rose_in_water || (was_in_water && corpse->y() < y);
    }
    EXPECT_TRUE(slid);
    EXPECT_TRUE(down_the_slope);
    EXPECT_TRUE(rose_in_water);
    // It ends floating at the top of the pool: its hot spot at the water's surface.
    EXPECT_GE(corpse->left(), 9 * 32);
    EXPECT_NEAR(fine_to_pixel(corpse->y()), 7 * 32, 16);
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

TEST_F(DebrisInGame, ABadPictureIsTheScriptsErrorAndMakesNoCorpse) {
    const testing::script_world world(state_);
    const symbol_table table(false);
    const script_function make =
        testing::function_of("return create_corpse(180, 152, -1, 0, 0, \"corpses\", 9)", table);
    std::vector<std::string> notes;
    testing::test_context context(notes, &make);
    const std::string outcome = testing::outcome_of([&] { return make.run(context, {}); });
    EXPECT_NE(outcome.find("Attempted to access out-of-bounds tile: corpses:9"), std::string::npos)
        << outcome;
    for (const entity_ref& e : state_.objects())
        EXPECT_EQ(dynamic_cast<Corpse*>(e.get()), nullptr);
}

// Every kind of the demo table bursts from one point above the pool, the lower ones falling in; a
// bubble rises in the pool, one corpse lies on the ledge and one on the bottom of the pool.
TEST_F(DebrisInGame, ABurstOfParticlesPicture) {
    const char* const kinds[] = {"blood",        "gib",       "acid_gib",  "ash",
                                 "frozen_shard", "white_gib", "black_gib", "spark"};
    constexpr int per_kind = 6;
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < per_kind; ++i) {
            const double angle = 2 * std::numbers::pi * (k * per_kind + i) / (8 * per_kind);
            const auto speed = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
            state_.add_object(create_particle(kinds[k], 440, 180, speed(40 * std::cos(angle)),
                                              speed(40 * std::sin(angle)) - 16, nullptr));
        }
    state_.add_object(new Bubble(520, 400));
    state_.add_object(new Corpse(120, 152, 0, 0, appearance("corpses", 0, 0), -1));
    state_.add_object(new Corpse(400, 440, 0, 0, appearance("corpses", 0, 0), -1));
    for (int tick = 0; tick < 12; ++tick)
        runner_.update();

    tarvine::testing::canvas_target target;
    display::fill_rect(0, 0, 640, 480, 0xff283848);  // the sky that layers would show
    const draw_context context = runner_.make_draw_context(128);
    draw_level(*state_.get_current_level(), state_, doors_, context,
               [&] { runner_.draw_objects(context); });
    tarvine::testing::expect_picture(
        std::filesystem::path(TARVINE_TEST_DATA_DIR) / "particle_burst.png", target.bitmap());
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvine::corvel
