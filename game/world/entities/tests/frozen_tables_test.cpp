// The state's tables frozen while the game goes on changing them: what write_saved writes of a
// frozen table, a slice at a time with the game's changes between the slices, is the table as it
// stood when it was frozen, byte for byte; the game meanwhile keeps its changes, and each table
// counts what it takes as ever. The four are frozen together, all or none.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>

#include <boost/random/mersenne_twister.hpp>

#include "game/minimap/minimap_state.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game_tables.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/entities/table_freeze.hpp"
#include "tarvine/testing/allocation_tracker.hpp"
// The allocation tracker's operator new and delete, once for the whole test program.
#include "tarvine/testing/allocation_tracker_operators.hpp"

namespace tarvine::corvel {
namespace {

// What each table holds, kept beside it by the changes the test makes: the stream's items of it
// as the writer's own operations write them, and what it takes by saved_tables.hpp's measures.
struct frozen_tables_model {
    std::map<std::string, std::int32_t> variables;
    std::map<std::string, std::set<std::int32_t>> flags;
    std::set<map_cell_position> cells;
    std::map<std::string, std::uint32_t> explored;
    std::string shown;
    std::int32_t room = 0;

    template <typename Write>
    static std::string items(Write write) {
        serializer out("m");
        const std::size_t header = out.bytes().size();
        write(out);
        return out.bytes().substr(header);
    }
    std::string variables_items() const {
        return items([&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(variables.size()));
            for (const auto& [name, v] : variables)
                out.write_string(name).write_int(v);
        });
    }
    std::string flags_items() const {
        return items([&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(flags.size()));
            for (const auto& [name, set] : flags) {
                out.write_string(name).write_uint(static_cast<std::uint32_t>(set.size()));
                for (const std::int32_t f : set)
                    out.write_int(f);
            }
        });
    }
    std::string cells_items() const {
        return items([&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(cells.size()));
            for (const auto& [x, y] : cells)
                out.write_int(x).write_int(y);
        });
    }
    std::string minimap_items() const {
        return items([&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(explored.size()));
            for (const auto& [name, mask] : explored)
                out.write_string(name).write_uint(mask);
            out.write_string(shown).write_int(room);
        });
    }
};

// The whole table as write_saved writes it, as it stands or as it stood when frozen.
template <typename Table>
std::string frozen_tables_whole(const Table& table, bool as_frozen) {
    std::string out;
    table_cursor at;
    table_slice all;
    EXPECT_TRUE(table.write_saved(out, at, all, as_frozen));
    return out;
}

// A table filled by `fill`, frozen, and written in slices of `slice` bytes with `change` run
// between them and once after the last: the stream is what `items` gave when it was frozen, and
// thawed, the table holds what `items` gives after the changes, and counts it.
template <typename Table>
void frozen_tables_check(Table& table, std::size_t slice, const std::function<void()>& change,
                         const std::function<std::string()>& items) {
    const std::string held = items();
    ASSERT_EQ(frozen_tables_whole(table, false), held) << "the table is written otherwise";
    table.freeze();
    std::string out;
    table_cursor at;
    int slices = 0;
    for (;;) {
        // Slices of a few bytes, or of a few entries.
        table_slice part{out.size() + slice, slice % 3 + 1};
        if (table.write_saved(out, at, part, true))
            break;
        ASSERT_LT(++slices, 100'000) << "the slices never ended";
        change();
    }
    change();
    ASSERT_EQ(out, held) << "the frozen table was written otherwise than it stood";
    EXPECT_EQ(frozen_tables_whole(table, true), held)
        << "written again whole, the frozen table differs";
    table.thaw();
    EXPECT_EQ(frozen_tables_whole(table, false), items())
        << "the changes made while it was frozen were not kept";
}

// One of `names` names, short (kept in place by the string) or long (on the heap).
std::string frozen_tables_name(boost::random::mt19937& draw, std::uint32_t names) {
    const std::uint32_t n = draw() % names;
    return (n % 3 == 0 ? std::string(20, 'v') : std::string()) + std::to_string(n);
}

// Seeds, each with its own slice: from a byte to most of a table.
constexpr std::uint32_t frozen_tables_seeds = 60;
std::size_t frozen_tables_slice(std::uint32_t seed) {
    return 1 + (seed % 10) * (seed % 10) * 6;
}

TEST(FrozenTables, GameVariablesAreWrittenAsTheyStoodWhateverTheGameChanges) {
    for (std::uint32_t seed = 1; seed <= frozen_tables_seeds; ++seed) {
        SCOPED_TRACE(seed);
        boost::random::mt19937 draw(seed);
        frozen_tables_model model;
        game_variables table;
        for (int i = 0; i < 60; ++i) {
            const std::string name = frozen_tables_name(draw, 80);
            table.get(name) = model.variables[name] = static_cast<std::int32_t>(draw());
        }
        const auto change = [&] {
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t what = draw() % 50;
                const std::string name = frozen_tables_name(draw, 100);
                if (what == 0) {
                    table.clear();
                    model.variables.clear();
                } else if (what < 10) {
                    // Read, not changed: the reference is handed out all the same.
                    model.variables[name] = table.get(name);
                } else if (what < 14) {
                    if (table.add(name, 7))
                        model.variables[name] = 7;
                } else {
                    const auto v = static_cast<std::int32_t>(draw() % 200) - 100;
                    table.get(name) = model.variables[name] = v;
                }
            }
            std::size_t bytes = 0;
            for (const auto& [name, v] : model.variables)
                bytes += saved_tables::variable(name);
            ASSERT_EQ(table.saved_bytes(), bytes);
        };
        frozen_tables_check(table, frozen_tables_slice(seed), change,
                            [&] { return model.variables_items(); });
    }
}

TEST(FrozenTables, LevelFlagsAreWrittenAsTheyStoodWhateverTheGameChanges) {
    for (std::uint32_t seed = 1; seed <= frozen_tables_seeds; ++seed) {
        SCOPED_TRACE(seed);
        boost::random::mt19937 draw(seed);
        frozen_tables_model model;
        level_flag_table table;
        const auto set = [&](const std::string& level, std::int32_t n, bool on) {
            table.set(level, n, on);
            if (on) {
                model.flags[level].insert(n);
            } else if (model.flags.contains(level)) {
                model.flags[level].erase(n);
                if (model.flags[level].empty())
                    model.flags.erase(level);
            }
        };
        for (int i = 0; i < 120; ++i)
            set(frozen_tables_name(draw, 6), static_cast<std::int32_t>(draw() % 40) - 5, true);
        const auto change = [&] {
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t what = draw() % 60;
                const std::string level = frozen_tables_name(draw, 8);
                const auto n = static_cast<std::int32_t>(draw() % 40) - 5;
                if (what == 0) {
                    table.clear();
                    model.flags.clear();
                } else if (what < 4) {
                    table.clear_level(level);
                    model.flags.erase(level);
                } else if (what < 6) {
                    const std::set<std::int32_t> flags{n, n + 1000};
                    if (table.add_level(level, flags))
                        model.flags[level] = flags;
                } else {
                    set(level, n, what % 2 == 0);
                }
            }
            std::size_t bytes = 0;
            for (const auto& [name, flags] : model.flags)
                bytes += saved_tables::level(name) + flags.size() * saved_tables::flag(0);
            ASSERT_EQ(table.saved_bytes(), bytes);
        };
        frozen_tables_check(table, frozen_tables_slice(seed), change,
                            [&] { return model.flags_items(); });
    }
}

TEST(FrozenTables, MapCellsAreWrittenAsTheyStoodWhateverTheGameChanges) {
    for (std::uint32_t seed = 1; seed <= frozen_tables_seeds; ++seed) {
        SCOPED_TRACE(seed);
        boost::random::mt19937 draw(seed);
        frozen_tables_model model;
        triggered_cell_set table;
        const auto cell = [&] {
            // Some far out, of several bytes each.
            const auto far = static_cast<std::int32_t>(draw() % 4 == 0 ? 100'000 : 1);
            return map_cell_position{static_cast<std::int32_t>(draw() % 12) * far,
                                     static_cast<std::int32_t>(draw() % 12) - 3};
        };
        for (int i = 0; i < 80; ++i) {
            const map_cell_position c = cell();
            table.insert(c);
            model.cells.insert(c);
        }
        const auto change = [&] {
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t what = draw() % 50;
                if (what == 0) {
                    table.clear();
                    model.cells.clear();
                } else if (what < 6) {
                    // The view moved: the cells of some columns go.
                    const auto column = static_cast<std::int32_t>(draw() % 12);
                    const auto gone = [&](const map_cell_position& c) {
                        return c.first % 12 == column;
                    };
                    table.erase_if(gone);
                    std::erase_if(model.cells, gone);
                } else {
                    const map_cell_position c = cell();
                    table.insert(c);
                    model.cells.insert(c);
                }
            }
            std::size_t bytes = 0;
            for (const auto& [x, y] : model.cells)
                bytes += saved_tables::cell(x, y);
            ASSERT_EQ(table.saved_bytes(), bytes);
        };
        frozen_tables_check(table, frozen_tables_slice(seed), change,
                            [&] { return model.cells_items(); });
    }
}

TEST(FrozenTables, MinimapRoomsAreWrittenAsTheyStoodWhateverTheGameChanges) {
    for (std::uint32_t seed = 1; seed <= frozen_tables_seeds; ++seed) {
        SCOPED_TRACE(seed);
        boost::random::mt19937 draw(seed);
        frozen_tables_model model;
        minimap_table table;
        const auto set_room = [&](const std::string& name, std::int32_t room) {
            table.set_room(name, room);
            model.shown = name;
            model.room = room;
            if (room >= 0 && !name.empty())
                model.explored[name] |= 1u << (room % 32);
        };
        for (int i = 0; i < 50; ++i)
            set_room(frozen_tables_name(draw, 60), static_cast<std::int32_t>(draw() % 40));
        const auto change = [&] {
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t what = draw() % 50;
                if (what == 0) {
                    table.reset();
                    model.explored.clear();
                    model.shown.clear();
                    model.room = 0;
                } else if (what < 4) {
                    set_room("", 3);
                } else {
                    set_room(frozen_tables_name(draw, 80),
                             static_cast<std::int32_t>(draw() % 40) - 2);
                }
            }
        };
        frozen_tables_check(table, frozen_tables_slice(seed), change,
                            [&] { return model.minimap_items(); });
    }
}

// The four tables frozen together as a capture freezes them, the freeze failing at each of its
// allocations in turn: none is left frozen, noting every change for good and refusing the next
// capture; one that does not fail freezes all four.
TEST(FrozenTables, AFreezeThatFailsPartWayLeavesNoTableFrozen) {
    namespace allocations = tarvine::testing::allocations;
    level_flag_table flags;
    game_variables variables;
    triggered_cell_set cells;
    minimap_table minimap;
    flags.set("demo/level", 3, true);
    variables.get("v") = 1;
    cells.insert({1, 2});
    minimap.set_room(std::string(40, 'm'), 4);
    const auto frozen_ones = [&] {
        const std::pair<const char*, bool> tables[] = {{"level flags ", flags.frozen()},
                                                       {"game variables ", variables.frozen()},
                                                       {"map cells ", cells.frozen()},
                                                       {"minimap ", minimap.frozen()}};
        std::string frozen;
        for (const auto& [name, is] : tables)
            if (is)
                frozen += name;
        return frozen;
    };
    std::size_t failed_at = 0;
    for (;; ++failed_at) {
        SCOPED_TRACE(failed_at);
        ASSERT_LT(failed_at, 100u) << "the freeze never got through";
        bool failed = false;
        {
            const allocations::tracked_scope tracked;
            allocations::requests_before_failure = failed_at;
            try {
                const table_freeze<level_flag_table, game_variables, triggered_cell_set,
                                   minimap_table>
                    freeze(flags, variables, cells, minimap);
                allocations::requests_before_failure = std::numeric_limits<std::size_t>::max();
                EXPECT_EQ(frozen_ones(), "level flags game variables map cells minimap ");
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        EXPECT_EQ(frozen_ones(), "") << "a freeze that failed left these frozen";
        flags.thaw();
        variables.thaw();
        cells.thaw();
        minimap.thaw();
        if (!failed)
            break;
    }
    EXPECT_GE(failed_at, 4u) << "fewer allocations failed than there are tables";
}

}  // namespace
}  // namespace tarvine::corvel
