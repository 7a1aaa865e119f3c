// Saved games: the names and their files, a new game started through the menus of "Play game"
// with the demo data, and the saved file written, read back, damaged and imported.

#include "game/state/saved_game.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/minimap/minimap_state.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/game_main.hpp"
#include "game/state/new_game.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game_dialogs.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/ui/font.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/world_kinds.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/story/speech_bubble.hpp"
#include "tarvine/app/run_main.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::press;
using testing::release;
using testing::step_events;

TEST(SavedGameNames, EncodeDecodeAndValidity) {
    struct name_case {
        std::string name;
        std::string file;
    };
    for (const name_case& c : std::vector<name_case>{
             {"Bob's game-2", "Bob-0s_game--2"}, {"9 lives", "9_lives"}, {"a.b", "a.b"}}) {
        EXPECT_TRUE(is_valid_game_name(c.name)) << c.name;
        EXPECT_EQ(savegame_file_name(c.name), c.file + ".harrowmere_savegame");
        EXPECT_EQ(game_name_from_file_name(c.file + ".harrowmere_savegame"), c.name);
    }
    // Decoding only: "-x" stays, a final "-" stays.
    EXPECT_EQ(game_name_from_file_name("a-x.harrowmere_savegame"), "a-x");
    EXPECT_EQ(game_name_from_file_name("a-.harrowmere_savegame"), "a-");
    for (const std::string& bad : {std::string(33, 'a'), std::string(" a"), std::string("-a"),
                                   std::string("'a"), std::string(".a"), std::string("a\xc3\xa9"),
                                   std::string("a/b"), std::string("a_b"), std::string()})
        EXPECT_FALSE(is_valid_game_name(bad)) << bad;
    EXPECT_TRUE(is_valid_game_name(std::string(32, 'a')));
    for (const char* bad_file : {".harrowmere_savegame", "a.txt", "_a.harrowmere_savegame",
                                 "a-1b.harrowmere_savegame", "config"})
        EXPECT_THROW(game_name_from_file_name(bad_file), std::runtime_error) << bad_file;
    for (const int typed : {'9', 'a', 'Z', ' ', '-', '\'', '.'})
        EXPECT_TRUE(is_game_name_char(typed)) << char(typed);
    for (const int refused : {int('/'), int('_'), 0xe9, 0})
        EXPECT_FALSE(is_game_name_char(refused)) << refused;
}

TEST(SavedGameNames, LengthPrefixIsCheckedAgainstTheData) {
    const std::string file = wrap_saved_game("abc");
    EXPECT_EQ(file, std::string("\x03\0\0\0abc", 7));
    std::string body;
    EXPECT_TRUE(unwrap_saved_game(file, body));
    EXPECT_EQ(body, "abc");
    EXPECT_FALSE(unwrap_saved_game(file.substr(0, 6), body));
    EXPECT_FALSE(unwrap_saved_game(std::string("\xff\xff\xff\xff", 4), body));
    EXPECT_FALSE(unwrap_saved_game("ab", body));
    // Bytes past what the prefix covers are no part of any saved game.
    EXPECT_FALSE(unwrap_saved_game(file + "d", body));
}

// `idle` steps without a key change, then Return pressed and released.
void saved_game_then_return(std::deque<step_events>& keys, std::size_t idle) {
    keys.resize(keys.size() + idle);
    keys.push_back(press(sdl::key_return));
    keys.push_back(release(sdl::key_return));
}

// "New Game", an empty name (the first default name), "Normal", "Chapter I": each menu takes
// keys once it has slid in, each after the one before has slid out.
std::deque<step_events> new_game_keys() {
    std::deque<step_events> keys;
    for (int menu = 0; menu < 4; ++menu)
        saved_game_then_return(keys, 100);
    return keys;
}

std::string native_file(const std::string& name) {
    fs::flush_all();
    const auto path = native_user_data_dir() / savegame_file_name(name);
    return std::filesystem::exists(path) ? tarvine::testing::slurp(path) : std::string("missing");
}

void write_native(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The demo data, the world's kinds and the loop's clock handing out the keys.
void saved_game_with_demo(std::deque<step_events> keys,
                          const std::function<void(game&, fake_clock&)>& body) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([&](fake_clock& clock) {
        register_world_kinds();
        const program_services scripts;
        default_font_name = "VeraSeBd.ttf";
        clock.advance_per_read = 3;
        clock.script = std::move(keys);
        // A menu that never closes fails here, ten minutes of the clock on.
        clock.deadline = clock.now + 600'000;
        body(the_game(), clock);
    });
}

// The same, the body starting a new game first.
void in_new_game(const std::function<void(game&, fake_clock&)>& body) {
    saved_game_with_demo(new_game_keys(), [&](game& state, fake_clock& clock) {
        play_game();
        ASSERT_TRUE(state.in_progress());
        EXPECT_TRUE(interaction_stack().empty());
        Input::clear_state();
        body(state, clock);
    });
}

// "Play game" lists the saved games after "New Game": the first of them is played.
void saved_game_play_first(fake_clock& clock) {
    clock.script.clear();
    clock.script.resize(100);
    clock.script.push_back(press(sdl::key_down));
    clock.script.push_back(release(sdl::key_down));
    saved_game_then_return(clock.script, 0);
    play_game();
}

TEST(SavedGames, NewGameStartsInTheFirstRoomAndSavesIt) {
    in_new_game([](game& state, fake_clock&) {
        EXPECT_EQ(state.game_name(), "saved game 1");
        EXPECT_EQ(state.current_level_name(), "demo/street");
        EXPECT_EQ(state.game_var("difficulty"), 1);
        EXPECT_EQ(state.game_var("chapter"), 0);
        EXPECT_EQ(state.hint_time(), 128);
        EXPECT_EQ(state.points().hp, 100);
        EXPECT_EQ(state.points().mp, 60);
        EXPECT_FALSE(state.state_snapshot().empty());
        const std::string file = native_file("saved game 1");
        ASSERT_GT(file.size(), 4u);
        std::string body;
        ASSERT_TRUE(unwrap_saved_game(file, body));
        EXPECT_EQ(body.size() + 4, file.size());
        EXPECT_EQ(list_saved_games(), std::vector<std::string>{"saved game 1"});
        // The next save keeps the one before as the backup.
        game_saves().auto_save();
        fs::flush_all();
        EXPECT_TRUE(std::filesystem::exists(native_user_data_dir() /
                                            "saved_game_1.harrowmere_savegame.bak"));
    });
}

TEST(SavedGames, LoadingRestoresTheSavedState) {
    in_new_game([](game& state, fake_clock& clock) {
        state.get_player()->set_x(1000);
        state.game_var("quest") = 7;
        state.set_flag(3, true);
        state.get_inventory().add(item_index("HEALING_POTION"), 2);
        state.speech_bubbles() = {
            std::make_shared<speech_bubble>(state.get_player(), 0, -40, "Hello there", 0xffffff,
                                            false, nullptr, 0, std::vector<std::string>{})};
        state.open_door(5);
        state.points().hp = 42;
        state.set_overlay_text("Hello", 50);
        state.restore_location_name("Market");
        game_saves().auto_save();
        const std::int32_t frame = state.get_frame();
        state.end_game();
        state.game_var("quest") = 0;
        state.set_flag(3, false);
        saved_game_play_first(clock);
        ASSERT_TRUE(state.in_progress());
        EXPECT_EQ(state.game_name(), "saved game 1");
        EXPECT_EQ(state.current_level_name(), "demo/street");
        ASSERT_TRUE(state.get_player());
        EXPECT_EQ(state.get_player()->x(), 1000);
        EXPECT_EQ(state.game_var("quest"), 7);
        EXPECT_TRUE(state.test_flag(3));
        EXPECT_EQ(state.get_inventory().count(item_index("HEALING_POTION")), 2);
        EXPECT_TRUE(state.door_is_open(5));
        EXPECT_EQ(state.points().hp, 42);
        EXPECT_EQ(state.overlay_text(), "Hello");
        EXPECT_EQ(state.overlay_time(), 50);
        EXPECT_EQ(state.location_name(), "Market");
        ASSERT_EQ(state.speech_bubbles().size(), 1u);
        EXPECT_EQ(state.get_frame(), frame);
        EXPECT_NE(std::find(state.objects().begin(), state.objects().end(), state.get_player()),
                  state.objects().end());
        // "Try again" goes back to the snapshot the new game took.
        state.points().hp = 0;
        EXPECT_TRUE(game_saves().restore_state_snapshot());
        EXPECT_EQ(state.points().hp, 100);
        EXPECT_EQ(state.game_var("quest"), 0);
        EXPECT_TRUE(state.in_progress());
    });
}

// On the overland the figure plays the heroine: a game saved there comes back with the figure
// as its player, and its boat and dragon.
TEST(SavedGames, OnTheOverlandTheFigureComesBackWithItsVehicles) {
    in_new_game([](game& state, fake_clock&) {
        level_doors doors;
        game_hooks hooks = default_game_hooks();
        hooks.auto_save = [] {};
        game_runner runner(state, hooks, doors);
        state.game_var("overland_player_x") = 5;
        state.game_var("overland_player_y") = 6;
        state.game_var("overland_player_dir") = 6;
        ASSERT_TRUE(runner.change_level("demo/overland", 0));
        game_saves().take_state_snapshot();
        const auto expect_overland = [&] {
            const auto* figure = dynamic_cast<const overland_player*>(state.get_player().get());
            ASSERT_NE(figure, nullptr);
            EXPECT_EQ(figure->cell_column(), 5);
            EXPECT_EQ(figure->cell_row(), 6);
            EXPECT_EQ(figure->direction(), 6);
            EXPECT_EQ(state.current_level_name(), "demo/overland");
            std::size_t boats = 0, dragons = 0;
            for (const entity_ref& e : state.objects()) {
                boats += e->active() && dynamic_cast<const boat*>(e.get());
                dragons += e->active() && dynamic_cast<const dragon*>(e.get());
            }
            EXPECT_EQ(boats, 1u);
            EXPECT_EQ(dragons, 1u);
        };
        state.get_player()->set_x(0);
        EXPECT_TRUE(game_saves().restore_state_snapshot());
        expect_overland();
        state.end_game();
        ASSERT_TRUE(game_saves().load_saved_game("saved game 1"));
        expect_overland();
    });
}

// A dead heroine's game going to another level: the save goes back to the snapshot, and the
// level asked for is still entered.
TEST(SavedGames, DyingOnTheWayToAnotherLevelStillEntersIt) {
    in_new_game([](game& state, fake_clock&) {
        state.points().hp = 0;
        state.enter_level("demo/yard", 1);
        level_doors doors;
        game_runner runner(state, default_game_hooks(), doors);
        runner.update();
        EXPECT_EQ(state.current_level_name(), "demo/yard");
        EXPECT_EQ(state.points().hp, 100);
        EXPECT_TRUE(state.in_progress());
    });
}

TEST(SavedGames, WithoutASnapshotTheDeadGameEndsUnsaved) {
    in_new_game([](game& state, fake_clock&) {
        const std::string before = native_file("saved game 1");
        state.set_state_snapshot("");
        state.points().hp = 0;
        const log_capture log;
        game_saves().auto_save();
        EXPECT_FALSE(state.in_progress());
        EXPECT_EQ(native_file("saved game 1"), before);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"No state snapshot to go back to"});
    });
}

// Damaged files are logged, end the game and stay as they were.
TEST(SavedGames, DamagedFilesAreRefused) {
    in_new_game([](game& state, fake_clock&) {
        state.get_inventory().add(item_index("HEALING_POTION"), 1);
        game_saves().auto_save();
        std::string body;
        ASSERT_TRUE(unwrap_saved_game(native_file("saved game 1"), body));
        // The same length, so that every length in the stream stays right.
        std::string unknown_item = body;
        unknown_item.replace(unknown_item.find("HEALING_POTION"), 14, "HEALING_POTIOX");
        state.set_current_level_name("demo/nowhere");
        game_saves().auto_save();
        const std::string bad_level = native_file("saved game 1");
        const auto stream = [](auto&& write) {
            serializer out("savegame");
            write(out);
            return wrap_saved_game(out.bytes());
        };
        struct damaged {
            const char* name;
            std::string bytes;
            const char* reason;
        };
        const std::vector<damaged> cases = {
            {"truncated", wrap_saved_game(body).substr(0, body.size() / 2),
             "Error reading savegame file"},
            {"bytes past the stream", wrap_saved_game(body) + std::string(64, '\0'),
             "Error reading savegame file"},
            {"cut stream", wrap_saved_game(body.substr(0, body.size() - 20)),
             "deserialization past end of stream"},
            {"huge count", stream([](serializer& out) { out.write_uint(0xfffffff0u); }),
             "deserialization past end of stream"},
            {"null object",
             stream([](serializer& out) { out.write_uint(1).write_object(nullptr); }),
             "deserialized object has incorrect type"},
            {"unknown item", wrap_saved_game(unknown_item), "Illegal item name"},
            {"bad level", bad_level, "nowhere"},
            {"not a stream", wrap_saved_game("harrowmere"), "deserialization past end of stream"},
            {"another stream id", wrap_saved_game(serializer("state_snapshot").bytes()),
             "serialization id mismatch"},
        };
        for (const damaged& c : cases) {
            write_native(native_user_data_dir() / savegame_file_name("broken"), c.bytes);
            const log_capture log;
            EXPECT_FALSE(game_saves().load_saved_game("broken")) << c.name;
            EXPECT_FALSE(state.in_progress()) << c.name;
            ASSERT_EQ(log.lines().size(), 1u) << c.name;
            EXPECT_EQ(log.lines()[0].level, 4) << c.name;
            EXPECT_NE(log.lines()[0].text.find("Cannot load saved game 'broken'"),
                      std::string::npos);
            EXPECT_NE(log.lines()[0].text.find(c.reason), std::string::npos)
                << c.name << ": " << log.lines()[0].text;
            EXPECT_EQ(native_file("broken"), c.bytes) << c.name;
        }
    });
}

// A file far larger than any saved game is refused from its size, before it is read: a sparse
// file, so that the test takes no room either.
TEST(SavedGames, AFileLargerThanAnySavedGameIsRefusedUnread) {
    saved_game_with_demo({}, [](game& state, fake_clock&) {
        const auto path = native_user_data_dir() / savegame_file_name("huge");
        std::ofstream(path, std::ios::binary) << wrap_saved_game("harrowmere");
        std::filesystem::resize_file(path, max_saved_game_bytes + 1);
        const log_capture log;
        EXPECT_FALSE(game_saves().load_saved_game("huge"));
        EXPECT_FALSE(state.in_progress());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(
            log.lines()[0].text.find("Cannot load saved game 'huge': Saved game file too large"),
            std::string::npos)
            << log.lines()[0].text;
        EXPECT_EQ(std::filesystem::file_size(path), max_saved_game_bytes + 1);
    });
}

TEST(SavedGames, ImportAndDeletion) {
    in_new_game([](game& state, fake_clock& clock) {
        const std::string saved = native_file("saved game 1");
        const auto outside = native_user_data_dir() / "drop";
        std::filesystem::create_directory(outside);
        // Not a saved game this build reads, and the running game's own name: nothing happens.
        write_native(outside / "Other.harrowmere_savegame", wrap_saved_game("junk"));
        write_native(outside / "saved_game_1.harrowmere_savegame", saved);
        write_native(outside / "notes.txt", saved);
        for (const char* f :
             {"Other.harrowmere_savegame", "saved_game_1.harrowmere_savegame", "notes.txt"})
            import_saved_game((outside / f).string());
        EXPECT_EQ(list_saved_games(), std::vector<std::string>{"saved game 1"});
        // A good one: its text box closes on Return.
        write_native(outside / "Bob-0s_game.harrowmere_savegame", saved);
        clock.script.clear();
        saved_game_then_return(clock.script, 30);
        import_saved_game((outside / "Bob-0s_game.harrowmere_savegame").string());
        EXPECT_EQ(native_file("Bob's game"), saved);
        state.end_game();
        // Deleted: the second game of the list, confirmed.
        Input::clear_state();
        clock.script.clear();
        std::vector<std::string> names = list_saved_games();
        const auto bob = std::find(names.begin(), names.end(), "Bob's game") - names.begin();
        clock.script.resize(50);
        for (auto i = 0; i < bob; ++i) {
            clock.script.push_back(press(sdl::key_down));
            clock.script.push_back(release(sdl::key_down));
        }
        clock.script.push_back(press(sdl::key_return));
        clock.script.push_back(release(sdl::key_return));
        saved_game_then_return(clock.script, 80);
        ask_delete_saved_game();
        EXPECT_EQ(list_saved_games(), std::vector<std::string>{"saved game 1"});
    });
}

// A saved game's file on the command line is played, "Save and quit" leaves it for the title, and
// the title's "Quit" ends the program normally.
minimap_state saved_game_minimap_after(const std::vector<std::int32_t>& rooms) {
    minimap_state m;
    for (const std::int32_t room : rooms)
        m.set_room("demo", room);
    return m;
}

// The street is room 0 of the demo's minimap and the yard, off its west end, room 4.
TEST(SavedGames, WalkingIntoAnotherRoomRevealsItOnTheMinimapAndLoadingRestoresIt) {
    in_new_game([](game& state, fake_clock& clock) {
        EXPECT_EQ(state.minimap(), saved_game_minimap_after({0}));
        clock.script.clear();
        clock.script.push_back(press(sdl::key_left));
        clock.script.resize(400);
        clock.script.push_back(release(sdl::key_left));
        // The pause menu's "Save and quit".
        clock.script.push_back(press(sdl::key_escape));
        clock.script.push_back(release(sdl::key_escape));
        saved_game_then_return(clock.script, 100);
        run_game();
        EXPECT_EQ(state.current_level_name(), "demo/yard");
        EXPECT_EQ(state.minimap(), saved_game_minimap_after({0, 4}));

        state.minimap().set_room("elsewhere", 2);
        saved_game_play_first(clock);
        ASSERT_TRUE(state.in_progress());
        EXPECT_EQ(state.current_level_name(), "demo/yard");
        EXPECT_EQ(state.minimap(), saved_game_minimap_after({0, 4}));
    });
}

// A new game forgets the minimap of the game before it as soon as it is chosen.
TEST(SavedGames, NewGameEmptiesTheMinimapBeforeAskingForItsName) {
    std::deque<step_events> keys;
    saved_game_then_return(keys, 100);  // "New Game"
    keys.resize(keys.size() + 100);
    keys.push_back(press(sdl::key_escape));
    keys.push_back(release(sdl::key_escape));
    saved_game_with_demo(std::move(keys), [](game& state, fake_clock&) {
        state.minimap() = saved_game_minimap_after({3});
        state.set_game_name("earlier");
        play_game();
        EXPECT_FALSE(state.in_progress());
        EXPECT_TRUE(interaction_stack().empty());
        EXPECT_EQ(state.game_name(), "");
        EXPECT_EQ(state.minimap(), minimap_state());
    });
}

// Streams of version 19 on carry the minimap; older ones leave it empty.
TEST(SavedGames, TheMinimapIsReadFromStreamsThatCarryIt) {
    testing::mount_demo_data();
    game saved;
    saved.set_current_level_name("demo/street");
    saved.minimap() = saved_game_minimap_after({4, 0});
    serializer out("savegame");
    serialize_state(saved, out);
    for (const std::int32_t version : {20, 19, 18, 12}) {
        SCOPED_TRACE(version);
        game loaded;
        loaded.minimap().set_room("elsewhere", 3);
        deserializer in(out.bytes(), "savegame");
        in.version = version;
        deserialize_state(loaded, in, default_game_hooks().find_level);
        EXPECT_EQ(loaded.minimap(), version >= 19 ? saved.minimap() : minimap_state());
    }
}

TEST(SavedGames, AFileOnTheCommandLineIsPlayedThenTheTitleFollows) {
    testing::mount_demo_data();
    const tarvine::testing::temp_dir dir;
    const auto data = dir.path() / "harrowmere";
    std::filesystem::create_directories(data);
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(data);
        sdl_instance sdl;
        register_world_kinds();
        const program_services scripts;
        default_font_name = "VeraSeBd.ttf";
        fake_clock clock;
        clock.advance_per_read = 3;
        clock.script = new_game_keys();
        play_game();
        EXPECT_TRUE(the_game().in_progress());
        fs::flush_all();
    });
    const auto file = data / "saved_game_1.harrowmere_savegame";
    ASSERT_TRUE(std::filesystem::exists(file));
    TARVINE_IN_CHILD_PROCESS({
        fake_clock clock;
        clock.advance_per_read = 3;
        clock.deadline = clock.now + 600'000;
        clock.script = {press(sdl::key_escape), release(sdl::key_escape)};
        // The pause menu's first entry, "Save and quit", then the title's menu and its "Quit".
        saved_game_then_return(clock.script, 100);
        clock.script.resize(clock.script.size() + 100);
        clock.script.push_back(press(sdl::key_return));
        clock.script.resize(clock.script.size() + 40);
        clock.script.push_back(release(sdl::key_return));
        clock.script.push_back(press(sdl::key_up));
        clock.script.push_back(release(sdl::key_up));
        saved_game_then_return(clock.script, 0);
        // The log files go to the configuration directory, the settings and saves to the file's.
        tarvine::testing::argv_array arguments(
            {"harrowmere", "--config-dir=" + dir.str(), file.string()});
        EXPECT_EQ(run_main(arguments.argc(), arguments.argv(), game_main), 0);
        EXPECT_EQ(the_game().game_name(), "saved game 1");
        EXPECT_FALSE(the_game().in_progress());
    });
    const std::string log = tarvine::testing::slurp(data / "log.txt");
    EXPECT_EQ(log.find("Cannot load"), std::string::npos) << log;
    EXPECT_NE(log.find("Returning from main..."), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvine::corvel
