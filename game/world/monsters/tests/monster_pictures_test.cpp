// The demo lair's warden with the heroine, as the running game draws and ticks them: talking,
// hostile, and as a boss with its bar and its wall of fire; a monster whose handler raises logged
// while the game ticks on, and runaway monsters bounded: one that copies itself each tick, and a
// crowd whose handlers run long.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/ui/loop_clock.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/effects/missile.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/tests/game_run.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

// A clock standing still, so that the menu pointer of the warden's question keeps its frame.
class still_clock final : public loop_clock {
public:
    std::uint64_t now_ms() override { return 0; }
    bool window_active() override { return true; }
    void pause_audio() override {}
    void resume_audio() override {}
};

// The lair entered by its door 1 with the game's own heroine; the warden stands at its middle.
class WardenInTheLair : public ::testing::Test {
protected:
    void SetUp() override {
        previous_clock_ = set_loop_clock(&clock_);
        register_world_kinds();
    }
    void TearDown() override { set_loop_clock(previous_clock_); }

    // In a child with a per-user directory of its own: the lair's entry handler reads the game's
    // settings, and that fixes the per-user directory for the rest of the process.
    void enter_lair() {
        ASSERT_NO_FATAL_FAILURE(testing::use_child_user_data_dir(user_dir_.path()));
        state_.points() = {40, 40, 10, 10};
        ASSERT_TRUE(runner_.change_level("demo/lair", 1));
        warden_ = find_warden();
        ASSERT_TRUE(warden_);
    }
    void in_lair(const std::function<void()>& body) {
        TARVINE_IN_CHILD_PROCESS({
            ASSERT_NO_FATAL_FAILURE(enter_lair());
            body();
        });
    }

    Monster* find_warden() const {
        for (const entity_ref& e : state_.objects())
            if (auto* m = dynamic_cast<Monster*>(e.get()))
                return m;
        return nullptr;
    }

    std::size_t missiles() const {
        std::size_t n = 0;
        for (const entity_ref& e : state_.objects())
            n += dynamic_cast<const Missile*>(e.get()) != nullptr;
        return n;
    }

    void run(std::int32_t ticks) {
        for (std::int32_t tick = 0; tick < ticks; ++tick)
            runner_.update();
    }

    void expect_picture(const std::string& name) {
        target_.use(640, 480);
        frame_.draw(frame_.make_draw_context(256));
        ASSERT_EQ(target_.bitmap().size(), (glimmora::point{640, 480})) << name;
        tarvine::testing::expect_picture(
            std::filesystem::path(TARVINE_TEST_DATA_DIR) / (name + ".png"), target_.bitmap());
    }

    const tarvine::testing::temp_dir user_dir_;
    still_clock clock_;
    loop_clock* previous_clock_ = nullptr;
    // Mounted first: the run's inventory reads the items of the demo data.
    testing::game_run run_{(testing::mount_demo_data(), testing::unsaved_world_hooks())};
    game& state_ = run_.state();
    world_runner& runner_ = run_.runner();
    world_frame& frame_ = run_.frame();
    tarvine::testing::canvas_target target_;
    log_capture log_;
    boost::intrusive_ptr<Monster> warden_;
};

TEST_F(WardenInTheLair, TalkingHostileAndBossPictures) {
    in_lair([&] {
        // Its question is typed out by tick 50.
        run(50);
        EXPECT_EQ(warden_->state(), 0);
        expect_picture("warden_talking");
        state_.speech_bubbles().clear();
        warden_->set_state(2);
        run(20);
        expect_picture("warden_hostile");
        warden_->set_state(3);
        run(20);
        EXPECT_EQ(warden_->state(), 3);
        expect_picture("warden_boss");
        EXPECT_TRUE(log_.texts_from(4).empty());
    });
}

// The hostile warden hurts the heroine from afar by its flaming darts and up close by its
// burning touch: the first blow she takes, and whether the warden was touching her then.
class WardenHurtsTheHeroine : public WardenInTheLair, public ::testing::WithParamInterface<bool> {};

TEST_P(WardenHurtsTheHeroine, FromAfarByItsDartsAndUpCloseByTouch) {
    in_lair([&] {
        const entity_ref heroine = state_.get_player();
        ASSERT_TRUE(heroine);
        warden_->set_state(2);
        const bool up_close = GetParam();
        if (up_close)
            warden_->set_x(heroine->x());
        std::int32_t loss = 0;
        bool touching = false;
        bool darts_flying = false;
        for (std::int32_t tick = 0; tick < 200 && loss == 0; ++tick) {
            const std::int32_t hp = state_.points().hp;
            darts_flying = missiles() != 0;
            run(1);
            loss = hp - state_.points().hp;
            touching = warden_->intersects(*heroine);
        }
        // She stands on the ground, whose top is at 416: her box ends 48 pixels below her.
        EXPECT_EQ(fine_to_pixel(heroine->y()), 368);
        EXPECT_EQ(touching, up_close);
        // A dart burns for 6; the touch for 3, every eighth tick.
        EXPECT_EQ(loss, up_close ? 3 : 6);
        EXPECT_EQ(darts_flying, !up_close);
        EXPECT_TRUE(log_.texts_from(4).empty());
    });
}

INSTANTIATE_TEST_SUITE_P(Distances, WardenHurtsTheHeroine, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "UpClose" : "FromAfar";
                         });

// A monster whose update raises on every tick is logged and the game ticks on: the warden still
// turns to its question.
TEST_F(WardenInTheLair, AMonsterWhoseHandlerRaisesIsLoggedAndTheGameGoesOn) {
    const tarvine::testing::temp_dir scratch;
    std::filesystem::create_directories(scratch / "monsters");
    std::ofstream(scratch / "monsters" / "raising.txt") << "on update:\n    hp = [1]\n";
    in_lair([&] {
        fs::global_compound_archive().add_dir_archive(scratch.str());
        state_.add_object(create_monster(400, 300, "raising", 0));
        const std::int32_t frame = state_.get_frame();
        run(50);
        EXPECT_EQ(state_.get_frame(), frame + 50);
        const std::vector<std::string> errors = log_.texts_from(4);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(),
                  "Exception in monster 'raising' event '0': object not convertible to int");
        // The same line a few times; the rest are counted when the level ends.
        EXPECT_EQ(errors.size(), static_cast<std::size_t>(log_repeats_written));
        EXPECT_EQ(state_.speech_bubbles().size(), 1u);
    });
}

// Monster files of the test's own, in a scratch directory mounted after the demo data (in the
// child, where the data archive takes no member past the test).
class MonstersOfTheTest : public WardenInTheLair {
protected:
    void write_monster(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(scratch_ / "monsters");
        std::ofstream(scratch_ / "monsters" / (name + ".txt")) << text;
    }
    void mount() { fs::global_compound_archive().add_dir_archive(scratch_.str()); }

    const tarvine::testing::temp_dir scratch_;
};

// Each copy makes a copy of its own the next tick, so the world doubles every tick: without a
// bound, 25 ticks make 33 million monsters. The level stops taking objects at its bound, says so
// once, and the game ticks on with the crowd it has.
TEST_F(MonstersOfTheTest, OneThatCopiesItselfEachTickFillsTheLevelOnlyToItsBound) {
    write_monster("copier", "on update:\n    create_monster(x, y, \"copier\")\n");
    // Past the deadline or the memory cap, the copies froze the game or took its memory.
    TARVINE_IN_BOUNDED_CHILD(tarvine::testing::child_bounds{}, {
        ASSERT_NO_FATAL_FAILURE(enter_lair());
        mount();
        state_.add_object(create_monster(400, 300, "copier", 0));
        const std::int32_t frame = state_.get_frame();
        run(25);
        EXPECT_EQ(state_.get_frame(), frame + 25);
        EXPECT_EQ(state_.objects().size(), game::object_limit)
            << "the copies did not fill the level to its bound, or went past it";
        EXPECT_EQ(log_.texts_from(4),
                  std::vector<std::string>{"Level 'demo/lair' holds 20000 objects, as many as a "
                                           "level may: no more are added"});
        // The heroine still comes into a full level.
        ASSERT_TRUE(runner_.change_level("demo/lair", 1));
        EXPECT_TRUE(state_.get_player()->active());
    });
}

// Ten monsters whose update handler runs a loop of 111,110 steps: over a million steps a tick.
// The tick's handlers share 125,000; the one cut short is logged as any handler past its budget,
// those after it wait for the next tick, and that is logged once.
TEST_F(MonstersOfTheTest, TheHandlersOfATickShareOneBudget) {
    write_monster("grinder",
                  "on update:\n"
                  "    l = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n"
                  "    for a in l:\n        for b in l:\n            for c in l:\n"
                  "                for d in l:\n                    for e in l:\n"
                  "                        g = 1\n"
                  "    $grinder_runs = $grinder_runs + 1\n");
    in_lair([&] {
        mount();
        for (std::int32_t i = 0; i < 10; ++i)
            state_.add_object(create_monster(300 + 10 * i, 300, "grinder", 0));
        run(2);
        // 111,111 steps a run: one of them fits in a tick's share. The second is cut short, and
        // the runs after it wait: the other eight grinders' and the warden's.
        EXPECT_EQ(state_.variable("grinder_runs"), 2) << "the handlers of a tick ran without bound";
        const std::string cut = "Exception in monster 'grinder' event '0': Script budget exceeded.";
        EXPECT_EQ(log_.texts_from(4),
                  (std::vector<std::string>{cut,
                                            "The scripts of level 'demo/lair' took more than "
                                            "125000 steps in one tick: 9 of their runs were "
                                            "skipped",
                                            cut}));
    });
}

}  // namespace
}  // namespace tarvine::corvel
