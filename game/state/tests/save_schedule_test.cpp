// When the running game takes its snapshots and makes its files (save_points), tick by tick on
// the game's own tick and saves, with the demo's rooms and their own save points: a save point
// asked for once, in every tick, while the heroine lies dead, as she enters another room, and
// while a file waits for its pace. A large state (variables of long names, megabytes) is taken a
// slice per tick; each row lists the snapshots and files made, by the tick that made them and
// the room of the state they hold, and the room "Try again" takes her back to at its end.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "game/items/inventory.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/save_points.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/fs/node.hpp"

namespace tarvine::corvel {
namespace {

// What a tick of a row does before the game's tick runs.
enum class schedule_step {
    nothing,
    ask,            // a script asks for a save point
    die,            // her life runs out
    try_again,      // "Try again": back to the snapshot, alive
    enter_den,      // she goes through the yard's door into the den, whose entry asks for one
    enter_den_ask,  // the same, and a script of the yard asks for one too in that tick
};

struct schedule_case {
    const char* name;
    // Megabytes of game variables the state holds.
    bool large;
    std::vector<schedule_step> ticks;
    // "TICK snapshot ROOM" and "TICK file ROOM", in order; a file made after the pace of the one
    // before as "paced+N file ROOM", made N ticks after its pause ended.
    std::vector<std::string> made;
    // Where "Try again" takes her after the last tick.
    const char* back_to;
};

// The room a save's account names.
std::string schedule_room(const std::string& account) {
    const std::string mark = "in level '";
    const std::size_t at = account.find(mark);
    if (at == std::string::npos)
        return "?";
    const std::size_t from = at + mark.size();
    return account.substr(from, account.find('\'', from) - from);
}

std::vector<schedule_step> schedule_repeat(std::size_t n, schedule_step step) {
    return std::vector<schedule_step>(n, step);
}

std::vector<schedule_step> schedule_join(std::vector<std::vector<schedule_step>> parts) {
    std::vector<schedule_step> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void schedule_run(const schedule_case& c) {
    using step = schedule_step;
    testing::in_picture_run([&](testing::fake_clock&) {
        register_world_kinds();
        game& state = the_game();
        const testing::script_world scripts(state);
        state.enable_auto_save();
        state.set_game_name("Wren");
        state.get_inventory() = inventory();
        state.game_var("chapter") = 0;
        state.points() = {100, 100, 60, 60};
        level_doors doors;
        world_runner runner(state, default_game_hooks(), doors);
        ASSERT_TRUE(runner.change_level("demo/yard", 1));
        if (c.large)
            for (int i = 0; i < 2600; ++i)
                state.variable(std::to_string(i) + std::string(1000, 'v')) = i;
        save_points& points = game_saves().points();
        // The yard's own save point, and its file and pause, over before the row begins.
        int settling = 0;
        do {
            ASSERT_LT(++settling, 1000) << "the yard's save was never over";
            runner.update();
        } while (points.taking() || points.file_owed() || points.pause() > 0);
        std::vector<std::string> made;
        std::size_t tick = 0;
        // The tick the last file was made and the pause it set.
        std::size_t paced_from = 0;
        points.listener = [&](save_points::event e, const std::string& account) {
            if (e == save_points::event::snapshot) {
                made.push_back(std::to_string(tick) + " snapshot " + schedule_room(account));
                return;
            }
            const std::string when = paced_from == 0 ? std::to_string(tick)
                                                     : "paced+" + std::to_string(tick - paced_from);
            made.push_back(when + " file " + schedule_room(account));
            paced_from = points.pause() > 0 ? tick + points.pause() : 0;
        };
        for (; tick < c.ticks.size(); ++tick) {
            switch (c.ticks[tick]) {
                case step::nothing:
                    break;
                case step::ask:
                    state.request_save_point();
                    break;
                case step::die:
                    state.points().hp = 0;
                    break;
                case step::try_again:
                    ASSERT_TRUE(game_saves().restore_state_snapshot());
                    break;
                case step::enter_den_ask:
                    state.request_save_point();
                    [[fallthrough]];
                case step::enter_den:
                    state.enter_level("demo/den", 0);
                    break;
            }
            runner.update();
            if (c.ticks[tick] == step::try_again)
                EXPECT_EQ(state.points().hp, 100) << "the save point waiting made her whole";
        }
        points.listener = {};
        EXPECT_EQ(made, c.made);
        state.points().hp = 0;
        ASSERT_TRUE(game_saves().restore_state_snapshot());
        EXPECT_EQ(state.current_level_name(), c.back_to) << "\"Try again\" took her elsewhere";
        fs::flush_all();
        state.end_game();
    });
}

class SaveSchedule : public ::testing::TestWithParam<schedule_case> {};

TEST_P(SaveSchedule, SnapshotsAndFilesAreMadeInTheirTicks) {
    schedule_run(GetParam());
}

using step = schedule_step;

const schedule_case schedule_cases[] = {
    // Taken at the end of the tick it is asked in, read back in the next, its file in the one
    // after; a large state's a slice per tick, and read back in the tick it is whole.
    {"AskedOnce",
     false,
     schedule_join({{step::ask}, schedule_repeat(3, step::nothing)}),
     {"0 snapshot demo/yard", "2 file demo/yard"},
     "demo/yard"},
    {"AskedOnceOfALargeState",
     true,
     schedule_join({{step::ask}, schedule_repeat(4, step::nothing)}),
     {"2 snapshot demo/yard", "3 file demo/yard"},
     "demo/yard"},
    // Taken as often as a tick's share allows: one at a time, each file in its turn, which the
    // save points asked for meanwhile wait for.
    {"AskedInEveryTick",
     false,
     schedule_repeat(7, step::ask),
     {"0 snapshot demo/yard", "2 file demo/yard", "3 snapshot demo/yard", "5 file demo/yard",
      "6 snapshot demo/yard"},
     "demo/yard"},
    {"AskedInEveryTickOfALargeState",
     true,
     schedule_repeat(30, step::ask),
     {"2 snapshot demo/yard", "3 file demo/yard", "6 snapshot demo/yard", "9 snapshot demo/yard",
      "12 snapshot demo/yard", "15 snapshot demo/yard", "18 snapshot demo/yard",
      "21 snapshot demo/yard", "24 snapshot demo/yard", "27 snapshot demo/yard"},
     "demo/yard"},
    // Asked for as she lies dead, it waits, her healing too, and is made once "Try again" has
    // brought her back; nothing is saved meanwhile.
    {"AskedWhileSheLiesDead",
     false,
     schedule_join({{step::die, step::ask},
                    schedule_repeat(3, step::nothing),
                    {step::try_again},
                    schedule_repeat(2, step::nothing)}),
     {"5 snapshot demo/yard", "7 file demo/yard"},
     "demo/yard"},
    // The room she enters takes its own at once: the yard's, still being taken, is dropped, and
    // "Try again" takes her into the den.
    {"AtALevelChange",
     true,
     schedule_join({{step::ask, step::enter_den}, schedule_repeat(3, step::nothing)}),
     {"3 snapshot demo/den", "4 file demo/den"},
     "demo/den"},
    // A save point asked for while a file waits for its pace is taken at once; its file waits.
    {"DuringAPacedFile",
     true,
     schedule_join({{step::ask},
                    schedule_repeat(9, step::nothing),
                    {step::ask},
                    schedule_repeat(80, step::nothing)}),
     {"2 snapshot demo/yard", "3 file demo/yard", "12 snapshot demo/yard",
      "paced+1 file demo/yard"},
     "demo/yard"},
};

void PrintTo(const schedule_case& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(SavePoints, SaveSchedule, ::testing::ValuesIn(schedule_cases),
                         [](const ::testing::TestParamInfo<schedule_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarvine::corvel
