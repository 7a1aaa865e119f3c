// Corpses, particles and bubbles in the running game: made by a script or a burst, moved by the
// game's ticks over a level built in memory, and drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "game/script/tests/run_support.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/effects/corpse.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/cell_level_game.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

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

class DebrisInGame : public testing::cell_level_game_test {
protected:
    DebrisInGame() : cell_level_game_test(ledge_and_pool) {}

    // A corpse made by a script, found in the game's objects.
    boost::intrusive_ptr<Corpse> corpse_from(const std::string& call) {
        const testing::script_world world(state_);
        const symbol_table table(false);
        const script_function make = testing::function_of("return " + call, table);
        std::vector<std::string> notes;
        testing::test_context context(notes, &make);
        testing::outcome_of([&] { return make.run(context, {}); });
        boost::intrusive_ptr<Corpse> found;
        for (const entity_ref& e : state_.objects())
            if (auto* c = dynamic_cast<Corpse*>(e.get()); c && c != known_.get())
                found = c;
        known_ = found;
        return found;
    }

    // What the corpses did over the game's ticks.
    struct seen {
        bool slid = false;  // along the ground it was made on
        bool down_a_slope = false;
        bool rose_in_water = false;
    };
    std::vector<seen> run_ticks(const std::vector<boost::intrusive_ptr<Corpse>>& corpses,
                                int ticks) {
        std::vector<seen> what(corpses.size());
        std::vector<std::int32_t> ground;
        for (const auto& c : corpses)
            ground.push_back(c->bottom());
        for (int tick = 0; tick < ticks; ++tick) {
            std::vector<std::pair<std::int32_t, std::int32_t>> before;
            std::vector<bool> wet;
            for (const auto& c : corpses) {
                before.emplace_back(c->x(), c->y());
                wet.push_back(c->in_water());
            }
            runner_.update();
            for (std::size_t i = 0; i < corpses.size(); ++i) {
                const Corpse& c = *corpses[i];
                EXPECT_TRUE(c.active()) << tick;
                const auto [x, y] = before[i];
                seen& w = what[i];
                w.slid = w.slid || (c.x() > x && c.y() == y && c.bottom() == ground[i]);
                w.down_a_slope = w.down_a_slope || (c.x() > x && c.y() > y && !wet[i]);
                w.rose_in_water = w.rose_in_water || (wet[i] && c.y() < y);
            }
        }
        return what;
    }

    boost::intrusive_ptr<Corpse> known_;
};

TEST_F(DebrisInGame, AScriptsCorpseSlidesFallsDownTheSlopeAndFloatsUpInThePool) {
    const auto corpse = corpse_from("create_corpse(196, 152, 7, 19, 0, \"corpses\", 0)");
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->x(), 196 * 8);
    EXPECT_EQ(corpse->bottom(), 160);  // on the ledge
    EXPECT_TRUE(state_.test_flag(7));

    const seen what = run_ticks({corpse}, 400).front();
    EXPECT_TRUE(what.slid);
    EXPECT_TRUE(what.down_a_slope);
    EXPECT_TRUE(what.rose_in_water);
    // It ends floating at the top of the pool: its hot spot at the water's surface.
    EXPECT_GE(corpse->left(), 9 * 32);
    EXPECT_NEAR(fine_to_pixel(corpse->y()), 7 * 32, 16);
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

// The demo yard: one corpse slides off the hilltop and down its falling slope to the ground, one
// dropped over the pool sinks and floats up again.
TEST_F(DebrisInGame, ScriptsCorpsesInTheDemoYard) {
    // In a child with a per-user directory of its own: the yard's entry handler reads the game's
    // settings, and that fixes the per-user directory for the rest of the process.
    const tarvine::testing::temp_dir user_dir;
    TARVINE_IN_CHILD_PROCESS({
        ASSERT_NO_FATAL_FAILURE(testing::use_child_user_data_dir(user_dir.path()));
        {
            // The yard's entry handler names it on the minimap.
            const testing::script_world world(state_);
            ASSERT_TRUE(runner_.change_level("demo/yard", 1));
        }
        const auto on_hill = corpse_from("create_corpse(270, 312, -1, 24, 0, \"corpses\", 0)");
        const auto over_pool = corpse_from("create_corpse(560, 290, -1, 0, 0, \"corpses\", 0)");
        ASSERT_NE(on_hill, nullptr);
        ASSERT_NE(over_pool, nullptr);
        ASSERT_EQ(on_hill->bottom(), 320);  // on the hilltop

        const std::vector<seen> what = run_ticks({on_hill, over_pool}, 400);
        EXPECT_TRUE(what[0].slid);
        EXPECT_TRUE(what[0].down_a_slope);
        EXPECT_EQ(on_hill->bottom(), 13 * 32);  // at rest on the ground below the hill
        EXPECT_EQ(on_hill->dx(), 0);
        EXPECT_EQ(on_hill->dy(), 0);
        EXPECT_TRUE(what[1].rose_in_water);
        EXPECT_NEAR(fine_to_pixel(over_pool->y()), 10 * 32, 16);  // at the surface
        EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
    });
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

    testing::expect_game_picture(run_, "particle_burst", 128);
    EXPECT_EQ(log_.texts_from(4), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvine::corvel
