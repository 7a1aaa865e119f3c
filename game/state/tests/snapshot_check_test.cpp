// The reader's check of a snapshot made a part at a time beside the running game, as a save point
// reads back what it took a part per tick: it refuses what the whole check refuses, reads no more
// than a part's share (and one entry) each time, and holds what it read apart from the game, whose
// world objects and scripts' memory count as they did while it is under way (a toad's texts are
// its largest entry). A file is put
// together a part at a time too, as whole. What the scripts left holding itself, which the check's
// end meets, counts off where it was counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "game/script/cycle_collector.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/save_points.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/saved_game_file_maker.hpp"
#include "game/state/snapshot_check.hpp"
#include "game/state/state_capture.hpp"
#include "game/state/tests/files_over_bounds.hpp"
#include "game/state/tests/hall_game_child.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_runner.hpp"
#include "game/world/stage/level_doors.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::size_t all = std::numeric_limits<std::size_t>::max();

// The file maker's parts point into its own members: a copy would read another's (freed with it),
// a moved one a string moved from.
static_assert(!std::is_copy_constructible_v<saved_game_file_maker> &&
                  !std::is_copy_assignable_v<saved_game_file_maker> &&
                  !std::is_move_constructible_v<saved_game_file_maker> &&
                  !std::is_move_assignable_v<saved_game_file_maker>,
              "a saved game's file maker can be copied or moved");

// The state as a save point takes it.
std::string captured(game& state) {
    state_capture capture(state, {});
    capture.write_some(all);
    return capture.take();
}

// What a part of the check may read: it ends once it has read `bytes`, or `entries` entries, or
// what loading would build of what it read passes `memory`; past its share it reads one entry
// more, of at most `entry_bytes` and what builds `entry_memory` (a list of objects being read
// grows at once: the reader's list of a level's 20,000 takes a quarter of a megabyte).
struct check_share {
    std::size_t bytes = all;
    std::size_t entries = all;
    std::size_t memory = all;
    std::size_t entry_bytes = 0;
    std::size_t entry_memory = 0;
};

// Whether a part's measure stays within its share and one entry's.
bool within(std::size_t measure, std::size_t share, std::size_t entry) {
    return share == all || measure <= share + entry;
}

// Why the check refuses the stream, or "" when it takes it, read whole or a part at a time; each
// part reads within its share and leaves the game's counts as they were.
std::string verdict(game& state, const std::string& stream, const check_share& share,
                    std::size_t* parts = nullptr) {
    const std::size_t objects = state.entity_count();
    const std::size_t held = script_memory::held();
    try {
        const auto check = game_saves().check_of(stream);
        std::size_t n = 0;
        for (bool whole = false; !whole;) {
            const std::size_t bytes = check->bytes_read();
            const std::size_t entries = check->entries_read();
            const std::size_t built = check->memory_built();
            whole = check->check_some(share.bytes, share.entries, share.memory);
            ++n;
            EXPECT_PRED3(within, check->bytes_read() - bytes, share.bytes, share.entry_bytes)
                << "part " << n << " read more bytes than its share";
            EXPECT_PRED3(within, check->entries_read() - entries, share.entries, 0)
                << "part " << n << " read more entries than its share";
            EXPECT_PRED3(within, std::max(check->memory_built(), built) - built, share.memory,
                         share.entry_memory)
                << "part " << n << " built more than its share";
            EXPECT_EQ(state.entity_count(), objects)
                << "the objects the check holds counted in the game";
            EXPECT_EQ(script_memory::held(), held)
                << "the values the check holds counted in the game's scripts";
        }
        if (parts)
            *parts = n;
    } catch (const std::exception& e) {
        return e.what();
    }
    EXPECT_EQ(state.entity_count(), objects);
    EXPECT_EQ(script_memory::held(), held);
    return "";
}

// A part ends at each of its shares.
const check_share by_bytes{.bytes = 16 << 10, .entry_bytes = 8 << 10};
const check_share by_entries{.entries = 1000};
const check_share by_memory{.memory = 256 << 10, .entry_memory = 256 << 10};

TEST(SnapshotCheck, APartAtATimeItRefusesWhatTheWholeCheckRefusesAndHoldsItsReadingApart) {
    using testing::large_table;
    const tarvine::testing::temp_dir dir;
    for (const large_table table :
         {large_table::variables, large_table::cells, large_table::flags, large_table::objects}) {
        SCOPED_TRACE(testing::large_table_name(table));
        testing::in_hall_game(dir.path(), "parts", {}, [&](game& state) {
            testing::grow_large_table(state, table, 20);
            // A toad keeping texts, which count in the scripts' memory as they are read, and
            // 1,000 toads outside the level: one object whose read is many entries.
            auto* kept = new list_object();
            for (int i = 0; i < 40; ++i)
                kept->elements.push_back(value(std::string(80, 'a') + std::to_string(i)));
            for (int i = 0; i < 1000; ++i)
                kept->elements.push_back(value(create_monster(64, 300, "toad", value(0)).get()));
            const monster_ref keeper = create_monster(300, 300, "toad", value());
            keeper->set_attribute(qstring("aux0"), value(kept));
            if (!state.full())
                state.add_object(keeper.get());
            state.minimap().set_room("demo/map", 3);
            const std::string stream = captured(state);
            std::size_t parts = 0;
            EXPECT_EQ(verdict(state, stream, by_bytes, &parts), "");
            EXPECT_GT(parts, stream.size() / (32 << 10)) << "the check was not read in parts";
            EXPECT_EQ(verdict(state, stream, by_entries), "");
            EXPECT_EQ(verdict(state, stream, by_memory), "");
            // Let go of after any of its first parts, within the keeper's read among them, what
            // it read goes with it, counted where it was.
            const std::size_t objects = state.entity_count();
            const std::size_t held = script_memory::held();
            for (std::size_t k = 1; k < std::min<std::size_t>(parts, 12); ++k) {
                const auto check = game_saves().check_of(stream);
                for (std::size_t n = 0; n < k; ++n)
                    check->check_some(16 << 10, 2 << 10, 16 << 10);
            }
            EXPECT_EQ(state.entity_count(), objects);
            EXPECT_EQ(script_memory::held(), held);
            // Cut short anywhere, or with a byte changed, it is refused as the whole check
            // refuses it, at the same place.
            for (const std::size_t at : {stream.size() / 5, stream.size() / 2, stream.size() - 1}) {
                SCOPED_TRACE(at);
                const std::string cut = stream.substr(0, at);
                const std::string whole = verdict(state, cut, {});
                EXPECT_NE(whole, "");
                EXPECT_EQ(verdict(state, cut, by_bytes), whole);
                std::string changed = stream;
                changed[at] = static_cast<char>(0xff);
                EXPECT_EQ(verdict(state, changed, by_bytes), verdict(state, changed, {}));
            }
            // The file of that state and snapshot, put together a part at a time.
            saved_game_file_maker file(stream, stream);
            std::size_t file_parts = 1;
            while (!file.make_some(64 << 10))
                ++file_parts;
            EXPECT_EQ(file.take(), saved_game_file_of(stream, stream));
            EXPECT_GE(file_parts, 2 * stream.size() / (64 << 10));
        });
    }
}

// A snapshot's stream written by hand: the state of a saved game's file so written, after the
// snapshot's own header.
std::string hand_written_snapshot(const testing::hand_written_state& state) {
    std::string file = testing::hand_written_saved_game(state);
    const std::size_t head = 4 + serializer("savegame").bytes().size();
    // The file ends with its snapshot, empty here: a length of 0.
    return snapshot_stream_header() + file.substr(head, file.size() - head - 1);
}

// Counts and lengths far past what the stream holds (2^31, 2^32 - 1, -1, a name of a gigabyte)
// in each table and in the objects: refused with the whole check's error, a part at a time too,
// without taking what they promise; a count of objects past what a level holds by those words.
TEST(SnapshotCheck, CountsAndLengthsPastTheStreamAreRefusedAsTheWholeCheckRefusesThem) {
    using part = testing::hand_written_state::part;
    const part huge_count = [](serializer& out) { out.write_uint(0x80000000u); };
    const part all_ones = [](serializer& out) { out.write_uint(0xffffffffu); };
    const part minus_one = [](serializer& out) { out.write_int(-1); };
    const part gigabyte_name = [](serializer& out) { out.write_uint(1).write_uint(1u << 30); };
    const part level_of_endless_flags = [](serializer& out) {
        out.write_uint(1).write_string("demo/level").write_uint(0xffffffffu);
    };
    struct hostile {
        const char* name;
        std::function<void(testing::hand_written_state&)> make;
        const char* refused_with;
    };
    constexpr const char* past_end = "deserialization past end of stream";
    const hostile cases[] = {
        {"objects 2^31", [](auto& s) { s.more_objects_count = 0x7fffffffu; },
         "more objects than a level holds (20,000 and the heroine)"},
        {"level flags 2^31", [&](auto& s) { s.flags = huge_count; }, past_end},
        {"a level's flags 2^32 - 1", [&](auto& s) { s.flags = level_of_endless_flags; }, past_end},
        {"a level named by a gigabyte", [&](auto& s) { s.flags = gigabyte_name; }, past_end},
        {"game variables -1", [&](auto& s) { s.variables = minus_one; }, past_end},
        {"a variable named by a gigabyte", [&](auto& s) { s.variables = gigabyte_name; }, past_end},
        {"map cells 2^32 - 1", [&](auto& s) { s.cells = all_ones; }, past_end},
        {"minimap rooms 2^31", [&](auto& s) { s.minimap = huge_count; }, past_end},
        {"speech bubbles -1", [&](auto& s) { s.speech_bubbles = minus_one; }, past_end},
    };
    const tarvine::testing::temp_dir dir;
    testing::in_hall_game(dir.path(), "hostile", {}, [&](game& state) {
        EXPECT_EQ(verdict(state, hand_written_snapshot({}), {}), "")
            << "the hand-written state itself is refused";
        for (const hostile& c : cases) {
            SCOPED_TRACE(c.name);
            testing::hand_written_state written;
            c.make(written);
            const std::string stream = hand_written_snapshot(written);
            const std::string whole = verdict(state, stream, {});
            EXPECT_EQ(whole, c.refused_with);
            EXPECT_EQ(verdict(state, stream, {.bytes = 16, .entry_bytes = 8 << 10}), whole);
        }
    });
}

// What the game's scripts leave that nothing reaches: 100 lists that hold themselves and a few
// hundred bytes beside, and 50 toads each held by the list its aux0 holds.
void leave_cycles() {
    for (int i = 0; i < 100; ++i) {
        const value list(new list_object(std::vector<value>(40, value(i))));
        static_cast<list_object&>(*list.object).elements.push_back(list);
    }
    for (int i = 0; i < 50; ++i) {
        const monster_ref toad = create_monster(64, 300, "toad", value(0));
        toad->set_attribute(qstring("aux0"), value(new list_object({value(toad.get())})));
    }
}

// Whatever ends a snapshot's check, its reader's collection among it, what it frees of the
// cycles the scripts left is counted off the game's counts: after a collection the game counts
// what it held before they were made, as a plain collection leaves it.
TEST(SnapshotCheck, CyclesTheScriptsLeftAreCountedOffTheGameWhateverEndsACheck) {
    const struct {
        const char* name;
        std::function<void(game&, const std::string& stream)> check;
    } ways[] = {
        {"checked whole",
         [](game&, const std::string& stream) {
             EXPECT_TRUE(game_saves().check_of(stream)->check_some(all, all, all));
         }},
        {"checked in parts",
         [](game&, const std::string& stream) {
             const auto check = game_saves().check_of(stream);
             std::size_t parts = 1;
             while (!check->check_some(256, 32, 256))
                 ++parts;
             EXPECT_GT(parts, 1u) << "the check was not read in parts";
         }},
        {"let go of after its first part",
         [](game&, const std::string& stream) {
             EXPECT_FALSE(game_saves().check_of(stream)->check_some(256, 32, 256))
                 << "the check was read whole in its first part";
         }},
        {"a save point asked through the world runner, 50 ticks on",
         [](game& state, const std::string&) {
             int files = 0;
             save_points& points = game_saves().points();
             points.listener = [&](save_points::event e, const std::string&) {
                 files += e == save_points::event::file ? 1 : 0;
             };
             level_doors doors;
             world_runner runner(state, default_game_hooks(), doors);
             state.request_save_point();
             for (int tick = 0; tick < 50; ++tick)
                 runner.update();
             points.listener = {};
             EXPECT_EQ(files, 1) << "the save point's snapshot was not read back";
         }},
    };
    const tarvine::testing::temp_dir dir;
    testing::in_hall_game(dir.path(), "cycles", {}, [&](game& state) {
        // The toad's description is read once and keeps its scripts' values.
        create_monster(64, 300, "toad", value(0));
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            cycle_collector::collect();
            const std::size_t objects = state.entity_count();
            const std::size_t held = script_memory::held();
            leave_cycles();
            way.check(state, captured(state));
            cycle_collector::collect();
            EXPECT_EQ(state.entity_count(), objects)
                << "world objects that are no more still count in the game";
            EXPECT_EQ(script_memory::held(), held)
                << "bytes of script values that are no more still count in the game";
        }
    });
}

}  // namespace
}  // namespace tarvine::corvel
