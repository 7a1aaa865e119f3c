// The running game's tick and frame context on levels built in memory, without the modal loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/level/level.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/play/world_frame.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::box_entity;

// Records its updates in a shared list and, when given a victim, kills it.
class recording_entity final : public box_entity {
public:
    recording_entity(std::int32_t x, std::int32_t y, std::string name,
                     std::vector<std::string>& updates)
        : box_entity(x, y), name_(std::move(name)), updates_(updates) {}

    void update() override {
        updates_.push_back(name_);
        if (victim)
            victim->set_active(false);
    }

    entity_ref victim;

private:
    std::string name_;
    std::vector<std::string>& updates_;
};

// A room of `width` × 20 cells of 32 pixels; door 2's entry cell at (3, 10), and door 2 leads in.
std::shared_ptr<const Level> make_level(std::int32_t width) {
    return testing::room_of("room hall:\n    layer ground primary\n    door 2 inn 0 entry right\n",
                            {{"ground", testing::plain_map(width, 20, 32, {{3, 10, 18}})}});
}

class GameTick : public ::testing::Test {
protected:
    // The location name is laid out in the game's font. The heroine lives: a dead one's game is
    // not saved until she is brought back.
    void SetUp() override {
        testing::mount_demo_data();
        state_.points() = {100, 100, 50, 50};
    }

    world_hooks hooks() {
        return {[this](const std::string& name) -> std::shared_ptr<const Level> {
                    looked_up_.push_back(name);
                    if (name == "gone")
                        return nullptr;
                    if (name == "broken")
                        throw std::runtime_error("Room has no primary layer: 'broken'");
                    return name == "narrow" ? make_level(15) : make_level(100);
                },
                [this](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
                    if (on_player_made_)
                        on_player_made_();
                    return new box_entity(x, y);
                },
                [this](const save_request& asked) {
                    auto_saves_ += asked.save ? 1 : 0;
                    snapshots_ += asked.snapshot ? 1 : 0;
                }};
    }

    std::vector<std::string> errors() const { return log_.texts_from(4); }

    game state_;
    level_doors doors_;
    world_runner runner_{state_, hooks(), doors_};
    std::vector<std::string> looked_up_;
    std::function<void()> on_player_made_;
    int auto_saves_ = 0;
    int snapshots_ = 0;
    log_capture log_;
};

TEST_F(GameTick, ChangeLevelPlacesThePlayerAndOpensTheEntryDoor) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    ASSERT_TRUE(state_.get_player());
    EXPECT_EQ(state_.get_player()->x(), (3 * 32 + 16) * 8);
    EXPECT_EQ(state_.current_level_name(), "street/1");
    EXPECT_EQ(state_.door_timers()[2], game::door_open_ticks);
    // No slide into the new level.
    EXPECT_EQ(state_.previous_view_x(), state_.view_x());
    EXPECT_EQ(state_.previous_view_y(), state_.view_y());
}

TEST_F(GameTick, EntryBeyondTheDoorsOpensNone) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    ASSERT_TRUE(runner_.change_level("street/2", 40));
    for (std::int32_t timer : state_.door_timers())
        EXPECT_EQ(timer, 0);
}

TEST_F(GameTick, UnplayableLevelKeepsTheCurrentOne) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    state_.scroll_view(0, 7);
    const std::int32_t view_y = state_.view_y();
    const entity_ref player = state_.get_player();
    const auto level = state_.get_current_level();
    for (const char* name : {"gone", "broken"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(runner_.change_level(name, 2));
        EXPECT_EQ(state_.get_current_level(), level);
        EXPECT_EQ(state_.current_level_name(), "street/1");
        EXPECT_EQ(state_.get_player(), player);
        EXPECT_TRUE(player->active());
        EXPECT_EQ(state_.view_y(), view_y);
    }
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Cannot enter level 'gone'",
                            "Cannot enter level 'broken': Room has no primary layer: 'broken'"}));
}

TEST_F(GameTick, LevelsSendingThePlayerBackAndForthStopWithinATick) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    looked_up_.clear();
    // The test's own bound: without the game's, the tick ends here instead of never.
    int sent = 0;
    on_player_made_ = [this, &sent] {
        if (++sent < 1000)
            state_.enter_level(state_.current_level_name() == "a/1" ? "b/1" : "a/1", 2);
    };
    state_.enter_level("a/1", 2);
    runner_.update();
    ASSERT_EQ(looked_up_.size(), std::size_t{world_runner::max_level_changes_per_tick})
        << "the changes of level in one tick did not stop at the bound";
    EXPECT_EQ(auto_saves_, 1) << "the tick's changes of level are saved once, at its end";
    EXPECT_EQ(state_.pending_level_name(), "");
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Too many changes of level in one tick; staying in 'b/1'"});
}

// Standing in an exit to a level that cannot be entered asks for it every tick: that costs one
// log line per level and no saved game, and she may walk on.
TEST_F(GameTick, AWayToAnUnplayableLevelIsTriedOncePerArrivalAndSavesNothing) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    looked_up_.clear();
    const auto ask = [this](int ticks, const char* level) {
        for (int i = 0; i < ticks; ++i) {
            if (level)
                state_.enter_level(level, 2);
            runner_.update();
        }
    };
    ask(50, "gone");  // she stands in the exit
    ask(1, nullptr);  // and steps out of it
    ask(50, "gone");  // and back in
    ask(3, "broken");
    EXPECT_EQ(auto_saves_, 0) << "a change of level that fails saved the game";
    EXPECT_EQ(looked_up_, (std::vector<std::string>{"gone", "gone", "broken"}))
        << "the level was looked up again while she stood in its exit";
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Cannot enter level 'gone'",
                            "Cannot enter level 'broken': Room has no primary layer: 'broken'"}));
    EXPECT_EQ(state_.current_level_name(), "street/1");
    ask(1, "street/2");
    EXPECT_EQ(auto_saves_, 1);
    EXPECT_EQ(state_.current_level_name(), "street/2");
}

// While she lies dead, a change of level waits: the room entered would bring her back alive (its
// own save point) with no death menu to come. A save point asked for meanwhile is handed on to the
// saves once, which keep it until she is back (SaveSchedule's cases).
TEST_F(GameTick, WhileSheLiesDeadAChangeOfLevelWaitsForTryAgain) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    const entity_ref her = state_.get_player();
    state_.points().hp = 0;
    state_.request_save_point();
    for (int tick = 0; tick < 100; ++tick) {
        state_.enter_level("street/2", 2);
        runner_.update();
    }
    EXPECT_EQ(state_.current_level_name(), "street/1")
        << "she entered another level as she lay dead";
    EXPECT_EQ(state_.get_player(), her);
    EXPECT_EQ(state_.points().hp, 0) << "she was brought back without the death menu";
    EXPECT_EQ(auto_saves_, 0) << "a room's save was asked for as she lay dead";
    EXPECT_EQ(snapshots_, 1);
}

// The objects of a level left go as it is left: the level entered makes its own (here as the
// heroine arrives), which those of a full level left would otherwise crowd out until the tick's
// end.
TEST_F(GameTick, TheLevelEnteredAfterAFullOneKeepsTheObjectsItMakes) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    while (!state_.full())
        state_.add_object(new box_entity(100, 300));
    const entity_ref made(new box_entity(120, 300));
    on_player_made_ = [&] { state_.add_object(made); };
    ASSERT_TRUE(runner_.change_level("street/2", 2));
    const auto& objects = state_.objects();
    EXPECT_EQ(std::count(objects.begin(), objects.end(), made), 1)
        << "the objects of the level left crowded out the one the level entered made";
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(GameTick, ViewKeepsThePlayerNearTheMiddle) {
    struct row {
        const char* level;
        std::int32_t view_x;
        std::int32_t player_x;
        std::int32_t expected_view_x;
    };
    const row rows[] = {
        {"wide/1", 1000, 1000 + 401, 1001},  // 81 right of the middle line
        {"wide/1", 1000, 1000 + 400, 1000},  // 80: stays
        {"wide/1", 1000, 1000 + 239, 999},   // 81 left of it
        {"wide/1", 1000, 10, 0},             // clamped at the left edge
        {"wide/1", 1000, 3190, 3200 - 640},  // and at the right edge
        {"narrow", 0, 400, 0},               // a map narrower than the picture never scrolls
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.player_x);
        ASSERT_TRUE(runner_.change_level(r.level, 2));
        state_.set_view(r.view_x, 0);
        state_.get_player()->set_pixel_x(r.player_x);
        runner_.fix_view();
        EXPECT_EQ(state_.view_x(), r.expected_view_x);
    }
}

TEST_F(GameTick, TickUpdatesObjectsNearTheViewAndErasesTheDead) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    std::vector<std::string> updates;
    const boost::intrusive_ptr<recording_entity> killer(
        new recording_entity(100, 300, "killer", updates));
    const boost::intrusive_ptr<recording_entity> victim(
        new recording_entity(120, 300, "victim", updates));
    const boost::intrusive_ptr<recording_entity> far(
        new recording_entity(3000, 300, "far", updates));
    killer->victim = victim;
    state_.add_object(killer);
    state_.add_object(victim);
    state_.add_object(far);
    const std::int32_t frame = state_.get_frame();
    runner_.update();
    // A victim later in the list is still updated in the tick it dies; the far one is not.
    EXPECT_EQ(updates, (std::vector<std::string>{"killer", "victim"}));
    EXPECT_FALSE(far->active());
    const auto& objects = state_.objects();
    EXPECT_EQ(std::count(objects.begin(), objects.end(), victim), 0);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), far), 0);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), killer), 1);
    EXPECT_EQ(state_.get_frame(), frame + 1);
}

TEST_F(GameTick, PlayerPhaseUpdatesOnlyThePlayer) {
    ASSERT_TRUE(runner_.change_level("street/1", 2));
    std::vector<std::string> updates;
    state_.add_object(new recording_entity(100, 300, "monster", updates));
    auto* player = new recording_entity(120, 300, "player", updates);
    state_.set_player(player);
    state_.add_object(player);
    state_.game_var("player_phase") = 1;
    runner_.update();
    EXPECT_EQ(updates, std::vector<std::string>{"player"});
}

TEST(GameDrawContext, SlidesFromThePreviousViewInSixtyFourBits) {
    game state;
    level_doors doors;
    world_frame frame(state, doors);
    state.set_view(10'000'000, -5);
    state.scroll_view(10, 4);
    struct row {
        std::int32_t fraction;
        std::int32_t x;
        std::int32_t y;
    };
    for (const row& r : {row{0, 2'560'000'000 - 4'294'967'296, -5 * 256},
                         row{128, 2'560'001'280 - 4'294'967'296, -3 * 256},
                         row{256, 2'560'002'560 - 4'294'967'296, -1 * 256}}) {
        SCOPED_TRACE(r.fraction);
        const draw_context context = frame.make_draw_context(r.fraction);
        EXPECT_EQ(context.view_x, r.x);
        EXPECT_EQ(context.view_y, r.y);
        EXPECT_EQ(context.fraction, r.fraction);
    }
}

}  // namespace
}  // namespace tarvine::corvel
