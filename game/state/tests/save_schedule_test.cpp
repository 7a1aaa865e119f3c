// When the running game takes its snapshots and makes its files (save_points), tick by tick on
// the game's own tick and saves, with the demo's rooms and their own save points: a save point
// asked for once, in every tick, while the heroine lies dead, as she enters another room, and
// while a file waits for its pace. A large state (variables of long names, megabytes) is taken a
// slice per tick; each row lists the snapshots and files made, by the tick that made them and
// the room of the state they hold, and the room "Try again" takes her back to at its end.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/items/inventory.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/save_points.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/yard_game.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// What a tick of a row does before the game's tick runs.
enum class schedule_step {
    nothing,
    ask,        // a script asks for a save point
    die,        // her life runs out
    try_again,  // "Try again": back to the snapshot, alive
    enter_den,  // she goes into the den, whose entry asks for one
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

// Wren's game, come into the yard by the street's way with the game's own tick and saves, the
// yard's own save point and its file over; the body plays on.
void schedule_in_the_yard(bool large, const std::function<void(game&, world_runner&)>& body) {
    testing::in_the_yard(
        [&](game& state, world_runner& runner) {
            if (large)
                for (int i = 0; i < 2600; ++i)
                    state.variable(std::to_string(i) + std::string(1000, 'v')) = i;
            const save_points& points = game_saves().points();
            int settling = 0;
            do {
                ASSERT_LT(++settling, 1000) << "the yard's save was never over";
                runner.update();
            } while (points.taking() || points.file_owed() || points.pause() > 0);
            body(state, runner);
            fs::flush_all();
        },
        true);
}

void schedule_run(const schedule_case& c) {
    using step = schedule_step;
    schedule_in_the_yard(c.large, [&](game& state, world_runner& runner) {
        save_points& points = game_saves().points();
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
                case step::enter_den:
                    state.enter_level("demo/den", 0);
                    break;
            }
            runner.update();
            if (c.ticks[tick] == step::try_again) {
                EXPECT_EQ(state.points().hp, 100) << "the save point waiting made her whole";
            }
        }
        points.listener = {};
        EXPECT_EQ(made, c.made);
        state.points().hp = 0;
        ASSERT_TRUE(game_saves().restore_state_snapshot());
        EXPECT_EQ(state.current_level_name(), c.back_to) << "\"Try again\" took her elsewhere";
    });
}

class SaveSchedule : public ::testing::TestWithParam<schedule_case> {};

TEST_P(SaveSchedule, SnapshotsAndFilesAreMadeInTheirTicks) {
    schedule_run(GetParam());
}

using step = schedule_step;

const schedule_case schedule_cases[] = {
    // Taken at the end of the tick it is asked in, read back in the next, its file in the one
    // after; a large state's taken a slice per tick, read back a part per tick and its file put
    // together over three.
    {"AskedOnce",
     false,
     schedule_join({{step::ask}, schedule_repeat(3, step::nothing)}),
     {"0 snapshot demo/yard", "2 file demo/yard"},
     "demo/yard"},
    {"AskedOnceOfALargeState",
     true,
     schedule_join({{step::ask}, schedule_repeat(9, step::nothing)}),
     {"2 snapshot demo/yard", "7 file demo/yard"},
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
     {"2 snapshot demo/yard", "7 file demo/yard", "10 snapshot demo/yard", "13 snapshot demo/yard",
      "16 snapshot demo/yard", "19 snapshot demo/yard", "22 snapshot demo/yard",
      "25 snapshot demo/yard", "28 snapshot demo/yard"},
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
     schedule_join({{step::ask, step::enter_den}, schedule_repeat(8, step::nothing)}),
     {"3 snapshot demo/den", "8 file demo/den"},
     "demo/den"},
    // A save point asked for while a file waits for its pace is taken at once; its file waits.
    {"DuringAPacedFile",
     true,
     schedule_join({{step::ask},
                    schedule_repeat(9, step::nothing),
                    {step::ask},
                    schedule_repeat(90, step::nothing)}),
     {"2 snapshot demo/yard", "7 file demo/yard", "12 snapshot demo/yard",
      "paced+5 file demo/yard"},
     "demo/yard"},
};

void PrintTo(const schedule_case& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(SavePoints, SaveSchedule, ::testing::ValuesIn(schedule_cases),
                         [](const ::testing::TestParamInfo<schedule_case>& info) {
                             return std::string(info.param.name);
                         });

// A snapshot that cannot be taken (of a state holding an object of a kind no saved game holds,
// here one of the tests' own) leaves "Try again" with the one before, but the save it owed is no
// file of that one, which would take the saved game back to it: it is the save of the state as it
// is, whose failure the player is told of; the file on disk stays as it was.
TEST(SaveScheduleOfAStateThatCannotBeWritten, TheSaveOwedIsTheStateAsItIsAndItsFailureShown) {
    schedule_in_the_yard(false, [](game& state, world_runner& runner) {
        // The yard's save on disk, and told of.
        fs::flush_all();
        ASSERT_EQ(game_saves().trouble(), "");
        const std::string saved = saved_game_path("Wren").read();
        const std::uint32_t failures = game_saves().failures();
        state.add_object(new testing::box_entity(400, 300));
        const log_capture log;
        state.request_save_point();
        for (int tick = 0; tick < 5; ++tick)
            runner.update();
        std::size_t refused = 0;
        for (const std::string& line : log.texts_from(4))
            refused += line.starts_with(
                "Cannot take a snapshot of the game: Attempt to serialize "
                "non-serializable object");
        EXPECT_EQ(refused, 1u) << "the snapshot was not refused once";
        EXPECT_GT(game_saves().failures(), failures)
            << "the save the snapshot owed was neither made nor reported";
        EXPECT_NE(game_saves().trouble(), "");
        fs::flush_all();
        EXPECT_EQ(saved_game_path("Wren").read(), saved) << "the file on disk was replaced";
    });
}

// A large state's file is put together over several ticks, copying the game's snapshot where it
// lies. Should that snapshot be replaced meanwhile, what was copied is not copied on: after
// "Try again" the file is made again, of the snapshot that stands, and once the game has ended
// (its snapshot emptied) none is made.
TEST(SaveScheduleOfAFileBeingMade, ASnapshotReplacedMeanwhileIsNotCopiedOn) {
    for (const bool went_back : {true, false}) {
        SCOPED_TRACE(went_back ? "Try again" : "the game ended");
        schedule_in_the_yard(true, [&](game& state, world_runner& runner) {
            save_points& points = game_saves().points();
            std::vector<std::string> files;
            points.listener = [&](save_points::event e, const std::string& account) {
                if (e == save_points::event::file)
                    files.push_back(account);
            };
            state.request_save_point();
            int ticks = 0;
            do {
                ASSERT_LT(++ticks, 50) << "no file was put together";
                runner.update();
            } while (!points.making_file());
            if (went_back) {
                ASSERT_TRUE(game_saves().restore_state_snapshot());
                const std::string standing = state.snapshot().account();
                while (points.file_owed() && ++ticks < 100)
                    runner.update();
                EXPECT_EQ(files, std::vector<std::string>{standing});
            } else {
                state.end_game();
                for (int tick = 0; tick < 5; ++tick)
                    points.end_of_tick({});
                EXPECT_EQ(files, std::vector<std::string>{})
                    << "a file was made of a snapshot gone";
            }
            points.listener = {};
        });
    }
}

}  // namespace
}  // namespace tarvine::corvel
