// When the running game takes its snapshots and makes its files (save_points), tick by tick on
// the game's own tick and saves, with the demo's rooms and their own save points: a save point
// asked for once, in every tick, while the heroine lies dead, as she enters another room, and
// while a file waits for its pace, and rooms entered as fast as a script sends her. A large state
// (variables of long names, megabytes) is taken a slice per tick; each row lists the snapshots and
// files made, by the tick that made them and the room of the state they hold, and the room "Try
// again" takes her back to at its end.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/items/inventory.hpp"
#include "game/script/list_object.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/save_points.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_file_maker.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/yard_game.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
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
    ask,         // a script asks for a save point
    die,         // her life runs out
    try_again,   // "Try again": back to the snapshot, alive
    enter_den,   // she goes into the den, whose entry asks for one
    enter_yard,  // she goes back into the yard, whose entry asks for one too
};

// What the state holds beside the demo's yard.
enum class schedule_state {
    demo,
    // 2.6 MB of game variables of long names: taken a megabyte a tick.
    large,
    // 400,000 level flags of a level, a few bytes each: taken 128 Ki a tick.
    flags,
    // A monster that keeps 15,000 toads in a list, a few hundred kilobytes of stream that loading
    // would build into megabytes: read back 4 MiB of them a tick.
    toads,
};

struct schedule_case {
    const char* name;
    schedule_state held;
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

// She goes into the den and back into the yard, in turns, a room every `every` ticks from the
// first, for `ticks` ticks.
std::vector<schedule_step> schedule_rooms(std::size_t ticks, std::size_t every) {
    std::vector<schedule_step> all(ticks, schedule_step::nothing);
    for (std::size_t tick = 0; tick < ticks; tick += every)
        all[tick] = tick / every % 2 == 0 ? schedule_step::enter_den : schedule_step::enter_yard;
    return all;
}

// What those rooms of the demo make: each room's snapshot as she enters it, and in every fourth
// tick a file, of the room entered `back` ticks before. A room's snapshot is the step of the tick
// she enters it, and the file's step goes beside it only in the second of two such ticks in a
// row: the file's read-back begins in the tick after a room entered alone, and the file is made
// two ticks later, of the newest room then.
std::vector<std::string> schedule_rooms_made(std::size_t ticks, std::size_t every,
                                             std::size_t back) {
    const auto room = [&](std::size_t tick) {
        return tick / every % 2 == 0 ? std::string("demo/den") : std::string("demo/yard");
    };
    std::vector<std::string> made;
    for (std::size_t tick = 0; tick < ticks; ++tick) {
        if (tick % every == 0)
            made.push_back(std::to_string(tick) + " snapshot " + room(tick));
        if (tick % 4 == 3)
            made.push_back(std::to_string(tick) + " file " + room(tick - back));
    }
    return made;
}

// Wren's game, come into the yard by the street's way with the game's own tick and saves, the
// yard's own save point and its file over; the body plays on.
void schedule_in_the_yard(schedule_state held,
                          const std::function<void(game&, world_runner&)>& body) {
    testing::in_the_yard(
        [&](game& state, world_runner& runner) {
            switch (held) {
                case schedule_state::demo:
                    break;
                case schedule_state::large:
                    for (int i = 0; i < 2600; ++i)
                        state.variable(std::to_string(i) + std::string(1000, 'v')) = i;
                    break;
                case schedule_state::flags:
                    for (std::int32_t i = 0; i < 400'000; ++i)
                        state.level_flags().set("demo/yard", i, true);
                    break;
                case schedule_state::toads: {
                    auto* kept = new list_object();
                    for (int i = 0; i < 15000; ++i)
                        kept->elements.push_back(
                            value(create_monster(64, 300, "toad", value(0)).get()));
                    const monster_ref keeper = create_monster(300, 300, "toad", value());
                    keeper->set_attribute(qstring("aux0"), value(kept));
                    state.add_object(keeper.get());
                    break;
                }
            }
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

std::size_t schedule_files(const std::vector<std::string>& made) {
    std::size_t files = 0;
    for (const std::string& m : made)
        files += m.find(" file ") != std::string::npos ? 1 : 0;
    return files;
}

// What was made against what was expected, told shortly: a row of hundreds of ticks would print
// them all twice.
std::string schedule_difference(const std::vector<std::string>& made,
                                const std::vector<std::string>& expected) {
    std::size_t at = 0;
    while (at < made.size() && at < expected.size() && made[at] == expected[at])
        ++at;
    std::string text = std::to_string(schedule_files(made)) + " files made of " +
                       std::to_string(made.size()) + " snapshots and files, where " +
                       std::to_string(schedule_files(expected)) + " of " +
                       std::to_string(expected.size()) + " were expected; from entry " +
                       std::to_string(at) + " made:";
    for (std::size_t i = at; i < made.size() && i < at + 8; ++i)
        text += " \"" + made[i] + "\"";
    text += ", expected:";
    for (std::size_t i = at; i < expected.size() && i < at + 8; ++i)
        text += " \"" + expected[i] + "\"";
    return text;
}

void schedule_run(const schedule_case& c) {
    using step = schedule_step;
    schedule_in_the_yard(c.held, [&](game& state, world_runner& runner) {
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
                case step::enter_yard:
                    state.enter_level("demo/yard", 1);
                    break;
            }
            runner.update();
            if (c.ticks[tick] == step::try_again) {
                EXPECT_EQ(state.points().hp, 100) << "the save point waiting made her whole";
            }
        }
        points.listener = {};
        EXPECT_TRUE(made == c.made) << schedule_difference(made, c.made);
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
    // together over three. Small entries (flags) end a slice at 128 Ki of them, before its
    // megabyte, and objects that loading builds into megabytes end a part of their read-back at
    // 4 MiB built.
    {"AskedOnce",
     schedule_state::demo,
     schedule_join({{step::ask}, schedule_repeat(3, step::nothing)}),
     {"0 snapshot demo/yard", "2 file demo/yard"},
     "demo/yard"},
    {"AskedOnceOfALargeState",
     schedule_state::large,
     schedule_join({{step::ask}, schedule_repeat(9, step::nothing)}),
     {"2 snapshot demo/yard", "7 file demo/yard"},
     "demo/yard"},
    {"AskedOnceOfManyFlags",
     schedule_state::flags,
     schedule_join({{step::ask}, schedule_repeat(9, step::nothing)}),
     {"3 snapshot demo/yard", "9 file demo/yard"},
     "demo/yard"},
    {"AskedOnceOfAKeepersToads",
     schedule_state::toads,
     schedule_join({{step::ask}, schedule_repeat(9, step::nothing)}),
     {"0 snapshot demo/yard", "3 file demo/yard"},
     "demo/yard"},
    // Taken as often as a tick's share allows: one at a time, each file in its turn, which the
    // save points asked for meanwhile wait for.
    {"AskedInEveryTick",
     schedule_state::demo,
     schedule_repeat(7, step::ask),
     {"0 snapshot demo/yard", "2 file demo/yard", "3 snapshot demo/yard", "5 file demo/yard",
      "6 snapshot demo/yard"},
     "demo/yard"},
    {"AskedInEveryTickOfALargeState",
     schedule_state::large,
     schedule_repeat(30, step::ask),
     {"2 snapshot demo/yard", "7 file demo/yard", "10 snapshot demo/yard", "13 snapshot demo/yard",
      "16 snapshot demo/yard", "19 snapshot demo/yard", "22 snapshot demo/yard",
      "25 snapshot demo/yard", "28 snapshot demo/yard"},
     "demo/yard"},
    // Asked for as she lies dead, it waits, her healing too, and is made once "Try again" has
    // brought her back; nothing is saved meanwhile.
    {"AskedWhileSheLiesDead",
     schedule_state::demo,
     schedule_join({{step::die, step::ask},
                    schedule_repeat(3, step::nothing),
                    {step::try_again},
                    schedule_repeat(2, step::nothing)}),
     {"5 snapshot demo/yard", "7 file demo/yard"},
     "demo/yard"},
    // The room she enters takes its own at once: the yard's, still being taken, is dropped, and
    // "Try again" takes her into the den.
    {"AtALevelChange",
     schedule_state::large,
     schedule_join({{step::ask, step::enter_den}, schedule_repeat(8, step::nothing)}),
     {"3 snapshot demo/den", "8 file demo/den"},
     "demo/den"},
    // A save point asked for while a file waits for its pace is taken at once; its file waits.
    {"DuringAPacedFile",
     schedule_state::large,
     schedule_join({{step::ask},
                    schedule_repeat(9, step::nothing),
                    {step::ask},
                    schedule_repeat(90, step::nothing)}),
     {"2 snapshot demo/yard", "7 file demo/yard", "12 snapshot demo/yard",
      "paced+5 file demo/yard"},
     "demo/yard"},
    // Rooms entered as fast as a script sends her, each with its save point: every snapshot is
    // taken as she comes in, and a file begun (its snapshot being read back) goes on to the disk
    // however many are taken after it, so that a file is written every fourth tick.
    {"ARoomInEveryTick", schedule_state::demo, schedule_rooms(600, 1),
     schedule_rooms_made(600, 1, 2), "demo/yard"},
    {"ARoomInEverySecondTick", schedule_state::demo, schedule_rooms(600, 2),
     schedule_rooms_made(600, 2, 3), "demo/yard"},
    // Of a large state, each room's snapshot is whole two ticks after she enters it; its
    // read-back, three parts long, goes on as the next rooms' are taken.
    {"ARoomInEveryFourthTickOfALargeState",
     schedule_state::large,
     schedule_rooms(100, 4),
     {"2 snapshot demo/den",   "6 snapshot demo/yard",   "9 file demo/den",
      "10 snapshot demo/den",  "14 snapshot demo/yard",  "18 snapshot demo/den",
      "22 snapshot demo/yard", "26 snapshot demo/den",   "30 snapshot demo/yard",
      "34 snapshot demo/den",  "38 snapshot demo/yard",  "42 snapshot demo/den",
      "46 snapshot demo/yard", "50 snapshot demo/den",   "54 snapshot demo/yard",
      "58 snapshot demo/den",  "62 snapshot demo/yard",  "66 snapshot demo/den",
      "70 snapshot demo/yard", "74 snapshot demo/den",   "78 snapshot demo/yard",
      "82 snapshot demo/den",  "86 snapshot demo/yard",  "90 snapshot demo/den",
      "94 snapshot demo/yard", "paced+7 file demo/yard", "98 snapshot demo/den"},
     "demo/den"},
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
    schedule_in_the_yard(schedule_state::demo, [](game& state, world_runner& runner) {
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

// An object of a kind the writer writes and the reader refuses, as no kind of the game's is: what
// makes a snapshot that the read-back refuses.
class unreadable_box final : public testing::box_entity {
public:
    using box_entity::box_entity;
};

void register_unreadable_box() {
    static class_registration record{};
    if (!record.class_name)
        register_serializable_class(
            record, "unreadable_box", registered_type_name(typeid(unreadable_box)),
            [](deserializer&) -> object_ref { throw deserializer::error("an unreadable box"); });
}

// The snapshot of the den, where she goes from the yard, holds an object the reader refuses (and
// only it: the object is gone from the game once the snapshot is taken). "Try again" then still
// goes back to the yard's, the snapshot before it, but the save the den owed is no file of that
// one, which would take the saved game a room back: it is the save of the state as it is, in the
// den.
TEST(SaveScheduleOfASnapshotTheReaderRefuses, TheSaveOwedIsOfTheStateAsItIsNotOfTheRoomBefore) {
    schedule_in_the_yard(schedule_state::demo, [](game& state, world_runner&) {
        register_unreadable_box();
        save_points& points = game_saves().points();
        game_hooks hooks = default_game_hooks();
        // The object stands in the game while the den's snapshot is taken, at the end of the
        // tick she enters it.
        hooks.end_of_tick_saves = [&](const save_request& asked) {
            if (!asked.save) {
                points.end_of_tick(asked);
                return;
            }
            const entity_ref box(new unreadable_box(400, 300));
            state.add_object(box);
            points.end_of_tick(asked);
            box->deactivate();
            state.erase_inactive_objects();
        };
        level_doors doors;
        world_runner runner(state, hooks, doors);
        std::vector<std::string> files;
        points.listener = [&](save_points::event e, const std::string& account) {
            if (e == save_points::event::file)
                files.push_back(account);
        };
        const log_capture log;
        state.enter_level("demo/den", 0);
        runner.update();
        ASSERT_EQ(state.current_level_name(), "demo/den");
        const std::string in_the_den = game_saves().account();
        for (int tick = 0; tick < 20 && (points.taking() || points.file_owed()); ++tick)
            runner.update();
        points.listener = {};
        std::size_t refused = 0;
        for (const std::string& line : log.texts_from(4))
            refused += line.starts_with("Cannot take a snapshot of the game: an unreadable box");
        EXPECT_EQ(refused, 1u) << "the den's snapshot was not refused once";
        EXPECT_EQ(files, std::vector<std::string>{in_the_den})
            << "the save the refused snapshot owed is not of the state as it is";
        state.points().hp = 0;
        ASSERT_TRUE(game_saves().restore_state_snapshot());
        EXPECT_EQ(state.current_level_name(), "demo/yard");
    });
}

// A large state's file is put together over several ticks, copying the game's snapshot where it
// lies. Should that snapshot be replaced meanwhile, what was copied is not copied on: after
// "Try again", or once a newer snapshot (the den's, as she enters it) has been read back in its
// place, the file is made again, of the snapshot that stands; once the game has ended (its
// snapshot emptied) none is made.
TEST(SaveScheduleOfAFileBeingMade, ASnapshotReplacedMeanwhileIsNotCopiedOn) {
    enum class replaced { went_back, newer_read_back, game_ended };
    for (const replaced how :
         {replaced::went_back, replaced::newer_read_back, replaced::game_ended}) {
        SCOPED_TRACE(how == replaced::went_back         ? "Try again"
                     : how == replaced::newer_read_back ? "a newer snapshot read back"
                                                        : "the game ended");
        schedule_in_the_yard(schedule_state::large, [&](game& state, world_runner& runner) {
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
            if (how == replaced::game_ended) {
                state.end_game();
                for (int tick = 0; tick < 5; ++tick)
                    points.end_of_tick({});
                EXPECT_EQ(files, std::vector<std::string>{})
                    << "a file was made of a snapshot gone";
                points.listener = {};
                return;
            }
            if (how == replaced::went_back) {
                ASSERT_TRUE(game_saves().restore_state_snapshot());
            } else {
                state.enter_level("demo/den", 0);
                runner.update();
                ASSERT_TRUE(points.making_file()) << "the yard's file was made before the den";
                game_saves().read_back_snapshot();
                ASSERT_EQ(schedule_room(state.snapshot().account()), "demo/den");
            }
            const state_snapshot standing = state.snapshot();
            while (points.file_owed() && ++ticks < 100)
                runner.update();
            points.listener = {};
            EXPECT_EQ(files, std::vector<std::string>{standing.account()});
            fs::flush_all();
            EXPECT_TRUE(saved_game_path("Wren").read() ==
                        saved_game_file_of(standing.stream(), standing.stream()))
                << "the file on disk is not the file of the snapshot that stands";
        });
    }
}

}  // namespace
}  // namespace tarvine::corvel
