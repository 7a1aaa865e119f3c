// Saved games: the names and their files, a new game started through the menus of "Play game"
// with the demo data, and the saved file written, read back, damaged and imported.

#include "game/state/saved_game.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/config/config.hpp"
#include "game/gfx/display.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/minimap/minimap_state.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_function.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/tokenizer.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/game_main.hpp"
#include "game/state/new_game.hpp"
#include "game/state/pause_menus.hpp"
#include "game/state/program_services.hpp"
#include "game/state/save_name_dialog.hpp"
#include "game/state/saved_game_dialogs.hpp"
#include "game/state/saved_game_file.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/title.hpp"
#include "game/ui/font.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/loop_clock.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/window.hpp"
#include "game/world/effects/bubble.hpp"
#include "game/world/effects/particle.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/overland/overland_vehicles.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/run_main.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine::corvel {
namespace {

using testing::at_rest;
using testing::fake_clock;
using testing::press;
using testing::release;
using testing::screen_script;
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
        EXPECT_EQ(pause_menu_title(state.game_var("chapter"), state.game_var("difficulty")),
                  "Chapter I - Normal");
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
        // Saving the same game again writes nothing: the backup would be the save itself.
        const auto backup = native_user_data_dir() / "saved_game_1.harrowmere_savegame.bak";
        game_saves().auto_save();
        EXPECT_EQ(native_file("saved game 1"), file);
        EXPECT_FALSE(std::filesystem::exists(backup));
        // The next save of a changed game keeps the one before as the backup.
        state.variable("quest") = 1;
        game_saves().auto_save();
        EXPECT_NE(native_file("saved game 1"), file);
        ASSERT_TRUE(std::filesystem::exists(backup));
        EXPECT_EQ(tarvine::testing::slurp(backup), file);
    });
}

TEST(SavedGames, LoadingRestoresTheSavedState) {
    in_new_game([](game& state, fake_clock& clock) {
        state.get_player()->set_x(1000);
        state.variable("quest") = 7;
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
        state.variable("quest") = 0;
        state.set_flag(3, false);
        saved_game_play_first(clock);
        ASSERT_TRUE(state.in_progress());
        EXPECT_EQ(state.game_name(), "saved game 1");
        EXPECT_EQ(state.current_level_name(), "demo/street");
        ASSERT_TRUE(state.get_player());
        EXPECT_EQ(state.get_player()->x(), 1000);
        EXPECT_EQ(state.variable("quest"), 7);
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
        EXPECT_EQ(state.variable("quest"), 0);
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
        world_runner runner(state, hooks, doors);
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

// A dead heroine's game on its way to another level stays where she died, dead: the level
// entered would bring her in alive, with no death menu to come. Going back to the snapshot ("Try
// again") drops the change of level with the rest of the state she died in.
TEST(SavedGames, ADeadHeroinesChangeOfLevelWaitsAndGoingBackDropsIt) {
    in_new_game([](game& state, fake_clock&) {
        state.points().hp = 0;
        state.enter_level("demo/yard", 1);
        level_doors doors;
        world_runner runner(state, default_game_hooks(), doors);
        runner.update();
        EXPECT_EQ(state.current_level_name(), "demo/street");
        EXPECT_EQ(state.points().hp, 0);
        EXPECT_TRUE(state.in_progress());
        ASSERT_TRUE(game_saves().restore_state_snapshot());
        runner.update();
        EXPECT_EQ(state.current_level_name(), "demo/street");
        EXPECT_EQ(state.points().hp, 100);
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
        const entity_ref heroine = state.get_player();
        state.set_player({});
        serializer without_heroine("savegame");
        serialize_state(state, without_heroine);
        without_heroine.write_string("");
        state.set_player(heroine);
        const auto saved_now = [&state](const std::string& after) {
            serializer out("savegame");
            serialize_state(state, out);
            out.write_string("").write_bytes(after.data(), static_cast<std::int32_t>(after.size()));
            return wrap_saved_game(out.bytes());
        };
        // The game's own list written by hand: the heroine twice, or not at all.
        const auto listing = [&](const std::vector<const entity*>& objects) {
            serializer out("savegame");
            serialize_state(state, objects, out);
            out.write_string("");
            return wrap_saved_game(out.bytes());
        };
        std::vector<const entity*> twice;
        for (const entity_ref& e : state.objects())
            twice.push_back(e.get());
        std::vector<const entity*> without = twice;
        std::erase(without, heroine.get());
        twice.push_back(heroine.get());
        const std::string bytes_after = saved_now(std::string("\0", 1));
        const std::string current_level = state.current_level_name();
        state.set_current_level_name("demo/nowhere");
        const std::string bad_level = saved_now("");
        state.set_current_level_name(current_level);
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
             "more objects than a level holds (20,000 and the heroine)"},
            // A million air bubbles in eight megabytes would freeze the game.
            {"more objects than a level holds",
             stream([](serializer& out) { out.write_uint(game::object_limit + 2); }),
             "more objects than a level holds (20,000 and the heroine)"},
            {"null object",
             stream([](serializer& out) { out.write_uint(1).write_object(nullptr); }),
             "deserialized object has incorrect type"},
            {"unknown item", wrap_saved_game(unknown_item), "Illegal item name"},
            {"bad level", bad_level, "nowhere"},
            {"not a stream", wrap_saved_game("harrowmere"), "deserialization past end of stream"},
            {"another stream id", wrap_saved_game(serializer("state_snapshot").bytes()),
             "serialization id mismatch"},
            // The game never writes one: there would be no game to go on with.
            {"no heroine", wrap_saved_game(without_heroine.bytes()),
             "No heroine in the saved game"},
            // Never drawn nor moved; moved twice a tick.
            {"the heroine only as the player", listing(without),
             "the heroine is not among the objects"},
            {"the heroine listed twice", listing(twice),
             "the heroine is among the objects more than once"},
            {"bytes inside the prefix after the snapshot", bytes_after,
             "bytes after the end of the saved game"},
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

// A file dropped on the game's window brings the window to the front, where the import's
// questions will show, also a file that turns out to be no saved game.
TEST(SavedGames, ADroppedFileBringsTheWindowToTheFront) {
    saved_game_with_demo({}, [](game&, fake_clock&) {
        glimmora::display shown;
        glimmora::display_settings settings(640, 480);
        display::load_settings(settings);
        display::apply_settings(settings);
        SDL_Window* const window = display::sdl_window();
        ASSERT_NE(window, nullptr);
        const auto dropped = native_user_data_dir() / "notes.txt";
        write_native(dropped, "no saved game");
        import_saved_game(dropped.string());
        EXPECT_EQ(sdl::raise_requests(window), 1)
            << "the drop did not bring the window to the front";
    });
}

// Each key after so many idle steps, for the window or menu it is meant for to slide in.
std::deque<step_events> saved_game_keys(
    std::initializer_list<std::pair<std::size_t, std::int32_t>> presses) {
    std::deque<step_events> keys;
    for (const auto& [idle, key] : presses) {
        keys.resize(keys.size() + idle);
        keys.push_back(press(key));
        keys.push_back(release(key));
    }
    return keys;
}

// Runs `screen` with the keys and a bound of a minute of the clock after them, and names what
// went wrong: a dialog that the keys left open (the clock runs out inside it; an import takes
// that as a failed import) instead of ending the whole run. The keys no step read are left in
// the clock's script.
void saved_game_bounded(fake_clock& clock, const std::string& what, std::deque<step_events> keys,
                        const std::function<void()>& screen) {
    const std::uint64_t deadline = clock.deadline;
    clock.deadline = clock.now + 60'000 + keys.size() * 20;
    clock.script = std::move(keys);
    try {
        screen();
    } catch (const std::runtime_error& e) {
        ADD_FAILURE() << what << ": " << e.what() << ", a dialog was still open after its keys";
    }
    EXPECT_LE(clock.now, clock.deadline) << what << ": a dialog was still open after its keys";
    clock.deadline = deadline;
    EXPECT_TRUE(interaction_stack().empty()) << what;
    Input::clear_state();
}

// A dropped file that is no saved game of this build, or the running game's own, is passed over
// without a question; another is imported; "Delete saved game" removes it again.
TEST(SavedGames, ImportAndDeletion) {
    in_new_game([](game& state, fake_clock& clock) {
        const std::string saved = native_file("saved game 1");
        const auto outside = native_user_data_dir() / "drop";
        std::filesystem::create_directory(outside);
        write_native(outside / "Other.harrowmere_savegame", wrap_saved_game("junk"));
        write_native(outside / "saved_game_1.harrowmere_savegame", saved);
        write_native(outside / "notes.txt", saved);
        // Escape leaves whatever asks, so that a question shows as keys read.
        const std::deque<step_events> escapes =
            saved_game_keys({{100, sdl::key_escape}, {100, sdl::key_escape}});
        for (const char* f :
             {"Other.harrowmere_savegame", "saved_game_1.harrowmere_savegame", "notes.txt"}) {
            saved_game_bounded(clock, std::string("importing ") + f, escapes,
                               [&] { import_saved_game((outside / f).string()); });
            EXPECT_EQ(clock.script.size(), escapes.size())
                << "importing " << f << " asked a question instead of passing the file over";
        }
        EXPECT_EQ(list_saved_games(), std::vector<std::string>{"saved game 1"});
        // A good one: its text box closes on Return.
        write_native(outside / "Bob-0s_game.harrowmere_savegame", saved);
        std::deque<step_events> keys;
        saved_game_then_return(keys, 30);
        saved_game_bounded(clock, "importing Bob-0s_game.harrowmere_savegame", keys, [&] {
            import_saved_game((outside / "Bob-0s_game.harrowmere_savegame").string());
        });
        EXPECT_EQ(native_file("Bob's game"), saved) << "the dropped saved game was not imported";
        state.end_game();
        // Deleted: the second game of the list, confirmed.
        std::vector<std::string> names = list_saved_games();
        const auto bob = std::find(names.begin(), names.end(), "Bob's game") - names.begin();
        keys.clear();
        keys.resize(50);
        for (auto i = 0; i < bob; ++i) {
            keys.push_back(press(sdl::key_down));
            keys.push_back(release(sdl::key_down));
        }
        keys.push_back(press(sdl::key_return));
        keys.push_back(release(sdl::key_return));
        saved_game_then_return(keys, 80);
        saved_game_bounded(clock, "deleting Bob's game", keys, ask_delete_saved_game);
        EXPECT_EQ(list_saved_games(), std::vector<std::string>{"saved game 1"})
            << "the chosen and confirmed game was not deleted";
    });
}

// A dropped game whose name is taken asks whether to replace the old one, rename the new one
// (here emptied, so it takes the first free default name) or leave both; "Cancel" in the
// deletion's question leaves the file.
TEST(SavedGames, ImportOverATakenNameAndDeletionCancelled) {
    in_new_game([](game& state, fake_clock& clock) {
        const std::string saved = native_file("saved game 1");
        state.end_game();
        const auto outside = native_user_data_dir() / "drop";
        std::filesystem::create_directory(outside);
        const auto dropped = outside / "Bob-0s_game.harrowmere_savegame";
        write_native(dropped, saved);
        constexpr std::int32_t backspace = 8;
        std::deque<step_events> rename =
            saved_game_keys({{100, sdl::key_down}, {0, sdl::key_return}});
        rename.resize(rename.size() + 100);
        for (int i = 0; i < 10; ++i)  // "Bob's game" erased
            rename.insert(rename.end(), {press(backspace), release(backspace)});
        const std::deque<step_events> confirm =
            saved_game_keys({{0, sdl::key_return}, {100, sdl::key_return}});
        rename.insert(rename.end(), confirm.begin(), confirm.end());
        const struct {
            const char* what;
            std::deque<step_events> keys;
            std::string bob;
            std::string second;
        } cases[] = {
            {"Replace old game", saved_game_keys({{100, sdl::key_return}, {100, sdl::key_return}}),
             saved, "missing"},
            {"Rename imported game", rename, "old", saved},
            {"Cancel",
             saved_game_keys({{100, sdl::key_down}, {0, sdl::key_down}, {0, sdl::key_return}}),
             "old", "missing"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            write_native(native_user_data_dir() / savegame_file_name("Bob's game"), "old");
            std::filesystem::remove(native_user_data_dir() / savegame_file_name("saved game 2"));
            Input::clear_state();
            clock.script = c.keys;
            import_saved_game(dropped.string());
            EXPECT_TRUE(interaction_stack().empty());
            EXPECT_EQ(native_file("Bob's game"), c.bob);
            EXPECT_EQ(native_file("saved game 2"), c.second);
        }
        Input::clear_state();
        clock.script =
            saved_game_keys({{50, sdl::key_return}, {80, sdl::key_down}, {0, sdl::key_return}});
        const std::vector<std::string> names = list_saved_games();
        ask_delete_saved_game();
        EXPECT_EQ(list_saved_games(), names) << "\"Cancel\" deleted the game";
    });
}

// The question that deletes a saved game, or replaces one by a dropped file, takes its answer
// only from a press made once it is shown: Return typed as the list of games slides away, or as
// the question slides in, deletes or replaces nothing, and Escape long after leaves the
// question. The first entry of each question is the one that cannot be undone.
TEST(SavedGames, APressTypedAheadDeletesOrReplacesNothing) {
    in_new_game([](game& state, fake_clock& clock) {
        const std::string saved = native_file("saved game 1");
        state.end_game();
        const auto dropped = native_user_data_dir() / "drop" / "Bob-0s_game.harrowmere_savegame";
        std::filesystem::create_directory(dropped.parent_path());
        write_native(dropped, saved);
        const auto delete_first = [] { ask_delete_saved_game(); };
        const auto import_bob = [&] { import_saved_game(dropped.string()); };
        const struct {
            const char* what;
            std::function<void()> screen;
            std::deque<step_events> keys;
        } cases[] = {
            // The list stands still by step 40; the question, after its slide, by step 120.
            {"deleting, Return typed as the list slides away", delete_first,
             saved_game_keys(
                 {{50, sdl::key_return}, {5, sdl::key_return}, {150, sdl::key_escape}})},
            {"deleting, Return typed as the question slides in", delete_first,
             saved_game_keys(
                 {{50, sdl::key_return}, {45, sdl::key_return}, {150, sdl::key_escape}})},
            {"replacing, Return typed as the question slides in", import_bob,
             saved_game_keys({{5, sdl::key_return}, {150, sdl::key_escape}})},
        };
        for (const auto& c : cases) {
            write_native(native_user_data_dir() / savegame_file_name("Bob's game"), "old");
            const std::vector<std::string> names = list_saved_games();
            saved_game_bounded(clock, c.what, c.keys, c.screen);
            EXPECT_EQ(list_saved_games(), names) << c.what << ": the answer typed ahead was taken";
            EXPECT_TRUE(native_file("Bob's game") == "old")
                << c.what << ": the answer typed ahead was taken";
        }
    });
}

// The chapter menu of a new game offers the first chapter and those below the furthest one
// reached; one not reached cannot be chosen.
TEST(SavedGames, TheChapterMenuOffersTheChaptersReached) {
    const struct {
        const char* max_chapter;
        std::deque<step_events> chapter_keys;
        bool started;
        std::int32_t chapter;
    } cases[] = {
        {"3", saved_game_keys({{100, sdl::key_down}, {0, sdl::key_down}, {0, sdl::key_return}}),
         true, 2},
        {"2", saved_game_keys({{100, sdl::key_down}, {0, sdl::key_return}}), true, 1},
        // Chapter II greyed: Return does nothing there, and Escape leaves the menu.
        {"1", saved_game_keys({{100, sdl::key_down}, {0, sdl::key_return}, {30, sdl::key_escape}}),
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max_chapter);
        std::deque<step_events> keys;
        for (int menu = 0; menu < 3; ++menu)  // "New Game", the default name, "Normal"
            saved_game_then_return(keys, 100);
        keys.insert(keys.end(), c.chapter_keys.begin(), c.chapter_keys.end());
        saved_game_with_demo(keys, [&](game& state, fake_clock&) {
            set_config_value(get_config_section("general"), "max_chapter", c.max_chapter);
            play_game();
            EXPECT_EQ(state.in_progress(), c.started);
            EXPECT_TRUE(interaction_stack().empty());
            if (c.started) {
                EXPECT_EQ(state.game_var("chapter"), c.chapter);
                EXPECT_EQ(state.game_var("difficulty"), 1);
            }
        });
    }
}

// Files named by hand in a form the game would not write ("-" alone, a final "-"): listed as the
// name they decode to, and loaded and deleted as they are.
TEST(SavedGames, HandNamedFilesAreLoadedAndDeletedAsListed) {
    in_new_game([](game& state, fake_clock&) {
        const std::string saved = native_file("saved game 1");
        state.end_game();
        for (const std::string name : {"Bob-2", "Amy-"}) {
            SCOPED_TRACE(name);
            const std::string file = name + ".harrowmere_savegame";
            const auto path = native_user_data_dir() / file;
            write_native(path, saved);
            const std::vector<std::string> names = list_saved_games();
            ASSERT_NE(std::find(names.begin(), names.end(), name), names.end());
            EXPECT_TRUE(game_saves().load_saved_game(name)) << "the listed game does not load";
            EXPECT_EQ(state.game_name(), name);
            state.end_game();
            EXPECT_TRUE(game_saves().load_saved_game_file(file))
                << "the file named on the command line does not load";
            state.end_game();
            delete_saved_game(name);
            fs::flush_all();
            EXPECT_FALSE(std::filesystem::exists(path)) << "the listed file was not deleted";
        }
        EXPECT_EQ(list_saved_games(), std::vector<std::string>{"saved game 1"});
    });
}

// A game saved again keeps the copy it replaced beside it: deleting the game deletes both, or the
// copy would outlive it, unlisted.
TEST(SavedGames, DeletingASavedGameDeletesItsBackup) {
    in_new_game([](game& state, fake_clock&) {
        const auto file = native_user_data_dir() / "saved_game_1.harrowmere_savegame";
        const auto backup = native_user_data_dir() / "saved_game_1.harrowmere_savegame.bak";
        // The game changes between the saves: an unchanged one writes nothing. Each is on disk
        // before the next, which would otherwise take its place while it waits.
        for (int save = 0; save < 2; ++save) {
            state.variable("quest") = save;
            game_saves().auto_save();
            fs::flush_all();
        }
        ASSERT_TRUE(std::filesystem::exists(file));
        ASSERT_TRUE(std::filesystem::exists(backup));
        state.end_game();
        delete_saved_game("saved game 1");
        fs::flush_all();
        EXPECT_FALSE(std::filesystem::exists(file)) << "the saved game was not deleted";
        EXPECT_FALSE(std::filesystem::exists(backup))
            << "the copy its last save replaced outlived the deleted game";
        EXPECT_TRUE(list_saved_games().empty());
    });
}

// Hands every question to the test's clock, noting in each step of the loop whether typed text
// reaches the game.
class saved_game_text_input_probe final : public loop_clock {
public:
    explicit saved_game_text_input_probe(loop_clock& inner)
        : inner_(inner), previous_(set_loop_clock(this)) {}
    ~saved_game_text_input_probe() override { set_loop_clock(previous_); }
    saved_game_text_input_probe(const saved_game_text_input_probe&) = delete;
    saved_game_text_input_probe& operator=(const saved_game_text_input_probe&) = delete;

    std::uint64_t now_ms() override { return inner_.now_ms(); }
    bool window_active() override {
        seen.insert(sdl::text_input_active(display::sdl_window()));
        return inner_.window_active();
    }
    void pause_audio() override { inner_.pause_audio(); }
    void resume_audio() override { inner_.resume_audio(); }

    std::set<bool> seen;

private:
    loop_clock& inner_;
    loop_clock* previous_;
};

// The name dialog over the per-user directory's saved games: the name it starts from, the games
// there, the keys, and what it answers.
TEST(SaveNameDialog, DefaultNamesTakenNamesAndTypedText) {
    struct dialog_case {
        const char* what;
        std::string start;
        std::vector<std::string> existing;
        std::deque<step_events> keys;
        bool given;
        std::string name;
    };
    const std::vector<dialog_case> cases = {
        {"an empty name, the first default",
         "",
         {},
         saved_game_keys({{100, sdl::key_return}}),
         true,
         "saved game 1"},
        {"an empty name, the first default taken",
         "",
         {"saved game 1"},
         saved_game_keys({{100, sdl::key_return}}),
         true,
         "saved game 2"},
        {"a taken name replaced",
         "Wren",
         {"Wren"},
         saved_game_keys({{100, sdl::key_return}, {100, sdl::key_return}}),
         true,
         "Wren"},
        // "Cancel" goes back to typing, where Escape leaves the dialog.
        {"a taken name kept",
         "Wren",
         {"Wren"},
         saved_game_keys({{100, sdl::key_return},
                          {100, sdl::key_down},
                          {0, sdl::key_return},
                          {100, sdl::key_escape}}),
         false,
         "Wren"},
    };
    for (const dialog_case& c : cases) {
        SCOPED_TRACE(c.what);
        saved_game_with_demo(c.keys, [&](game&, fake_clock& clock) {
            for (const std::string& name : c.existing)
                write_native(native_user_data_dir() / savegame_file_name(name), "saved");
            sdl::stop_text_input(display::sdl_window());
            saved_game_text_input_probe probe(clock);
            std::string name = c.start;
            EXPECT_EQ(ask_save_name(name), c.given);
            EXPECT_EQ(name, c.name);
            EXPECT_TRUE(interaction_stack().empty());
            EXPECT_EQ(probe.seen, std::set<bool>{true})
                << "typed text was off in a step of the dialog";
            EXPECT_FALSE(sdl::text_input_active(display::sdl_window()))
                << "typed text stayed on after the dialog";
        });
    }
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
        EXPECT_EQ(state.minimap().state(), saved_game_minimap_after({0}));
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
        EXPECT_EQ(state.minimap().state(), saved_game_minimap_after({0, 4}));

        state.minimap().set_room("elsewhere", 2);
        saved_game_play_first(clock);
        ASSERT_TRUE(state.in_progress());
        EXPECT_EQ(state.current_level_name(), "demo/yard");
        EXPECT_EQ(state.minimap().state(), saved_game_minimap_after({0, 4}));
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
        state.minimap().replace(saved_game_minimap_after({3}));
        state.set_game_name("earlier");
        play_game();
        EXPECT_FALSE(state.in_progress());
        EXPECT_TRUE(interaction_stack().empty());
        EXPECT_EQ(state.game_name(), "");
        EXPECT_EQ(state.minimap().state(), minimap_state());
    });
}

// Streams of version 19 on carry the minimap; older ones leave it empty.
TEST(SavedGames, TheMinimapIsReadFromStreamsThatCarryIt) {
    testing::mount_demo_data();
    game saved;
    saved.set_current_level_name("demo/street");
    saved.minimap().replace(saved_game_minimap_after({4, 0}));
    serializer out("savegame");
    serialize_state(saved, out);
    for (const std::int32_t version : {20, 19, 18, 12}) {
        SCOPED_TRACE(version);
        game loaded;
        loaded.minimap().set_room("elsewhere", 3);
        deserializer in(out.bytes(), "savegame");
        in.version = version;
        deserialize_state(loaded, in, default_game_hooks().find_level);
        EXPECT_EQ(loaded.minimap().state(),
                  version >= 19 ? saved.minimap().state() : minimap_state());
    }
}

// Writes of saved games fail with a full disk while this many are left. While the disk is held, a
// write waits before it begins, its save on its way to the disk rather than waiting for it.
std::atomic<int> saved_game_full_disk_writes = 0;
std::atomic<bool> saved_game_disk_held = false;
std::atomic<int> saved_game_writes_begun = 0;

ssize_t saved_game_full_disk_write(int fd, const void* data, size_t size) {
    ++saved_game_writes_begun;
    while (saved_game_disk_held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (saved_game_full_disk_writes > 0) {
        --saved_game_full_disk_writes;
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}

// Escape, then the pause menu's "Save and quit"; the message that the save failed, once it has
// slid in, then `then`.
std::deque<step_events> save_and_quit_then(const std::vector<step_events>& then) {
    std::deque<step_events> keys{press(sdl::key_escape), release(sdl::key_escape)};
    saved_game_then_return(keys, 42);
    keys.resize(keys.size() + 100);
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

// The disk is full during play: "Save and quit" shows why the game could not be saved and the
// game goes on until a save succeeds or the player quits knowingly.
TEST(SavedGames, AFailedSaveToQuitOnIsReportedAndTheGameGoesOn) {
    in_new_game([](game& state, fake_clock& clock) {
        fs::dir_archive::set_file_calls({saved_game_full_disk_write, ::fsync, ::close});
        const std::string file =
            (native_user_data_dir() / savegame_file_name("saved game 1")).string();
        sdl::event quit;
        quit.type = sdl::event_type::quit;
        const std::vector<step_events> down{press(sdl::key_down), release(sdl::key_down)};
        struct failed_save_case {
            const char* name;
            int failing_writes;
            std::vector<step_events> choice;  // in the message
            bool ended;
            bool saved;
        };
        // Closed once the message has slid away, and chosen in once the next has slid in.
        std::vector<step_events> back_then_closed = {
            down[0], down[1], down[0], down[1], press(sdl::key_return), release(sdl::key_return)};
        back_then_closed.resize(back_then_closed.size() + 100);
        back_then_closed.push_back({quit});
        back_then_closed.resize(back_then_closed.size() + 100);
        back_then_closed.insert(back_then_closed.end(), {down[0], down[1], press(sdl::key_return),
                                                         release(sdl::key_return)});
        const std::vector<failed_save_case> cases = {
            // The window is closed in the game afterwards; its save fails too, and the player
            // is told so over the game as before, and quits without saving.
            {"back to the game", 1000, back_then_closed, false, false},
            {"quit without saving", 1000, {down[0], down[1], press(sdl::key_return)}, true, false},
            // The save as the menu opened and the first save to quit on fail; the second works.
            {"try again", 2, {press(sdl::key_return)}, true, true},
        };
        for (const failed_save_case& c : cases) {
            // Each from the game as last saved.
            ASSERT_TRUE(game_saves().load_saved_game("saved game 1")) << c.name;
            const std::string before = native_file("saved game 1");
            saved_game_full_disk_writes = c.failing_writes;
            clock.script = save_and_quit_then(c.choice);
            const log_capture log;
            try {
                run_game(state);
            } catch (const quit_exception&) {
            }
            fs::flush_all();
            saved_game_full_disk_writes = 0;
            EXPECT_TRUE(clock.script.empty()) << c.name << ": a message was not shown";
            EXPECT_TRUE(interaction_stack().empty()) << c.name;
            EXPECT_EQ(state.game_ended(), c.ended) << c.name;
            EXPECT_EQ(native_file("saved game 1") != before, c.saved) << c.name;
            EXPECT_FALSE(std::filesystem::exists(file + ".new")) << c.name;
            const std::vector<std::string> lines = log.texts();
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "Cannot save the game to '" + file + "': No space left on device"),
                      lines.end())
                << c.name;
            Input::clear_state();
        }
        fs::dir_archive::set_file_calls(fs::dir_archive::default_file_calls());
    });
}

// Holds once it has been asked `steps` times: so many steps of the loop after the script's
// previous action.
std::function<bool()> steps_on(int steps) {
    return [left = steps]() mutable { return --left <= 0; };
}

// Holds once `depth` screens run and the top one has stood still for ten steps in a row.
std::function<bool()> ten_steps_at_rest(std::size_t depth) {
    return [depth, steps = 0]() mutable {
        steps = at_rest(depth) ? steps + 1 : 0;
        return steps >= 10;
    };
}

// The selected item of the menu on top of the stack, or -1.
int selected_on_top() {
    const auto* window = dynamic_cast<const WindowInteractionImpl*>(interaction_stack().back());
    const auto* box = window ? dynamic_cast<const MenuInteraction*>(&window->content()) : nullptr;
    return box ? box->get_menu().selected() : -1;
}

// A question whose first answer cannot be undone takes no answer before it stands: keys typed a
// tenth and a quarter of a second after it comes up, as a player types on, choose nothing in it;
// ten steps after it has come to stand it is still asking, and a Return then chooses. Each is the
// second screen of the stack. "Replace old game", over the name dialog once a taken name is
// confirmed: Return typed ahead. The box of a failed save, over the game once "Save and quit" is
// chosen on a full disk: Down typed ahead moves to "Quit without saving", and only the Return
// made once the box stands quits, leaving the file as it was.
TEST(SavedGames, WhatIsTypedAsAQuestionComesUpChoosesNothingInIt) {
    in_new_game([](game& state, fake_clock&) {
        fs::dir_archive::set_file_calls({saved_game_full_disk_write, ::fsync, ::close});
        const std::string saved = native_file("saved game 1");
        write_native(native_user_data_dir() / savegame_file_name("Wren"), "old");
        const auto standing = [](std::size_t depth) { return [depth] { return at_rest(depth); }; };
        const struct {
            const char* what;
            std::function<void(screen_script&)> bring_up;
            std::vector<std::int32_t> typed_ahead;
            // Runs the screens; what they ended with.
            std::function<std::string()> run;
            std::vector<std::string> seen;
        } cases[] = {
            {"Replace old game",
             [&](screen_script& script) { script.tap(standing(1), sdl::key_return); },
             {sdl::key_return},
             [] {
                 std::string name = "Wren";
                 return ask_save_name(name) ? "named " + name : std::string("no name");
             },
             {"still asking, item 0 selected", "named Wren"}},
            {"the failed save's box",
             [&](screen_script& script) {
                 script.tap(standing(1), sdl::key_escape);
                 script.tap(standing(2), sdl::key_return);  // "Save and quit"
             },
             {sdl::key_down, sdl::key_return},
             [&] {
                 saved_game_full_disk_writes = 1'000'000;
                 run_game(state);
                 saved_game_full_disk_writes = 0;
                 return std::string(state.game_ended() ? "ended" : "going on") +
                        (native_file("saved game 1") == saved ? ", the file as it was"
                                                              : ", the file written");
             },
             {"still asking, item 1 selected", "ended, the file as it was"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::string> seen;
            screen_script script;
            c.bring_up(script);
            script.then([] { return interaction_stack().size() == 2; }, [] {});
            for (const std::int32_t key : c.typed_ahead)
                script.tap(steps_on(5), key);
            script.then(ten_steps_at_rest(2), [&] {
                seen.push_back("still asking, item " + std::to_string(selected_on_top()) +
                               " selected");
            });
            script.tap(standing(2), sdl::key_return);
            seen.push_back(c.run());
            EXPECT_TRUE(interaction_stack().empty());
            EXPECT_EQ(seen, c.seen) << "a key typed as the question came up chose in it";
            Input::clear_state();
        }
        fs::dir_archive::set_file_calls(fs::dir_archive::default_file_calls());
    });
}

// Runs the text as a script of the game, with no object of its own.
void saved_game_script(const std::string& text) {
    static const symbol_table table(false);
    std::vector<token> tokens;
    tokenize_script(text, tokens, "test");
    const script_function f = compile_function(table, tokens.data(), &tokens.back(), {});
    GenericExecutionContext context(nullptr, value());
    f.run(context, {});
}

// The monster of the state's list that the test made.
const Monster* saved_game_monster(const game& state) {
    for (const entity_ref& e : state.objects())
        if (const auto* m = dynamic_cast<const Monster*>(e.get()))
            return m;
    return nullptr;
}

std::size_t saved_game_count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.find(part) != std::string::npos;
    }));
}

// The disk fills up while a toad holds 100,000 numbers (a save of some 200 KB): the room change's
// save fails; Escape shows the pause menu as the menu slides in, and the window's close (or
// SIGTERM) in it is answered with the box that says why the game could not be saved, where the
// player quits without saving. Nothing waits for the disk in between: each key below is taken
// where it is given, or the run would not end.
TEST(SavedGames, OnAFullDiskThePauseMenuAndAQuitInItAreAnsweredAtOnce) {
    in_new_game([](game& state, fake_clock& clock) {
        fs::dir_archive::set_file_calls({saved_game_full_disk_write, ::fsync, ::close});
        const monster_ref toad = create_monster(100, 300, "toad", value());
        state.add_object(toad.get());
        auto* list = new list_object();
        for (int i = 0; i < 100'000; ++i)
            list->elements.push_back(value(i));
        toad->set_attribute(qstring("aux0"), value(list));
        saved_game_full_disk_writes = 1'000'000;
        const log_capture log;
        game_saves().auto_save();
        fs::flush_all();
        ASSERT_NE(game_saves().trouble(), "");
        sdl::event quit;
        quit.type = sdl::event_type::quit;
        std::deque<step_events> keys{press(sdl::key_escape), release(sdl::key_escape)};
        keys.resize(keys.size() + 42);
        keys.push_back({quit});
        keys.resize(keys.size() + 100);  // the box, once it has slid in
        keys.insert(keys.end(), {press(sdl::key_down), release(sdl::key_down),
                                 press(sdl::key_return), release(sdl::key_return)});
        clock.script = std::move(keys);
        EXPECT_THROW(run_game(state), quit_exception);
        fs::flush_all();
        saved_game_full_disk_writes = 0;
        fs::dir_archive::set_file_calls(fs::dir_archive::default_file_calls());
        EXPECT_TRUE(clock.script.empty()) << "the keys were not all taken where given";
        EXPECT_TRUE(interaction_stack().empty());
        EXPECT_EQ(saved_game_count(log.texts(), "Window shown"), 2u)
            << "the pause menu, then the failed save's box";
        EXPECT_EQ(saved_game_count(log.texts(), "Cannot save the game to"), 1u);
        EXPECT_GE(saved_game_count(log.texts(), "Failed to write "), 3u)
            << "the room change's save, the pause menu's and the quit's";
        Input::clear_state();
    });
}

// Saves the game, which must succeed, ends it and loads the save back: the monster read back,
// or nullptr after a failure.
const Monster* saved_ended_and_loaded(game& state) {
    game_saves().auto_save();
    fs::flush_all();
    EXPECT_EQ(game_saves().trouble(), "") << "the game could not be saved";
    state.end_game();
    if (!game_saves().load_saved_game("saved game 1")) {
        ADD_FAILURE() << game_saves().load_error();
        return nullptr;
    }
    const Monster* monster = saved_game_monster(state);
    EXPECT_NE(monster, nullptr) << "the monster was not read back";
    return monster;
}

// Makes the monster `name` of `data` beside the heroine; its "init" must run to its end.
void made_by_its_init(const tarvine::testing::temp_dir& data, const std::string& name) {
    fs::global_compound_archive().add_dir_archive(data.str());
    const log_capture log;
    saved_game_script("create_monster(player().x + 40, player().y, \"" + name + "\", 0)");
    EXPECT_EQ(log.texts_from(4), std::vector<std::string>{}) << "the init did not run to its end";
}

// A monster's script may set "dir" to any number and "hp" and "frame" below 0, and a script may
// place the heroine far outside every level: the game saves it all so, and loads it as it was.
TEST(SavedGames, WhatScriptsSetIsReadBackAsWritten) {
    in_new_game([](game& state, fake_clock&) {
        saved_game_script(
            "m = create_monster(player().x + 40, player().y, \"toad\", 0)\nm.dir = 2\n"
            "m.hp = -5\nm.frame = -7\nplayer().y = 268435455");
        ASSERT_NE(saved_game_monster(state), nullptr);
        const std::int32_t y = state.get_player()->y();
        const Monster* toad = saved_ended_and_loaded(state);
        ASSERT_NE(toad, nullptr);
        EXPECT_EQ(toad->facing(), 2);
        EXPECT_EQ(toad->hp(), -5);
        EXPECT_EQ(toad->frame(), -7);
        EXPECT_EQ(state.get_player()->y(), y);
    });
}

// A loop of a monster's "init" that runs `body` (lines) `times` times, up to 1000.
std::string init_loop(const std::vector<std::string>& body, std::int32_t times) {
    std::string out =
        "    i = 0\n    for a in ten:\n        for b in ten:\n"
        "            for d in ten:\n                if i < " +
        std::to_string(times) + ":\n";
    for (const std::string& line : body)
        out += "                    " + line + "\n";
    return out + "                i = i + 1\n";
}

// The lists a chain of lists, each holding the next as its last element, has from `v` down.
std::int32_t list_chain_length(const value& v) {
    std::int32_t n = 0;
    for (const auto* l = dynamic_cast<const list_object*>(v.object.get()); l;
         l = l->elements.empty()
                 ? nullptr
                 : dynamic_cast<const list_object*>(l->elements.back().object.get()))
        ++n;
    return n;
}

// What a monster's "init" builds, as a modder's script may: a list nested in a local and held in
// both members, a list the monster holds deepened at its far end, one held in a shallow and a
// deep place, lists holding monsters that hold lists, the monster keeping lists that hold itself
// as get_objects_in gives it.
struct built_shape {
    const char* monster;
    std::string init;
    // The lists of the chain, each holding the next as its last element, from the first
    // monster's aux0 down.
    std::int32_t chain;
};

std::vector<built_shape> built_shapes() {
    const std::vector<std::string> deepen = {"n = []", "cur.append(n)", "cur = n"};
    const std::string toads =
        "    m2 = create_monster(player().x + 60, player().y, \"toad\", 0)\n"
        "    m3 = create_monster(player().x + 80, player().y, \"toad\", 0)\n";
    const auto wrapped = [](std::int32_t wraps) {
        return "    l = []\n" + init_loop({"l = [l]"}, wraps) + "    aux0 = l\n    aux1 = [l]\n";
    };
    return {
        {"within", wrapped(898), 899},
        {"wrapped", wrapped(999), 1000},
        {"held", "    s = []\n    aux0 = s\n    cur = s\n" + init_loop(deepen, 999), 1000},
        {"shared",
         "    s = []\n    aux1 = s\n    aux0 = [[[s]]]\n    cur = s\n" + init_loop(deepen, 999),
         1003},
        // Whichever of the three monsters the game's list has first, its aux0 holds 500 lists
        // and a monster holding 500 more.
        {"through",
         toads + "    l = [self]\n" + init_loop({"l = [l]"}, 499) +
             "    m3.aux0 = l\n    l = [m3]\n" + init_loop({"l = [l]"}, 499) +
             "    m2.aux0 = l\n    aux0 = l\n",
         500},
        {"keeps_itself", init_loop({"aux0 = [self, aux0]"}, 999), 999},
    };
}

// However deep the chain, and in whatever order the statements build it, nothing a script builds
// is refused, and the game saves it and loads it back as it was.
TEST(SavedGames, WhatAMonstersInitBuildsIsKeptSavedAndLoadedAsBuilt) {
    const std::vector<built_shape> shapes = built_shapes();
    const tarvine::testing::temp_dir data;
    std::filesystem::create_directories(data.path() / "monsters");
    for (const auto& c : shapes)
        std::ofstream(data.path() / "monsters" / (std::string(c.monster) + ".txt"))
            << "on init:\n    ten = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n"
            << c.init;
    for (const auto& c : shapes) {
        SCOPED_TRACE(c.monster);
        in_new_game([&](game& state, fake_clock&) {
            made_by_its_init(data, c.monster);
            const Monster* monster = saved_game_monster(state);
            ASSERT_NE(monster, nullptr);
            EXPECT_EQ(list_chain_length(monster->aux0()), c.chain);
            monster = saved_ended_and_loaded(state);
            if (!monster)
                return;
            EXPECT_EQ(list_chain_length(monster->aux0()), c.chain);
        });
    }
}

// The monster that gave off the particle at the far end of a chain of links, each a monster
// keeping in aux0 a list of a particle another monster gave off: the links counted, and the last.
std::pair<std::int32_t, const Monster*> particle_chain_end(const Monster& first) {
    std::int32_t links = 0;
    const Monster* end = &first;
    for (;;) {
        const auto* kept = dynamic_cast<const list_object*>(end->aux0().object.get());
        if (!kept || kept->elements.empty())
            return {links, end};
        const auto* gave_off = dynamic_cast<const particle*>(kept->elements[0].object.get());
        if (!gave_off)
            return {links, end};
        end = dynamic_cast<const Monster*>(gave_off->reference().get());
        ++links;
    }
}

// A chain of 400 monsters, each keeping in a list a particle the next gave off (a particle holds
// the creature that gave it off), three objects a link: kept whole, saved and loaded back whole.
TEST(SavedGames, ChainsThroughParticlesAreKeptSavedAndLoadedWhole) {
    in_new_game([](game& state, fake_clock&) {
        const monster_ref first = create_monster(100, 300, "toad", value());
        state.add_object(first.get());
        monster_ref holder = first;
        constexpr std::int32_t links = 400;
        for (std::int32_t i = 0; i < links; ++i) {
            const monster_ref next = create_monster(100, 300, "toad", value());
            const value gave_off(create_particle("blood", 100, 300, 0, 0, next.get()));
            auto* list = new list_object;
            const value kept(list);
            try {
                list->append({&gave_off, 1});
                holder->set_attribute(qstring("aux0"), kept);
            } catch (const scripting_error& e) {
                FAIL() << "link " << i << " was refused: " << e.what();
            }
            holder = next;
        }
        EXPECT_EQ(particle_chain_end(*first).first, links);
        EXPECT_NO_THROW(holder->set_attribute(qstring("aux0"), value(new list_object)))
            << "the chain's far end took no list more";
        const Monster* monster = saved_ended_and_loaded(state);
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(particle_chain_end(*monster).first, links);
    });
}

// "Save and quit" saves as the pause menu opens and again to quit on, the same state: the copy
// beside the file stays the save before, not a second copy of the same.
TEST(SavedGames, SaveAndQuitKeepsTheSaveBeforeAsTheBackup) {
    in_new_game([](game& state, fake_clock& clock) {
        state.variable("quest") = 1;
        game_saves().auto_save();
        const std::string before = native_file("saved game 1");
        clock.script = save_and_quit_then({});
        run_game(state);
        EXPECT_TRUE(state.game_ended());
        const std::string saved = native_file("saved game 1");
        EXPECT_NE(saved, before);
        const auto backup = native_user_data_dir() / "saved_game_1.harrowmere_savegame.bak";
        EXPECT_EQ(tarvine::testing::slurp(backup), before);
    });
}

// States the reader would refuse, which no play reaches but a state put together past the game's
// own limits can: too large for any saved game (a monster's list of 34 MiB, far more than scripts
// may keep), or under that size and refused as it is read back (one object more than a level
// holds). The game does not write
// such a file: the file and its backup stay as they were, the player is told why until a save
// succeeds, and the log says so once.
TEST(SavedGames, AStateTheReaderWouldRefuseIsNotWritten) {
    struct refused_case {
        const char* name;
        // Makes the state refused, and gives back what undoes it.
        std::function<std::function<void()>(game&)> make;
        std::vector<std::string> reasons;
    };
    const std::vector<refused_case> cases = {
        {"a list of 34 MiB",
         [](game& state) -> std::function<void()> {
             const script_memory::larger_budget past_the_budget(std::size_t{64} << 20);
             const monster_ref toad = create_monster(100, 300, "toad", value());
             state.add_object(toad.get());
             auto* list = new list_object();
             for (int i = 0; i < 34; ++i)
                 list->elements.push_back(
                     value(std::string(1 << 20, static_cast<char>('a' + i % 26))));
             toad->set_attribute(qstring("aux0"), value(list));
             return [toad] { toad->set_attribute(qstring("aux0"), value()); };
         },
         {"savegame: the saved game would take ",
          "bytes, more than the 32 MiB a saved game may take"}},
        {"one object more than a level holds",
         [](game& state) -> std::function<void()> {
             std::vector<entity_ref> bubbles;
             std::vector<entity_ref> objects = state.objects();
             while (objects.size() < game::object_limit + 2) {
                 bubbles.emplace_back(new Bubble(100, 300));
                 objects.push_back(bubbles.back());
             }
             state.restore_objects(std::move(objects));
             return [&state, bubbles] {
                 for (const entity_ref& e : bubbles)
                     e->set_active(false);
                 state.erase_inactive_objects();
             };
         },
         {"savegame: it could not be loaded again: more objects than a level holds (20,000 "
          "and the heroine)"}},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        in_new_game([&](game& state, fake_clock&) {
            state.variable("quest") = 1;
            game_saves().auto_save();
            state.variable("quest") = 2;
            game_saves().auto_save();
            const std::string before = native_file("saved game 1");
            const auto backup = native_user_data_dir() / "saved_game_1.harrowmere_savegame.bak";
            const std::string backup_before = tarvine::testing::slurp(backup);
            EXPECT_EQ(game_saves().trouble(), "");
            const std::function<void()> undo = c.make(state);
            const log_capture log;
            game_saves().auto_save();
            state.variable("quest") = 3;
            game_saves().auto_save();
            // Compared whole, not shown: the refused file may take megabytes.
            EXPECT_TRUE(native_file("saved game 1") == before)
                << "a state the reader refuses replaced the saved game";
            EXPECT_TRUE(tarvine::testing::slurp(backup) == backup_before)
                << "a state the reader refuses replaced the backup";
            const std::string trouble = game_saves().trouble();
            for (const std::string& reason : c.reasons)
                EXPECT_NE(trouble.find(reason), std::string::npos) << trouble;
            EXPECT_EQ(saved_game_count(log.texts(), "Cannot save the game to"), 1u);
            EXPECT_EQ(saved_game_count(log.texts(), "Saved game"), 0u);
            try {
                game_saves().save_and_wait();
                ADD_FAILURE() << "saved";
            } catch (const save_error& e) {
                EXPECT_TRUE(e.refused());
                EXPECT_TRUE(trouble.ends_with(": " + e.reason())) << e.reason() << "; " << trouble;
            }
            EXPECT_TRUE(native_file("saved game 1") == before)
                << "a state the reader refuses was saved to quit on";
            // Undone, the game saves again, and says so once the file is on disk.
            undo();
            game_saves().auto_save();
            fs::flush_all();
            EXPECT_EQ(game_saves().trouble(), "");
            EXPECT_NE(native_file("saved game 1"), before);
            EXPECT_EQ(saved_game_count(log.texts(), "Saved game 'saved game 1'"), 1u);
        });
    }
}

// Monsters whose lists take most of what scripts may keep (three quarters of it, in numbers): the
// game saves them, takes its snapshot and goes back to it. Each reads a second copy of the values
// while the running game holds the first; counted together, they passed the scripts' budget, and
// the game could never be saved again.
TEST(SavedGames, AGameHoldingMostOfTheScriptsBudgetSavesAndGoesBack) {
    in_new_game([](game& state, fake_clock&) {
        std::vector<monster_ref> toads;
        // A quarter of the budget each: values of 16 bytes in a block that doubles.
        constexpr std::size_t numbers = script_memory::budget / 4 / sizeof(value);
        for (int t = 0; t < 3; ++t) {
            toads.push_back(create_monster(100 + 20 * t, 300, "toad", value()));
            state.add_object(toads.back().get());
            auto* list = new list_object();
            for (std::size_t i = 0; i < numbers; ++i)
                list->elements.push_back(value(static_cast<std::int32_t>(i % 7) + t));
            toads.back()->set_attribute(qstring("aux0"), value(list));
        }
        ASSERT_GT(script_memory::held(), script_memory::budget / 2);
        const log_capture log;
        game_saves().save_and_wait();
        EXPECT_EQ(game_saves().trouble(), "");
        EXPECT_GT(native_file("saved game 1").size(), 3 * numbers);
        EXPECT_EQ(saved_game_count(log.texts(), "Saved game 'saved game 1'"), 1u);
        game_saves().take_state_snapshot();
        toads[1]->set_attribute(qstring("aux0"), value());
        ASSERT_TRUE(game_saves().restore_state_snapshot());
        EXPECT_EQ(log.texts_from(4), std::vector<std::string>{});
        std::size_t lists = 0;
        for (const entity_ref& e : state.objects())
            if (const auto* toad = dynamic_cast<const Monster*>(e.get())) {
                const auto* list = dynamic_cast<const list_object*>(toad->aux0().object.get());
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->elements.size(), numbers);
                ++lists;
            }
        EXPECT_EQ(lists, 3u);
        // The monsters the snapshot replaced go with the test's references to them.
        toads.clear();
        EXPECT_LE(script_memory::held(), script_memory::budget);
    });
}

// The disk fills up during play: the saves at room changes fail without stopping the game, each
// leaving the file as it was; the player is told why over the game and in the pause menu until a
// save succeeds, the log says it once, and "Saved game" is logged only for a file on disk.
TEST(SavedGames, AutoSavesThatFailReachThePlayerUntilOneSucceeds) {
    in_new_game([](game& state, fake_clock&) {
        fs::dir_archive::set_file_calls({saved_game_full_disk_write, ::fsync, ::close});
        const std::string before = native_file("saved game 1");
        const std::string file =
            (native_user_data_dir() / savegame_file_name("saved game 1")).string();
        const log_capture log;
        saved_game_full_disk_writes = 1000;
        for (const std::int32_t quest : {1, 2}) {
            state.variable("quest") = quest;
            game_saves().auto_save();
            fs::flush_all();
            EXPECT_EQ(game_saves().trouble(), file + ": No space left on device") << quest;
        }
        EXPECT_EQ(native_file("saved game 1"), before);
        EXPECT_EQ(saved_game_count(log.texts(), "Cannot save the game to '" + file +
                                                    "': No space left on device"),
                  1u);
        EXPECT_EQ(saved_game_count(log.texts(), "Saved game"), 0u);
        EXPECT_EQ(save_trouble_line(game_saves().trouble()),
                  "The last save failed: " + file + ": No space left on device");
        saved_game_full_disk_writes = 0;
        game_saves().auto_save();
        EXPECT_EQ(saved_game_count(log.texts(), "Saved game"), 0u) << "before it is on disk";
        fs::flush_all();
        EXPECT_EQ(game_saves().trouble(), "");
        EXPECT_EQ(saved_game_count(log.texts(), "Saved game 'saved game 1'"), 1u);
        EXPECT_NE(native_file("saved game 1"), before);
        fs::dir_archive::set_file_calls(fs::dir_archive::default_file_calls());
    });
}

// "saved game 1" saved twice: the file holds quest 8, the backup its last save replaced quest 7.
void saved_game_with_backup(game& state) {
    state.variable("quest") = 7;
    game_saves().auto_save();
    // On disk before the next: a save still waiting for the disk would give way to it.
    fs::flush_all();
    state.variable("quest") = 8;
    game_saves().auto_save();
    fs::flush_all();
}

// A damaged saved game chosen in "Play game" says why; when the copy its last save replaced
// opens, the player is offered it and plays on from there.
TEST(SavedGames, ADamagedSavedGameOffersItsBackup) {
    in_new_game([](game& state, fake_clock& clock) {
        saved_game_with_backup(state);
        state.end_game();
        const auto file = native_user_data_dir() / savegame_file_name("saved game 1");
        const std::string good = native_file("saved game 1");
        write_native(file, good.substr(0, good.size() / 2));
        // "Play game": the saved game; the offer, taken.
        clock.script.clear();
        clock.script.resize(100);
        clock.script.push_back(press(sdl::key_down));
        clock.script.push_back(release(sdl::key_down));
        saved_game_then_return(clock.script, 0);
        saved_game_then_return(clock.script, 42);
        play_game();
        EXPECT_TRUE(interaction_stack().empty());
        ASSERT_TRUE(state.in_progress());
        EXPECT_EQ(state.variable("quest"), 7);
        EXPECT_EQ(state.game_name(), "saved game 1");
        // Without a backup that opens, the player is only told why.
        state.end_game();
        write_native(std::filesystem::path(file.string() + ".bak"), "junk");
        clock.script.clear();
        clock.script.resize(100);
        clock.script.push_back(press(sdl::key_down));
        clock.script.push_back(release(sdl::key_down));
        saved_game_then_return(clock.script, 0);
        saved_game_then_return(clock.script, 42);  // closes the message
        play_game();
        EXPECT_TRUE(interaction_stack().empty());
        EXPECT_FALSE(state.in_progress());
        EXPECT_TRUE(clock.script.empty()) << "the message was not shown";
    });
}

// "Load the older copy", then play on: the next save mends the damaged file and leaves the older
// copy as the backup, still there to go back to should the new file fail too; a save that fails
// on a full disk leaves it as well, also with the next one already on its way. The damaged file
// never becomes the backup; a save of the game on disk does, at the save after it, as in any
// game.
TEST(SavedGames, PlayingOnFromTheOlderCopyKeepsItAsTheBackup) {
    in_new_game([](game& state, fake_clock&) {
        fs::dir_archive::set_file_calls({saved_game_full_disk_write, ::fsync, ::close});
        saved_game_with_backup(state);
        const std::string name = "saved game 1";
        const auto file = native_user_data_dir() / savegame_file_name(name);
        const std::filesystem::path backup = file.string() + ".bak";
        const std::string older = tarvine::testing::slurp(backup);
        const std::string damaged = native_file(name).substr(0, 100);
        // The "quest" of the game a file holds; 0 when it cannot be loaded.
        const auto quest_in = [&](const fs::path& saved) {
            state.end_game();
            state.variable("quest") = 0;
            const log_capture quiet;
            return game_saves().load_file(name, saved) ? state.variable("quest") : 0;
        };
        constexpr std::int32_t not_loaded = 0;
        ASSERT_EQ(quest_in(saved_game_path(name) + ".bak"), 7);
        const struct {
            const char* name;
            int failing_writes;
            std::vector<std::int32_t> saves;  // the quest of each save, one after the other
            // Each save known on disk before the next, or else on its way to the disk as the next
            // is made.
            bool waited_for;
            std::int32_t file;
            std::int32_t backup;
        } cases[] = {
            {"saved", 0, {9}, false, 9, 7},
            {"saved twice", 0, {9, 10}, false, 10, 9},
            {"saved twice, waited for", 0, {9, 10}, true, 10, 9},
            {"the save failed", 1, {9}, false, not_loaded, 7},
            {"the first of two failed", 1, {9, 10}, false, 10, 7},
            {"the first of two failed, waited for", 1, {9, 10}, true, 10, 7},
            {"both failed", 2, {9, 10}, false, not_loaded, 7},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            state.end_game();
            write_native(file, damaged);
            write_native(backup, older);
            ASSERT_EQ(quest_in(saved_game_path(name) + ".bak"), 7);
            saved_game_full_disk_writes = c.failing_writes;
            for (std::size_t i = 0; i < c.saves.size(); ++i) {
                state.variable("quest") = c.saves[i];
                const int begun = saved_game_writes_begun;
                const bool on_its_way = !c.waited_for && i + 1 < c.saves.size();
                if (on_its_way)
                    saved_game_disk_held = true;
                game_saves().auto_save();
                if (on_its_way) {
                    const bool began = tarvine::testing::poll_until(
                        [&] { return saved_game_writes_begun > begun; });
                    saved_game_disk_held = began;
                    ASSERT_TRUE(began) << "the save never reached the disk";
                    continue;
                }
                // The save before, held on its way, goes on with this one queued behind it.
                saved_game_disk_held = false;
                if (c.waited_for) {
                    fs::flush_all();
                    game_saves().trouble();
                }
            }
            fs::flush_all();
            game_saves().trouble();
            EXPECT_EQ(quest_in(saved_game_path(name) + ".bak"), c.backup)
                << "the damaged file became the backup, or the older copy was lost";
            if (c.file == not_loaded)
                EXPECT_EQ(tarvine::testing::slurp(file), damaged);
            else
                EXPECT_EQ(quest_in(saved_game_path(name)), c.file);
        }
        saved_game_full_disk_writes = 0;
        fs::dir_archive::set_file_calls(fs::dir_archive::default_file_calls());
    });
}

// A damaged saved game named on the command line offers its backup as "Play game" does: taken,
// the game goes on from it and its next save (the quit's) mends the file; cancelled, or without
// a backup that opens, the intro follows as in a start without a saved game, and the file is
// left as it was.
TEST(SavedGames, ADamagedSavedGameOnTheCommandLineOffersItsBackup) {
    in_new_game([](game& state, fake_clock& clock) {
        saved_game_with_backup(state);
        const std::string file_name = savegame_file_name("saved game 1");
        const auto file = native_user_data_dir() / file_name;
        const std::filesystem::path backup = file.string() + ".bak";
        const std::string good_backup = tarvine::testing::slurp(backup);
        const std::string damaged = native_file("saved game 1").substr(0, 100);
        sdl::event quit;
        quit.type = sdl::event_type::quit;
        const struct {
            const char* name;
            bool backup_opens;
            std::vector<step_events> answer;
            bool offered;
            bool taken;
        } cases[] = {
            {"taken", true, {press(sdl::key_return), release(sdl::key_return)}, true, true},
            {"cancelled",
             true,
             {press(sdl::key_down), release(sdl::key_down), press(sdl::key_return),
              release(sdl::key_return)},
             true,
             false},
            {"no backup that opens", false, {}, false, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            state.end_game();
            state.variable("quest") = 0;
            write_native(file, damaged);
            write_native(backup, c.backup_opens ? good_backup : "junk");
            clock.script.assign(10, {});
            clock.script.insert(clock.script.end(), c.answer.begin(), c.answer.end());
            clock.script.resize(clock.script.size() + 60);
            clock.script.push_back({quit});
            const log_capture log;
            EXPECT_THROW(play_saved_game_file(file_name), quit_exception);
            Input::clear_state();
            EXPECT_TRUE(interaction_stack().empty());
            const std::vector<std::string> lines = log.texts();
            const auto intro = std::find(lines.begin(), lines.end(), "Playing cutscene 'intro'...");
            EXPECT_NE(std::find(lines.begin(), intro,
                                "Cannot load saved game 'saved game 1': Error reading savegame "
                                "file"),
                      intro);
            // The intro's story boxes are windows too.
            EXPECT_EQ(std::find(lines.begin(), intro, "Window shown") != intro, c.offered)
                << "the offer";
            EXPECT_EQ(intro != lines.end(), !c.taken) << "the intro";
            EXPECT_EQ(state.variable("quest"), c.taken ? 7 : 0);
            fs::flush_all();
            if (!c.taken) {
                EXPECT_EQ(tarvine::testing::slurp(file), damaged);
                continue;
            }
            EXPECT_EQ(state.game_name(), "saved game 1");
            EXPECT_EQ(tarvine::testing::slurp(backup), good_backup) << "the older copy was lost";
            state.end_game();
            ASSERT_TRUE(game_saves().load_saved_game("saved game 1")) << "the file was not mended";
            EXPECT_EQ(state.variable("quest"), 7);
        }
    });
}

// The window closed in whatever screen the game shows ends the run as a quit, with no error
// logged, and the game saved where the heroine stands: the level and her place agree, and she is
// there once.
TEST(SavedGames, ClosingTheWindowInAnyScreenSavesWhereTheHeroineStands) {
    in_new_game([](game& state, fake_clock& clock) {
        sdl::event quit;
        quit.type = sdl::event_type::quit;
        struct closing_case {
            const char* name;
            std::function<void()> set_up;
            std::vector<step_events> keys;
            bool moves;  // to another level, at another place
        };
        const std::vector<closing_case> cases = {
            {"in the game", [] {}, {}, false},
            {"in the inventory", [] {}, {press(0x09)}, false},  // Tab
            {"in the pause menu", [] {}, {press(sdl::key_escape)}, false},
            // The shop's entry handler opens its menus before the heroine has been placed.
            {"entering the shop", [&state] { state.enter_level("demo/shop", 0); }, {}, true},
        };
        for (const closing_case& c : cases) {
            const std::int32_t x_before = state.get_player()->x();
            const std::int32_t y_before = state.get_player()->y();
            c.set_up();
            clock.script.assign(c.keys.begin(), c.keys.end());
            clock.script.resize(clock.script.size() + 60);
            clock.script.push_back({quit});
            const log_capture log;
            EXPECT_THROW(run_game(state), quit_exception) << c.name;
            EXPECT_TRUE(interaction_stack().empty()) << c.name;
            for (const auto& line : log.lines())
                EXPECT_LT(line.level, 4) << c.name << ": " << line.text;
            ASSERT_TRUE(state.get_player()) << c.name;
            const std::string level = state.current_level_name();
            const std::int32_t x = state.get_player()->x();
            const std::int32_t y = state.get_player()->y();
            EXPECT_EQ(x != x_before || y != y_before, c.moves) << c.name;
            fs::flush_all();
            state.end_game();
            ASSERT_TRUE(game_saves().load_saved_game("saved game 1")) << c.name;
            EXPECT_EQ(state.current_level_name(), level) << c.name;
            EXPECT_EQ(state.get_player()->x(), x) << c.name;
            EXPECT_EQ(state.get_player()->y(), y) << c.name;
            // The heroine the change of level let go of is not saved beside the new one.
            EXPECT_EQ(std::count_if(state.objects().begin(), state.objects().end(),
                                    [](const entity_ref& e) {
                                        return dynamic_cast<const Player*>(e.get()) != nullptr;
                                    }),
                      1)
                << c.name;
            Input::clear_state();
        }
        EXPECT_EQ(state.current_level_name(), "demo/shop");
    });
}

// Return held from choosing "New Game" repeats into the name dialog: the dialog waits for a
// fresh press, so the name typed afterwards is the game's.
TEST(SavedGames, AReturnHeldFromTheMenuDoesNotConfirmTheName) {
    std::deque<step_events> keys(100);
    keys.push_back(press(sdl::key_return));
    sdl::event repeat = testing::key_event(sdl::key_return, true);
    repeat.repeat = true;
    for (int step = 0; step < 60; ++step)  // 1.2 s of the key's repeats
        keys.push_back({repeat});
    keys.push_back(release(sdl::key_return));
    keys.resize(keys.size() + 10);
    sdl::event typed;
    typed.type = sdl::event_type::text_input;
    typed.text = "Eve";
    keys.push_back({typed});
    keys.push_back(press(sdl::key_return));
    keys.push_back(release(sdl::key_return));
    keys.resize(keys.size() + 100);
    sdl::event quit;
    quit.type = sdl::event_type::quit;
    keys.push_back({quit});
    saved_game_with_demo(keys, [](game& state, fake_clock&) {
        EXPECT_THROW(play_game(), quit_exception);
        EXPECT_EQ(state.game_name(), "Eve");
    });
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
