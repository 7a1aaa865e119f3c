// Saved games whose tables take far more memory than their bytes (empty speech-bubble choices,
// game variables, level flags, map cells, minimap rooms, lists, strings, an overlay of line
// feeds, more objects than a level holds) and a backup far larger than any saved game: each
// loaded by the game's own loader in a bounded child. A load takes at most 16 times the file's
// size and 64 MiB, whether it loads or is refused; the memory is measured as the allocator counts
// it, so that the sanitizers' own keeping does not count, each block as the release build's
// allocator would hold it. The tables that scripts fill, each filled to their room with the entry
// that takes the fewest bytes in the file for the memory it takes when read, save and load
// within that bound too.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/state/saved_game.hpp"

// The address sanitizer's allocator counts what each block holds for the program; its header is
// not always installed, so its functions are declared here.
#if defined(__SANITIZE_ADDRESS__)
#define SAVED_GAME_MEMORY_MEASURED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SAVED_GAME_MEMORY_MEASURED 1
#endif
#endif
#if defined(SAVED_GAME_MEMORY_MEASURED)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

#include "game/gfx/sdl_instance.hpp"
#include "game/items/inventory.hpp"
#include "game/level/level_library.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/saved_game_dialogs.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/demo_game.hpp"
#include "game/state/tests/files_over_bounds.hpp"
#include "game/state/tests/hall_game_child.hpp"
#include "game/state/tests/large_states.hpp"
#include "game/state/tests/saved_game_play.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/tests/window_fixtures.hpp"
#include "game/ui/text_block.hpp"
#include "game/ui/window.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/saved_tables.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/bounded_child.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

// The bytes the allocator holds for the program, and the most of them since the last reset.
struct saved_game_memory {
    static inline std::atomic<std::int64_t> held{0};
    static inline std::atomic<std::int64_t> most{0};
    static inline std::atomic<std::int64_t> blocks{0};

#if defined(SAVED_GAME_MEMORY_MEASURED)
    // A block as the release build's allocator holds it: its size word beside the bytes asked
    // for, rounded up to 16, and never less than 32. A node of a set of flags asks for 40 bytes
    // and takes 48.
    static std::int64_t held_for(std::size_t size) {
        return static_cast<std::int64_t>(std::max<std::size_t>(32, (size + 8 + 15) / 16 * 16));
    }
    static void on_allocate(const volatile void*, std::size_t size) {
        ++blocks;
        const std::int64_t now = held += held_for(size);
        std::int64_t seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    static void on_free(const volatile void* p) {
        held -= held_for(__sanitizer_get_allocated_size(p));
    }
    static bool watch() {
        return __sanitizer_install_malloc_and_free_hooks(on_allocate, on_free) != 0;
    }
#else
    static bool watch() {
        return false;
    }
#endif
    static inline std::int64_t start = 0;
    static inline std::int64_t start_blocks = 0;
    // From now on: the most held since, over what was held now, and the blocks allocated since.
    static void reset() {
        start = held;
        most = start;
        start_blocks = blocks;
    }
    static std::int64_t allocated_blocks() {
        return blocks - start_blocks;
    }
    static std::int64_t grown() {
        return most - start;
    }
};

// The n-th of the shortest names over the printable letters: 94 of one letter, then 8,836 of two,
// then 830,584 of three.
std::string shortest_name(std::size_t n) {
    constexpr std::size_t letters = '~' - '!' + 1;
    std::size_t length = 1;
    std::size_t of_length = letters;
    while (n >= of_length) {
        n -= of_length;
        ++length;
        of_length *= letters;
    }
    std::string name(length, '!');
    for (std::size_t i = length; i > 0; --i, n /= letters)
        name[i - 1] = static_cast<char>('!' + n % letters);
    return name;
}

// A saved game of the heroine alone in the crowded hall, with one table grown to `n` entries of
// the case's kind; the stream is written field by field, as the game writes it.
enum class saved_game_table {
    choices,
    variables,
    flags,
    // The flags, and half as many game variables, named by the 94 names of one letter in turn.
    flags_and_variables,
    cells,
    minimap,
    list,
    strings,
    overlay,
    bubbles,
};

std::string saved_game_file_with(saved_game_table table, std::size_t n,
                                 const std::string& level = "demo/bench_hall",
                                 const std::string& monster = "toad") {
    using t = saved_game_table;
    testing::hand_written_state state;
    state.level = level;
    state.overlay_ticks = 1000;
    // The objects after the heroine: the air bubbles, or a toad that keeps the list.
    if (table == t::bubbles) {
        state.more_objects_count = static_cast<std::uint32_t>(n);
        state.more_objects = [&](serializer& out) {
            for (std::size_t i = 0; i < n; ++i)
                out.write_uint(static_cast<std::uint32_t>(i + 2))
                    .write_string("bubble")
                    .write_int(640)
                    .write_int(2944)
                    .write_int(-1);
        };
    }
    if (table == t::list || table == t::strings) {
        state.more_objects_count = 1;
        state.more_objects = [&](serializer& out) {
            out.write_uint(2).write_string("monster").write_int(640).write_int(2944).write_int(-1);
            out.write_int(0).write_int(0).write_int(0).write_string(monster);
            for (const std::int32_t v : {10, 10, 1, 0, 0, 0, 0})
                out.write_int(v);
            // aux0: a list of zeros, or of empty strings, each an object of its own.
            out.write_uint(3).write_string("list_object").write_uint64(n);
            for (std::size_t i = 0; i < n; ++i) {
                if (table == t::list)
                    out.write_byte(0).write_int(0);
                else
                    out.write_uint(static_cast<std::uint32_t>(i + 4))
                        .write_string("string_object")
                        .write_string("");
            }
            out.write_byte(0).write_int(0).write_int(0);
        };
    }
    // Level flags: the flags -64 to 63 take one byte each, so each level holds 128.
    if (table == t::flags || table == t::flags_and_variables)
        state.flags = [&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(n / 128));
            for (std::size_t level = 0; level < n / 128; ++level) {
                out.write_string(std::to_string(level)).write_uint(128);
                for (std::int32_t f = -64; f < 64; ++f)
                    out.write_int(f);
            }
        };
    if (table == t::variables)
        state.variables = [&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(n));
            for (std::size_t i = 0; i < n; ++i)
                out.write_string(std::to_string(i)).write_int(0);
        };
    if (table == t::flags_and_variables)
        state.variables = [&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(n / 2));
            for (std::size_t i = 0; i < n / 2; ++i)
                out.write_string(shortest_name(i % 94)).write_int(0);
        };
    // The cells {i % 64, i / 64} below n, in the order the game writes them: by x, then y.
    if (table == t::cells)
        state.cells = [&](serializer& out) {
            out.write_uint(static_cast<std::uint32_t>(n));
            for (std::size_t x = 0; x < 64; ++x)
                for (std::size_t y = 0; y * 64 + x < n; ++y)
                    out.write_int(static_cast<std::int32_t>(x))
                        .write_int(static_cast<std::int32_t>(y));
        };
    if (table == t::overlay)
        state.overlay = std::string(n, '\n');
    if (table == t::minimap)
        state.minimap = [&](serializer& out) { testing::write_minimap_rooms(out, n); };
    if (table == t::choices)
        state.speech_bubbles = [&](serializer& out) {
            out.write_uint(1).write_string("Which?").write_object(nullptr).write_object(nullptr);
            out.write_int(0).write_int(0).write_int(0).write_int(1).write_int(0).write_int(
                0xffffff);
            out.write_bool(false).write_bool(false).write_uint64(n);
            for (std::size_t i = 0; i < n; ++i)
                out.write_string("");
            out.write_int(0);
        };
    return testing::hand_written_saved_game(state);
}

struct saved_game_memory_case {
    const char* name;
    saved_game_table table;
    std::size_t entries;
    // Empty: it loads.
    const char* refusal;
};

void saved_game_memory_child(const saved_game_memory_case& c) {
    game& state = testing::demo_game();
    const testing::unattended_world services(state);
    reset_for_new_game(state, 1, 0);
    const std::string file = saved_game_file_with(c.table, c.entries);
    // The check a save makes before it writes: by the reader's code, walking the tables without
    // building them, it refuses what loading refuses, and only that.
    std::string checked;
    try {
        check_saved_game(file, state.get_inventory().table(), get_level);
    } catch (const std::exception& e) {
        checked = e.what();
    }
    if (c.refusal)
        EXPECT_NE(checked.find(c.refusal), std::string::npos)
            << "the save's check takes what loading refuses: " << checked;
    else
        EXPECT_EQ(checked, "") << "the save's check refuses what loading takes";
    std::ofstream(native_user_data_dir() / savegame_file_name("memory"), std::ios::binary) << file;
    const bool measured = saved_game_memory::watch();
    saved_game_memory::reset();
    const bool loaded = game_saves().load_saved_game("memory");
    const std::int64_t grown = saved_game_memory::grown();
    if (c.refusal) {
        EXPECT_FALSE(loaded);
        EXPECT_NE(game_saves().load_error().find(c.refusal), std::string::npos)
            << game_saves().load_error();
    } else {
        EXPECT_TRUE(loaded) << game_saves().load_error();
    }
    if (!measured)
        return;
    const auto bound = static_cast<std::int64_t>(saved_game_memory_budget(file.size()));
    EXPECT_LE(grown, bound) << file.size() << " bytes took " << grown << " bytes";
    std::printf("%s: a file of %.1f MB took %.1f MB loading (at most %.1f MB)\n", c.name,
                static_cast<double>(file.size()) / 1e6, static_cast<double>(grown) / 1e6,
                static_cast<double>(bound) / 1e6);
}

const char* const tables_past_their_bound =
    "its game variables, level flags, minimap rooms and map cells take more than the 7 MiB a "
    "game's may take, 64 KiB of which are kept for the map cells of the view and the game's own "
    "variables";

// Each table grown to a few megabytes; the bound is then about 130 MiB, and each of the faults
// took gigabytes.
TEST(SavedGameMemory, ALoadTakesAtMostSixteenTimesItsSizeAnd64MiB) {
    constexpr const char* over = "it would take more memory than its size allows";
    const std::vector<saved_game_memory_case> cases = {
        // Kept to the bubble's rows as they are read, as a game saved before wrote them all.
        {"empty speech-bubble choices", saved_game_table::choices, 4'000'000, nullptr},
        {"game variables", saved_game_table::variables, 500'000, nullptr},
        // Flags of one byte in the file take a node each as read: counted at five bytes among the
        // tables, they are refused at the tables' bound before they take more memory than the
        // file's size allows, and so are they beside game variables of one-letter names, each
        // of three bytes taking a map entry as read. Within the tables' bound, they load.
        {"level flags of one byte", saved_game_table::flags, 4'000'000, tables_past_their_bound},
        {"level flags of one byte within the tables' bound", saved_game_table::flags, 1'400'000,
         nullptr},
        {"the same flags beside game variables", saved_game_table::flags_and_variables, 1'400'000,
         tables_past_their_bound},
        {"triggered cells", saved_game_table::cells, 1'500'000, nullptr},
        {"minimap rooms", saved_game_table::minimap, 800'000, nullptr},
        // As many as scripts may keep (a value takes 16 bytes in a list, a string some 50).
        {"a list of zeros", saved_game_table::list, 100'000, nullptr},
        {"empty strings", saved_game_table::strings, 30'000, nullptr},
        {"an overlay of line feeds", saved_game_table::overlay, 4'000'000, over},
        {"a million air bubbles", saved_game_table::bubbles, 1'000'000,
         "more objects than a level holds (20,000 and the heroine)"},
    };
    const tarvine::testing::temp_dir dir;
    for (const saved_game_memory_case& c : cases) {
        SCOPED_TRACE(c.name);
        TARVINE_IN_BOUNDED_CHILD({}, {
            testing::use_child_user_data_dir(dir.path());
            saved_game_memory_child(c);
        });
    }
}

// Saved games far past the tables' bound, tens of megabytes of one table, as a player who picks
// one under "Play game" meets them: each is refused by name at the bound it passes, holding
// little more than the file's own bytes, within 64 MiB over the idle game (and, on the build
// scripts/run makes, 0.5 s of the processor; bench_refused_saves measures it). Each was read
// whole before its tables' size was looked at: 1 to 8 s of the processor, 210 to 490 MB.
TEST(SavedGameMemory, AFileFarPastTheTablesBoundIsRefusedWhereItPassesIt) {
    constexpr std::int64_t over_the_idle_game = std::int64_t{64} << 20;
    const tarvine::testing::temp_dir dir;
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{1} << 30;
    for (const testing::file_over_bound& f : testing::files_over_bounds) {
        SCOPED_TRACE(f.name);
        TARVINE_IN_BOUNDED_CHILD(bounds, {
            testing::use_child_user_data_dir(dir.path());
            game& state = testing::demo_game();
            const testing::unattended_world services(state);
            state.start_afresh();
            const std::string file = testing::saved_game_over_bound(f.table, f.entries);
            std::ofstream(native_user_data_dir() / savegame_file_name("refused"), std::ios::binary)
                << file;
            const bool measured = saved_game_memory::watch();
            saved_game_memory::reset();
            const std::clock_t processor_start = std::clock();
            EXPECT_FALSE(game_saves().load_saved_game("refused"));
            const double processor_seconds =
                static_cast<double>(std::clock() - processor_start) / CLOCKS_PER_SEC;
            const std::int64_t grown = saved_game_memory::grown();
            EXPECT_EQ(game_saves().load_error(), tables_past_their_bound);
            // The same file cut 8 MiB into its stream, its table well past the bound there but
            // far from the end its count promises: refused for the bound, not for the bytes
            // missing, so the reader read no further than the bound.
            std::string stream;
            ASSERT_TRUE(unwrap_saved_game(file, stream));
            ASSERT_GT(stream.size(), std::size_t{8} << 20);
            stream.resize(std::size_t{8} << 20);
            std::ofstream(native_user_data_dir() / savegame_file_name("cut"), std::ios::binary)
                << wrap_saved_game(std::move(stream));
            EXPECT_FALSE(game_saves().load_saved_game("cut"));
            EXPECT_EQ(game_saves().load_error(), tables_past_their_bound)
                << "the table was read on past its bound, to where its bytes end";
            if (!measured)
                return;
            EXPECT_LE(grown, over_the_idle_game)
                << "the refusal took " << grown << " bytes: the file was read past the bound";
            std::printf("%s: refused in %.2f s of the processor, taking %.1f MB\n", f.name,
                        processor_seconds, static_cast<double>(grown) / 1e6);
        });
    }
}

// Game variables of long names, none of them the game's own, each valued 0, whose count
// (docs/modding.md's) totals `bytes`; after them, `chapters` times the game's own "chapter".
void write_variables_counting(serializer& out, std::size_t bytes, int chapters = 0) {
    // A name of 64 to 8,191 bytes counts its length and 7.
    std::vector<std::size_t> lengths;
    for (; bytes >= 8007 + 71; bytes -= 8007)
        lengths.push_back(8000);
    lengths.push_back(bytes - 7);
    out.write_uint(static_cast<std::uint32_t>(lengths.size() + chapters));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::string number = std::to_string(i) + ":";
        out.write_string(number + std::string(lengths[i] - number.size(), 'v')).write_int(0);
    }
    for (int i = 0; i < chapters; ++i)
        out.write_string("chapter").write_int(i);
}

// Levels as the game keeps them, three holding flags, and before them one with none, as games
// saved by earlier versions held one for each level entered, which counts nothing and is not
// kept. A level's entry counts with its first flag.
constexpr std::array<std::int32_t, 3> level_flags_saved = {-100'000, 0, 1000};
std::string flag_level_name(char letter) {
    return "demo/" + std::string(200, letter);
}
void write_flag_levels(serializer& out) {
    out.write_uint(4).write_string(flag_level_name('a')).write_uint(0);
    for (const char letter : {'b', 'c', 'd'}) {
        out.write_string(flag_level_name(letter)).write_uint(level_flags_saved.size());
        for (const std::int32_t flag : level_flags_saved)
            out.write_int(flag);
    }
}
std::size_t flag_levels_bytes() {
    std::size_t bytes = 0;
    for (const char letter : {'b', 'c', 'd'})
        bytes += saved_tables::level(flag_level_name(letter)) +
                 level_flags_saved.size() * saved_tables::flag(0);
    return bytes;
}

// `n` triggered cells {i / 64, i % 64}, in the order the game writes them (by x, then y).
void write_cells(serializer& out, std::size_t n) {
    out.write_uint(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        out.write_int(static_cast<std::int32_t>(i / 64))
            .write_int(static_cast<std::int32_t>(i % 64));
}
std::size_t cells_bytes(std::size_t n) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i)
        bytes += saved_tables::cell(static_cast<std::int32_t>(i / 64),
                                    static_cast<std::int32_t>(i % 64));
    return bytes;
}

// A saved game's tables as docs/modding.md counts them: levels with flags and game variables that
// scripts asked room for, `asked` bytes in all with the four tables' counts and the minimap's
// shown name, none of them the game's own; `cells` triggered map cells; and the game's own
// variable "chapter", `chapters` times.
struct counted_tables {
    const char* name;
    std::size_t asked;
    std::size_t cells = 0;
    int chapters = 0;
    // The den, with the view far from her: the first tick brings its purse's cell into view.
    bool den = false;
};

std::string saved_game_counting(const counted_tables& tables) {
    testing::hand_written_state file;
    if (tables.den) {
        file.level = "demo/den";
        file.view_x = 4000;
    }
    const std::size_t around = saved_tables::empty_tables + saved_tables::minimap_entry("");
    file.flags = write_flag_levels;
    file.variables = [&](serializer& out) {
        write_variables_counting(out, tables.asked - around - flag_levels_bytes(), tables.chapters);
    };
    if (tables.cells > 0)
        file.cells = [&](serializer& out) { write_cells(out, tables.cells); };
    return testing::hand_written_saved_game(file);
}

// In a bounded child: the demo game started afresh on the folder `dir`, given the saved game
// NAME of `tables` there, and whether it loaded.
class counted_game_loaded {
public:
    counted_game_loaded(const std::filesystem::path& dir, const std::string& name,
                        const counted_tables& tables)
        : state((testing::use_child_user_data_dir(dir), testing::demo_game())), services_(state) {
        state.start_afresh();
        std::ofstream(native_user_data_dir() / savegame_file_name(name), std::ios::binary)
            << saved_game_counting(tables);
        loaded = game_saves().load_saved_game(name);
    }

    game& state;
    bool loaded = false;

private:
    const testing::unattended_world services_;
};

// Cells of two and three bytes, past what is left of play's share once the game's own variables
// have theirs: they and the entries asked for then fill the tables to their bound.
constexpr std::size_t cells_past_plays_share = 24'000;
std::size_t asked_beside_cells_past_plays_share() {
    const std::size_t play = cells_bytes(cells_past_plays_share) + saved_tables::own_variables();
    EXPECT_GT(play, saved_tables::unrefused_reserve);
    return saved_tables::most - play;
}

// The reader counts a saved game's tables as the game counts them and docs/modding.md gives the
// count, to the byte, though the file writes each variable's value 0 in one byte where the count
// takes five, writes flags of one to three bytes that count five, and holds a level with no flag
// that the game does not keep: what scripts and levels' data asked room for loads up to where
// the running game stops them, 64 KiB short of 7 MiB, the rest kept for the map cells and the
// game's own variables that play adds asking none; map cells past that load as long as the
// tables hold them and all of the game's own variables within 7 MiB; a byte more is refused
// either way.
TEST(SavedGameMemory, TheReaderCountsTheTablesAsTheGameDoesToTheByte) {
    const tarvine::testing::temp_dir dir;
    for (const std::size_t over : {0, 1}) {
        const counted_tables cases[] = {
            {"scripts' and levels' entries", saved_tables::level_data_room + over},
            {"map cells past play's share", asked_beside_cells_past_plays_share() + over,
             cells_past_plays_share},
        };
        for (const counted_tables& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (over == 0 ? " to the bound" : " a byte past it"));
            TARVINE_IN_BOUNDED_CHILD({}, {
                const counted_game_loaded file(dir.path(), "exact", c);
                game& state = file.state;
                const bool loaded = file.loaded;
                if (over == 0) {
                    ASSERT_TRUE(loaded) << game_saves().load_error();
                    EXPECT_EQ(state.saved_table_bytes(), c.asked + cells_bytes(c.cells));
                } else {
                    EXPECT_FALSE(loaded) << "tables a byte past their bound by the count loaded";
                    EXPECT_EQ(game_saves().load_error(), tables_past_their_bound);
                }
            });
        }
    }
}

// A game variable of the game's own counts as held from the start, whether a file has it or not,
// so that play may add it: a file that brings it once takes no more room for it, and one that
// brings it twice counts the second as any other variable (the reader keeps the first). At the
// tables' bound, the second is a byte too many.
TEST(SavedGameMemory, AGameVariableOfTheGamesOwnBroughtTwiceCountsTheSecondTime) {
    const tarvine::testing::temp_dir dir;
    const struct {
        counted_tables tables;
        bool taken;
    } cases[] = {
        {{"the chapter once, at the bound", saved_tables::level_data_room, 0, 1}, true},
        {{"the chapter twice, at the bound", saved_tables::level_data_room, 0, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tables.name);
        TARVINE_IN_BOUNDED_CHILD({}, {
            const counted_game_loaded file(dir.path(), "twice", c.tables);
            const bool loaded = file.loaded;
            EXPECT_EQ(loaded, c.taken) << game_saves().load_error();
            if (!c.taken) {
                EXPECT_EQ(game_saves().load_error(), tables_past_their_bound)
                    << "the second of the game's own variables counted nothing";
            }
        });
    }
}

// Whatever file the reader takes, the game saves on from it: play adds the game's own variables
// and the view's map cells asking no room, and a file that left no room for them (7 MiB of
// variables without "chapter", which the game adds in the ticks after loading) would load a game
// that could never be saved again, and such a file is refused. Each file at the reader's bound
// loads and plays, standing (the view and the file's cells stay), then walking and casting, and
// saves each time; its save loads.
TEST(SavedGameMemory, NoSavedGameTheReaderTakesLeadsToAStateItCannotSave) {
    struct taken_or_not {
        counted_tables tables;
        bool taken;
    };
    const taken_or_not cases[] = {
        {{"scripts' and levels' entries to their bound", saved_tables::level_data_room}, true},
        {{"map cells past play's share, to the bound", asked_beside_cells_past_plays_share(),
          cells_past_plays_share},
         true},
        {{"7 MiB of variables, none of the game's own", saved_tables::most}, false},
        // Room for the game's own variables but not for the view's map cells, which the 64 KiB
        // kept for play hold: the den's purse comes into view.
        {{"7 MiB of variables but the game's own, in the den",
          saved_tables::most - saved_tables::own_variables(), 0, 0, true},
         false},
        // Map cells past play's share: the game's own variables still need their room beside
        // them.
        {{"map cells past play's share, and variables to 7 MiB",
          asked_beside_cells_past_plays_share() + saved_tables::own_variables(),
          cells_past_plays_share},
         false},
    };
    const tarvine::testing::temp_dir dir;
    for (const taken_or_not& c : cases) {
        SCOPED_TRACE(c.tables.name);
        TARVINE_IN_BOUNDED_CHILD({}, {
            const counted_game_loaded file(dir.path(), "bound", c.tables);
            game& state = file.state;
            const bool loaded = file.loaded;
            if (loaded) {
                testing::saved_game_play play(state);
                play.draw_every(100);
                for (const auto& [idle, held] : {std::pair{50, 0}, std::pair{0, 200}}) {
                    play.run(idle, held);
                    ASSERT_TRUE(state.in_progress());
                    ASSERT_TRUE(state.game_vars().contains("chapter"))
                        << "play added none of the game's own variables";
                    EXPECT_LE(state.saved_table_bytes(), saved_tables::most)
                        << "what play adds took the tables of a file the reader took past their "
                           "bound";
                    try {
                        game_saves().save_and_wait();
                    } catch (const save_error& e) {
                        FAIL() << "a game loaded from a file the reader took, played "
                               << (idle > 0 ? "standing" : "walking")
                               << ", could not be saved: " << e.reason();
                    }
                }
                state.end_game();
                EXPECT_TRUE(game_saves().load_saved_game("bound")) << game_saves().load_error();
            }
            EXPECT_EQ(loaded, c.taken) << (loaded ? "the reader took a file that leaves no room "
                                                    "for what play adds"
                                                  : game_saves().load_error());
            if (!c.taken) {
                EXPECT_EQ(game_saves().load_error(), tables_past_their_bound);
            }
        });
    }
}

// A file whose game variables read well and whose minimap's rooms then pass the tables' bound:
// refused before any of it goes into the game, which holds none of the file's variables after,
// and allocated far fewer blocks than the file holds entries.
TEST(SavedGameMemory, ARefusedLoadBuildsNothingOfTheFile) {
    constexpr std::size_t variables = 1000;
    constexpr std::size_t rooms = 2'000'000;
    const tarvine::testing::temp_dir dir;
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{1} << 30;
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        testing::use_child_user_data_dir(dir.path());
        game& state = testing::demo_game();
        const testing::unattended_world services(state);
        state.start_afresh();
        testing::hand_written_state file;
        file.variables = [](serializer& out) {
            out.write_uint(variables);
            for (std::size_t i = 0; i < variables; ++i)
                out.write_string("from the file " + std::to_string(i)).write_int(1);
        };
        file.minimap = [](serializer& out) { testing::write_minimap_rooms(out, rooms); };
        std::ofstream(native_user_data_dir() / savegame_file_name("refused"), std::ios::binary)
            << testing::hand_written_saved_game(file);
        const bool measured = saved_game_memory::watch();
        saved_game_memory::reset();
        EXPECT_FALSE(game_saves().load_saved_game("refused"));
        const std::int64_t blocks = saved_game_memory::allocated_blocks();
        EXPECT_EQ(game_saves().load_error(), tables_past_their_bound);
        std::size_t built = 0;
        for (const auto& [name, value] : state.game_vars())
            built += name.starts_with("from the file ");
        EXPECT_EQ(built, 0u) << "the refused file's variables went into the game";
        if (measured) {
            EXPECT_LT(blocks, static_cast<std::int64_t>(rooms / 100))
                << "the refused file's tables were built before they were refused";
        }
    });
}

// A large state's game lives five minutes at most: a save or load of it takes a minute of the
// sanitized build.
tarvine::testing::child_bounds hall_game_bounds() {
    tarvine::testing::child_bounds bounds;
    bounds.deadline = std::chrono::seconds(300);
    return bounds;
}

// The largest states a saved game holds, a fifth of each table, each saved as the pause menu saves
// it, waited for until the file is on disk. The save checks that the reader takes what it writes,
// by the reader's own code, but builds no second game to do so: it takes at most what loading its
// file may take over the running game, and allocates far fewer blocks than the table holds entries
// (the toads, read by their own loaders, are built once more and let go of). Building the second
// game took minutes and as much memory again as the running game.
TEST(SavedGameMemory, ALargeGameSavesWithinTheLoadBoundWithoutASecondGame) {
    using testing::large_table;
    const tarvine::testing::temp_dir dir;
    for (const large_table table :
         {large_table::variables, large_table::cells, large_table::flags, large_table::objects}) {
        SCOPED_TRACE(testing::large_table_name(table));
        testing::in_hall_game(dir.path(), "large", hall_game_bounds(), [&](game& state) {
            // A fifth of each table: what the save takes grows with the table, and the whole of
            // it (bench_large_saves) took the sanitized build minutes.
            testing::grow_large_table(state, table, 5);
            const auto entries =
                static_cast<std::int64_t>(testing::large_table_entries(state, table));
            const bool measured = saved_game_memory::watch();
            saved_game_memory::reset();
            game_saves().save_and_wait();
            const std::int64_t grown = saved_game_memory::grown();
            const std::int64_t blocks = saved_game_memory::allocated_blocks();
            EXPECT_EQ(game_saves().trouble(), "");
            const std::size_t file = saved_game_path("large").read().size();
            EXPECT_LE(file, max_saved_game_bytes);
            if (!measured)
                return;
            const auto bound = static_cast<std::int64_t>(saved_game_memory_budget(file));
            EXPECT_LE(grown, bound) << "a save of " << file << " bytes took " << grown << " bytes";
            if (table != large_table::objects) {
                EXPECT_LT(blocks, entries / 10)
                    << "the save allocated " << blocks << " blocks for " << entries
                    << " entries: a second copy of the table";
            }
            std::printf(
                "%lld %s: a save of %.1f MB took %.1f MB (at most %.1f MB) in %lld blocks\n",
                static_cast<long long>(entries), testing::large_table_name(table),
                static_cast<double>(file) / 1e6, static_cast<double>(grown) / 1e6,
                static_cast<double>(bound) / 1e6, static_cast<long long>(blocks));
        });
    }
}

// Each adds the n-th entry of its kind as a script would, asking for its room first: the
// scripting error that refuses it ends the filling, as it ends the script.
struct cheapest_entries {
    // For the case's name and its report.
    const char* name;
    const char* what;
    void (*add)(game& state, std::size_t n);
    // What the state holds beside the table, or nothing.
    void (*beside)(game& state) = nullptr;
};

// Each entry as a script would add it.
void add_variable(game& state, std::size_t n) {
    const std::string name = shortest_name(n);
    state.make_table_room(state.variable_bytes(name), "a variable");
    state.variable(name) = 0;
}

// The level full of toads, one of them keeping, at the edge of the scripts' budget, a list of
// the heroine (each a byte or two in the file, 16 bytes in memory).
void add_toads_and_a_list(game& state) {
    testing::grow_large_table(state, testing::large_table::objects);
    const std::size_t values =
        (script_memory::budget - script_memory::held() - (std::size_t{64} << 10)) / sizeof(value);
    const value heroine(state.get_player());
    for (const entity_ref& e : state.objects())
        if (e != state.get_player()) {
            e->set_attribute(qstring("aux0"),
                             value(new list_object(std::vector<value>(values, heroine))));
            return;
        }
}

// The level whose flags the heroine's level would hold when a game's data has many levels.
void set_flags_of_another_level(game& state, std::size_t n, std::int32_t first,
                                std::int32_t flags) {
    const std::string level = state.current_level_name();
    state.set_current_level_name(shortest_name(n / static_cast<std::size_t>(flags)));
    const auto flag = first + static_cast<std::int32_t>(n % static_cast<std::size_t>(flags));
    try {
        state.make_flag_room(flag);
        state.set_flag(flag, true);
    } catch (...) {
        state.set_current_level_name(level);
        throw;
    }
    state.set_current_level_name(level);
}

// Named in the test's report by what it fills.
void PrintTo(const cheapest_entries& c, std::ostream* out) {
    *out << c.what;
}

const cheapest_entries cheapest_table_entries[] = {
    {"Variables", "game variables of the shortest names, each 0", add_variable},
    {"FlagsOfOneLevel", "flags of one level from 0 up",
     [](game& state, std::size_t n) {
         const auto flag = static_cast<std::int32_t>(n);
         state.make_flag_room(flag);
         state.set_flag(flag, true);
     }},
    {"FlagsOfOneByteInManyLevels", "the 64 flags of one byte in each of many levels",
     [](game& state, std::size_t n) { set_flags_of_another_level(state, n, 0, 64); }},
    {"FlagsOfTwoBytesInManyLevels", "the 8,128 flags of two bytes in each of many levels",
     [](game& state, std::size_t n) { set_flags_of_another_level(state, n, 64, 8128); }},
    {"MinimapRooms", "minimap rooms of the shortest names",
     [](game& state, std::size_t n) {
         const std::string name = shortest_name(n);
         state.make_table_room(state.room_bytes(name, 0), "a room");
         state.set_room(name, 0);
     }},
    {"LevelsBesideToadsAndAList",
     "levels of the shortest names with one flag each, beside a level full of toads and a list",
     [](game& state, std::size_t n) { set_flags_of_another_level(state, n, 0, 1); },
     add_toads_and_a_list},
};

// Each table filled alone to its room with the entries that take the most memory for their
// bytes in the file, as far as scripts may fill it: the game saves it, its save's check reading
// it back as loading would, and loading it takes at most 16 times the file and 64 MiB. Each case
// is a test of its own, for each takes a minute of the sanitized build.
class CheapestTableEntries : public ::testing::TestWithParam<cheapest_entries> {};

TEST_P(CheapestTableEntries, FilledToTheRoomSaveAndLoadWithinTheBound) {
    const cheapest_entries& c = GetParam();
    const tarvine::testing::temp_dir dir;
    testing::in_hall_game(dir.path(), "cheapest", hall_game_bounds(), [&](game& state) {
        if (c.beside)
            c.beside(state);
        std::size_t entries = 0;
        try {
            for (;; ++entries)
                c.add(state, entries);
        } catch (const scripting_error&) {
        }
        EXPECT_GT(state.saved_table_bytes(), saved_tables::room - 64);
        try {
            game_saves().save_and_wait();
        } catch (const std::exception& e) {
            FAIL() << "a state scripts reach could not be saved: " << e.what() << ": "
                   << game_saves().trouble();
        }
        const std::size_t file = saved_game_path("cheapest").read().size();
        // Loaded into a game that holds none of it, as at the title.
        reset_for_new_game(state, 1, 0);
        const bool measured = saved_game_memory::watch();
        saved_game_memory::reset();
        ASSERT_TRUE(game_saves().load_saved_game("cheapest")) << game_saves().load_error();
        const std::int64_t grown = saved_game_memory::grown();
        if (!measured)
            return;
        const auto bound = static_cast<std::int64_t>(saved_game_memory_budget(file));
        EXPECT_LE(grown, bound) << "loading " << entries << " entries in a file of " << file
                                << " bytes took " << grown << " bytes";
        std::printf("%zu %s: a file of %.2f MB took %.1f MB loading (at most %.1f MB)\n", entries,
                    c.what, static_cast<double>(file) / 1e6, static_cast<double>(grown) / 1e6,
                    static_cast<double>(bound) / 1e6);
    });
}

INSTANTIATE_TEST_SUITE_P(SavedGameMemory, CheapestTableEntries,
                         ::testing::ValuesIn(cheapest_table_entries),
                         [](const ::testing::TestParamInfo<cheapest_entries>& info) {
                             return std::string(info.param.name);
                         });

// A damaged saved game beside a copy of a gigabyte: the copy is measured, not read, and not
// offered, and the game says why the saved game cannot be loaded at once.
TEST(SavedGameMemory, TheBackupOfferReadsNoBackupLargerThanAnySavedGame) {
    const tarvine::testing::temp_dir dir;
    tarvine::testing::child_bounds bounds;
    bounds.memory_cap = std::size_t{256} << 20;
    bounds.deadline = std::chrono::seconds(60);
    TARVINE_IN_BOUNDED_CHILD(bounds, {
        testing::use_child_user_data_dir(dir.path());
        testing::mount_demo_data();
        register_world_kinds();
        const auto file = native_user_data_dir() / savegame_file_name("damaged");
        std::ofstream(file, std::ios::binary) << "damaged";
        const std::filesystem::path backup = file.string() + ".bak";
        std::ofstream(backup, std::ios::binary) << wrap_saved_game("harrowmere");
        std::filesystem::resize_file(backup, std::uintmax_t{1} << 30);
        EXPECT_FALSE(
            load_offering_backup(game_saves(), "damaged", saved_game_file("damaged"), false));
        EXPECT_EQ(game_saves().load_error(), "Error reading savegame file");
        std::filesystem::remove(backup);
    });
}

// The title of the menu box on top, or empty when there is none.
std::string menu_title_shown() {
    for (const Interaction* shown : interaction_stack())
        if (const auto* window = dynamic_cast<const WindowInteractionImpl*>(shown))
            if (const auto* box = dynamic_cast<const MenuInteraction*>(&window->content()))
                return box->title();
    return {};
}

// A saved game refused for a reason that ends with a full stop of its own, a toad's list past
// the scripts' memory budget: the box that offers the copy its last save replaced ends the
// reason's sentence with one full stop ("... they may keep.. The copy ..." before).
TEST(SavedGameMemory, TheBackupOfferEndsTheReasonWithOneFullStop) {
    testing::mount_demo_data();
    testing::mount_window_fixtures();
    const tarvine::testing::temp_dir dir;
    TARVINE_IN_BOUNDED_CHILD({}, {
        testing::use_child_user_data_dir(dir.path());
        register_world_kinds();
        default_font_name = "VeraSeBd.ttf";
        const sdl_instance sdl;
        testing::fake_clock clock;
        testing::screen_script script;
        std::string title;
        script.then([] { return testing::at_rest(1); }, [&] { title = menu_title_shown(); });
        script.tap(sdl::key_escape);
        const std::string file = (native_user_data_dir() / savegame_file_name("kept")).string();
        std::ofstream(file, std::ios::binary)
            << saved_game_file_with(saved_game_table::list, 400'000);
        std::ofstream(file + ".bak", std::ios::binary)
            << wrap_saved_game(serializer("savegame").bytes());
        EXPECT_FALSE(load_offering_backup(game_saves(), "kept", saved_game_file("kept"), true));
        EXPECT_TRUE(script.done()) << "the offer was not shown";
        const std::string& reason = game_saves().load_error();
        EXPECT_TRUE(reason.starts_with("Script memory budget exceeded: ")) << reason;
        EXPECT_TRUE(reason.ends_with(" they may keep.")) << reason;
        EXPECT_EQ(title, "The saved game 'kept' cannot be loaded: " + reason +
                             "\nThe copy it replaced when it was last saved is still there.");
    });
}

// A saved game naming a level or a monster whose name fills the file, as a player who tries "Play
// game" on it meets it: refused in little more memory than the file takes (the name was copied
// into each message on the way, and the text box that showed it laid out 400 MB of it for 13 s),
// the name cut wherever it is shown or logged, and the box closed with Return.
TEST(SavedGameMemory, ANameThatFillsTheFileIsRefusedAndShownCut) {
    const std::size_t name_bytes = max_saved_game_bytes - 4096;
    const std::string long_name(name_bytes, 'x');
    const struct {
        const char* name;
        std::string level;
        std::string monster;
    } cases[] = {
        {"a room of a short name, to compare", "demo/nowhere", "toad"},
        {"a level in no area", long_name, "toad"},
        {"an unknown room", "demo/" + long_name, "toad"},
        {"an unknown area", long_name + "/street", "toad"},
        {"an unknown monster", "demo/bench_hall", long_name},
    };
    testing::mount_demo_data();
    testing::mount_window_fixtures();
    const tarvine::testing::temp_dir dir;
    tarvine::testing::child_bounds bounds;
    bounds.deadline = std::chrono::seconds(120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TARVINE_IN_BOUNDED_CHILD(bounds, {
            testing::use_child_user_data_dir(dir.path());
            register_world_kinds();
            default_font_name = "VeraSeBd.ttf";
            const sdl_instance sdl;
            testing::fake_clock clock;
            clock.advance_per_read = 3;
            clock.script.resize(100);
            clock.script.push_back(testing::press(sdl::key_return));
            clock.script.push_back(testing::release(sdl::key_return));
            const std::string file =
                saved_game_file_with(saved_game_table::list, 0, c.level, c.monster);
            ASSERT_LE(file.size(), max_saved_game_bytes);
            std::ofstream(native_user_data_dir() / savegame_file_name("long"), std::ios::binary)
                << file;
            const bool measured = saved_game_memory::watch();
            saved_game_memory::reset();
            const log_capture log;
            const auto start = std::chrono::steady_clock::now();
            const std::clock_t processor_start = std::clock();
            EXPECT_FALSE(load_offering_backup(game_saves(), "long", saved_game_file("long"), true));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            const double processor_seconds =
                static_cast<double>(std::clock() - processor_start) / CLOCKS_PER_SEC;
            EXPECT_TRUE(clock.script.empty()) << "the box was not shown";
            EXPECT_LE(game_saves().load_error().size(), max_shown_text)
                << game_saves().load_error().substr(0, 200);
            for (const std::string& line : log.texts())
                EXPECT_LE(line.size(), log_text_bytes);
            if (!measured)
                return;
            const std::int64_t grown = saved_game_memory::grown();
            EXPECT_LE(grown, std::int64_t{200} << 20) << "the refusal took " << grown << " bytes";
            std::printf(
                "%s: a file of %.1f MB refused and its box closed in %.2f s (%.2f s of processor "
                "time), taking %.1f MB\n",
                c.name, static_cast<double>(file.size()) / 1e6, took.count(), processor_seconds,
                static_cast<double>(grown) / 1e6);
        });
    }
}

}  // namespace
}  // namespace tarvine::corvel
