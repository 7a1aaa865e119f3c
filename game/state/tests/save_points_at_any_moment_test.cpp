// Save points that scripts ask for at any moment, played on the real modal loop with the demo's
// data and the game's own saves: while the heroine lies dead one waits for "Try again", as a
// change of level does, one asked for in every tick is made as often as the game can afford it,
// and a room entered is saved once, with her where she came in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/items/inventory.hpp"
#include "game/script/list_object.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/new_game.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/state/tests/demo_game.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/play/world_kinds.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/fs/tests/dir_archive_test_support.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

// Where she is and what she carries, as the log says it.
std::string any_moment_where(game& state) {
    const entity& her = *state.get_player();
    return format_string("%s (%s, %s) carrying %s", state.current_level_name(),
                         fine_to_pixel(her.x()), fine_to_pixel(her.y()),
                         state.get_inventory().summary());
}

// A new game "Wren" in the demo's street, on the real modal loop with the program's services and
// saves, in a child with a per-user directory of its own; monster kinds of the test's own
// (`monsters`: name and handlers) lie over the demo data.
void any_moment_street_game(const std::vector<std::pair<std::string, std::string>>& monsters,
                            const std::function<void(game&, testing::fake_clock&)>& body) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([&](testing::fake_clock& clock) {
        const tarvine::testing::temp_dir data;
        for (const auto& [name, handlers] : monsters)
            testing::write_plain_monster(data.path(), name, handlers);
        fs::global_compound_archive().add_dir_archive_first(data.str());
        register_world_kinds();
        const program_services scripts;
        default_font_name = "VeraSeBd.ttf";
        clock.advance_per_read = 3;
        // A run that would never end fails here, ten minutes of the clock on.
        clock.deadline = clock.now + 600'000;
        game& state = the_game();
        state.enable_auto_save();
        state.set_game_name("Wren");
        reset_for_new_game(state, 1, 0);
        state.points() = {100, 100, 60, 60};
        state.enter_level("demo/street", 0);
        start_new_game(state, game_saves(), default_game_hooks());
        ASSERT_TRUE(state.in_progress());
        Input::clear_state();
        body(state, clock);
    });
}

// The window closed after `idle` more steps of the clock's script.
void any_moment_closed_after(testing::fake_clock& clock, std::size_t idle) {
    clock.script.resize(clock.script.size() + idle);
    sdl::event quit;
    quit.type = sdl::event_type::quit;
    clock.script.push_back({quit});
}

// From step `at` of the clock's script: a key brings the death menu, Return chooses "Try again"
// once the menu has slid in, and the window closes once it has slid out and she has stood a while.
void any_moment_tried_again_at(testing::fake_clock& clock, std::size_t at) {
    clock.script.resize(at);
    clock.script.push_back(testing::press(sdl::key_left));
    clock.script.push_back(testing::release(sdl::key_left));
    clock.script.resize(clock.script.size() + 100);
    clock.script.push_back(testing::press(sdl::key_return));
    clock.script.push_back(testing::release(sdl::key_return));
    any_moment_closed_after(clock, 100);
}

// The saves' listener, let go of however the test ends.
struct any_moment_listening {
    explicit any_moment_listening(std::function<void(save_points::event, const std::string&)> f) {
        game_saves().points().listener = std::move(f);
    }
    ~any_moment_listening() { game_saves().points().listener = {}; }
    any_moment_listening(const any_moment_listening&) = delete;
    any_moment_listening& operator=(const any_moment_listening&) = delete;
};

std::size_t any_moment_count(const std::vector<std::string>& lines, const std::string& part) {
    std::size_t n = 0;
    for (const std::string& line : lines)
        n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// A monster kills her, asks for a save point a second later and gives her 999 potions: she stays
// dead (no save point makes her whole, or she would lie there with no death menu to come), the
// first key brings the death menu, and its "Try again" takes her back to the street's entry with
// what she carried there; the save point is made then, once, and no save ever holds the potions.
TEST(SavePointsAtAnyMoment, ASavePointAskedForWhileSheLiesDeadWaitsForTryAgain) {
    any_moment_street_game(
        {{"slayer",
          "on update:\n"
          "    aux0 = aux0 + 1\n"
          "    if aux0 == 2:\n"
          "        melee_strike(-2000, -2000, 4000, 4000, 10000)\n"
          "    if aux0 == 62:\n"
          "        save_game_state()\n"
          "    if aux0 == 63:\n"
          "        player_receive(\"HEALING_POTION\", 999)\n"}},
        [](game& state, testing::fake_clock& clock) {
            const std::string arrived = any_moment_where(state);
            const std::string arrived_account = game_saves().account();
            state.get_player()->set_pixel_x(560);
            const monster_ref slayer = create_monster(560, 300, "slayer", value());
            state.add_object(slayer.get());
            any_moment_tried_again_at(clock, 100);
            std::vector<std::string> snapshots;
            const any_moment_listening listening([&](save_points::event e, const std::string& at) {
                if (e == save_points::event::snapshot)
                    snapshots.push_back(at);
            });
            const log_capture log;
            EXPECT_THROW(run_game(state), quit_exception);
            fs::flush_all();
            EXPECT_EQ(any_moment_count(log.texts(), "Tried again in level 'demo/street'"), 1u)
                << "the death menu never came: the save point made her whole as she lay dead";
            EXPECT_EQ(snapshots, std::vector<std::string>{arrived_account})
                << "the save point asked for as she lay dead was not made once she was back";
            EXPECT_EQ(state.points().hp, 100);
            ASSERT_TRUE(game_saves().load_saved_game("Wren")) << game_saves().load_error();
            EXPECT_EQ(any_moment_where(state), arrived)
                << "a save holds what she was given as she lay dead";
            state.end_game();
        });
}

// A monster that kills her in its second tick and asks for the den `later` ticks after.
std::string any_moment_slayer_sending_her_on(int later) {
    return "on update:\n"
           "    aux0 = aux0 + 1\n"
           "    if aux0 == 2:\n"
           "        melee_strike(-2000, -2000, 4000, 4000, 10000)\n"
           "    if aux0 == " +
           std::to_string(2 + later) + ":\n        enter_level(\"demo/den\", 0)\n";
}

// A change of level asked for while she lies dead, or in the very tick she dies, waits for "Try
// again", which drops it with the rest of the state she died in: a script's, in the tick its
// monster kills her or later, and her own as she walks off the street's left edge (to the yard)
// in the tick a blow lands. The room entered would have brought her in alive, with the state of
// her last save point, and the death menu would never have come; "Try again" takes her back to
// the street's entry, and a change she had asked for as she lay dead moves her no more.
TEST(SavePointsAtAnyMoment, AChangeOfLevelAskedForAsSheLiesDeadWaitsForTryAgain) {
    const struct {
        const char* way;
        std::string handlers;
        std::int32_t her_x;
        bool walking_left;
    } ways[] = {
        {"a script, in the tick she dies", any_moment_slayer_sending_her_on(0), 560, false},
        {"a script, the tick after", any_moment_slayer_sending_her_on(1), 560, false},
        {"a script, 30 ticks after", any_moment_slayer_sending_her_on(30), 560, false},
        {"a script, 100 ticks after", any_moment_slayer_sending_her_on(100), 560, false},
        // Updated after her (z 18 against her 12), it strikes where she stands once she is past
        // the edge, in the tick she crossed it and asked for the yard.
        {"walking off the street's edge in the tick a blow lands",
         "on update:\n"
         "    if player().x < 0:\n"
         "        melee_strike(-2000, -2000, 4000, 4000, 10000)\n",
         40, true},
    };
    for (const auto& w : ways)
        any_moment_street_game(
            {{"slayer", w.handlers}}, [&](game& state, testing::fake_clock& clock) {
                SCOPED_TRACE(w.way);
                const std::string arrived = any_moment_where(state);
                state.get_player()->set_pixel_x(w.her_x);
                const monster_ref slayer = create_monster(w.her_x, 300, "slayer", value());
                state.add_object(slayer.get());
                if (w.walking_left) {
                    clock.script.push_back(testing::press(sdl::key_left));
                    clock.script.resize(60);
                    clock.script.push_back(testing::release(sdl::key_left));
                }
                // Well after the last script's change of level was asked for.
                any_moment_tried_again_at(clock, 200);
                const log_capture log;
                EXPECT_THROW(run_game(state), quit_exception);
                fs::flush_all();
                ASSERT_EQ(any_moment_count(log.texts(), "The heroine died"), 1u);
                EXPECT_EQ(any_moment_count(log.texts(), "Entering level"), 0u)
                    << "she went on into another room as she lay dead";
                EXPECT_EQ(any_moment_count(log.texts(), "Tried again in level 'demo/street'"), 1u)
                    << "the death menu never came";
                EXPECT_EQ(state.points().hp, 100);
                EXPECT_EQ(any_moment_where(state), arrived);
                ASSERT_TRUE(game_saves().load_saved_game("Wren")) << game_saves().load_error();
                EXPECT_EQ(any_moment_where(state), arrived);
                state.end_game();
            });
}

// She walks from the street into the yard: the game is saved once, of the snapshot the yard's
// save point takes, with her at the yard's entry, and never with her on the edge of the
// street, where a game loaded would walk her on into the yard again.
TEST(SavePointsAtAnyMoment, ARoomEnteredIsSavedOnceWithHerWhereSheCameIn) {
    any_moment_street_game({}, [](game& state, testing::fake_clock& clock) {
        std::vector<std::string> saves;
        game_hooks hooks = default_game_hooks();
        hooks.auto_save = [&] {
            saves.push_back("save " + any_moment_where(state));
            game_saves().auto_save();
        };
        const any_moment_listening listening([&](save_points::event e, const std::string& at) {
            saves.push_back((e == save_points::event::snapshot ? "snapshot " : "file ") + at);
        });
        clock.script.push_back(testing::press(sdl::key_left));
        clock.script.resize(400);
        clock.script.push_back(testing::release(sdl::key_left));
        any_moment_closed_after(clock, 20);
        EXPECT_THROW(run_game(state, hooks), quit_exception);
        EXPECT_EQ(state.current_level_name(), "demo/yard");
        const std::string yard_entry =
            "game 'Wren' in level 'demo/yard'; the heroine at (912, 368) carrying nothing";
        EXPECT_EQ(saves, (std::vector<std::string>{"snapshot " + yard_entry, "file " + yard_entry}))
            << "the room entered was not saved once, with her at its entry";
        state.end_game();
    });
}

// A monster that holds half a megabyte of texts asks for a save point in every tick: each takes
// its snapshot in its tick, but checking and writing such a state's file takes longer than a
// tick, and the files are made as the game can afford them (each of 1 MB makes the next wait 15
// ticks), not in every tick; the last save, as the window closes, holds the whole state.
TEST(SavePointsAtAnyMoment, ASavePointAskedForInEveryTickIsSavedAsTheGameCanAffordIt) {
    any_moment_street_game(
        {{"saver", "on update:\n    save_game_state()\n"}},
        [](game& state, testing::fake_clock& clock) {
            const monster_ref saver = create_monster(300, 300, "saver", value());
            auto* texts = new list_object();
            for (int i = 0; i < 100; ++i)
                texts->elements.push_back(
                    value(std::string(5000, static_cast<char>('a' + i % 26)) + std::to_string(i)));
            saver->set_attribute(qstring("aux0"), value(texts));
            state.add_object(saver.get());
            int snapshots = 0;
            int files = 0;
            const any_moment_listening listening([&](save_points::event e, const std::string&) {
                ++(e == save_points::event::snapshot ? snapshots : files);
            });
            constexpr int ticks = 300;
            any_moment_closed_after(clock, ticks);
            EXPECT_THROW(run_game(state), quit_exception);
            fs::flush_all();
            EXPECT_GE(files, 2);
            EXPECT_LE(files * 10, snapshots)
                << "the save points' files were made in every tick they were asked for";
            state.end_game();
            ASSERT_TRUE(game_saves().load_saved_game("Wren")) << game_saves().load_error();
            std::size_t texts_read = 0;
            for (const entity_ref& e : state.objects())
                if (const auto* m = dynamic_cast<const Monster*>(e.get()))
                    if (const auto* l = dynamic_cast<const list_object*>(m->aux0().object.get()))
                        texts_read = l->elements.size();
            EXPECT_EQ(texts_read, 100u);
            state.end_game();
        });
}

// The writer's first sync of a saved game's file, held until a newer save of the file is queued:
// the file a save point handed to the disk is still being stored when the quit's save comes.
struct any_moment_stored_until_replaced {
    static inline std::shared_ptr<fs::archive> archive;
    static inline std::string name;
    // The syncs of the file begun.
    static inline std::atomic<int> synced{0};

    static int fsync(int fd) {
        const std::string file =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
        if (file == name + ".new" && synced++ == 0) {
            const std::string stored = archive->read_string(name);
            tarvine::testing::poll_until([&] { return archive->read_string(name) != stored; });
        }
        return ::fsync(fd);
    }
};

// The window closes while the file of a save point (asked for by a monster) is being written:
// the quit's own save, of the state as it stands then, takes its place, so that the game is
// written once as it quits: the save point's file never becomes the saved game, whose backup is
// the new game's save before it, and the log tells one save, where she stands at the quit.
TEST(SavePointsAtAnyMoment, AQuitWhileASavePointsFileIsWrittenWritesTheGameOnce) {
    any_moment_street_game(
        {{"saver",
          "on update:\n"
          "    aux0 = aux0 + 1\n"
          "    if aux0 == 30:\n"
          "        save_game_state()\n"}},
        [](game& state, testing::fake_clock& clock) {
            const monster_ref saver = create_monster(300, 300, "saver", value());
            state.add_object(saver.get());
            // The new game's save on disk, and told of.
            fs::flush_all();
            game_saves().trouble();
            const fs::path save = saved_game_path("Wren");
            const std::string new_game_save = save.read();
            const fs::node_ptr& file = save.read_alternatives().front();
            file->resolve();
            any_moment_stored_until_replaced::archive = file->holder_archive();
            any_moment_stored_until_replaced::name = file->inner_name();
            auto calls = fs::dir_archive::default_file_calls();
            calls.fsync = any_moment_stored_until_replaced::fsync;
            const fs::testing::file_calls_override seam(calls);
            std::vector<std::string> files;
            const any_moment_listening listening([&](save_points::event e, const std::string& at) {
                if (e == save_points::event::file)
                    files.push_back(at);
            });
            any_moment_closed_after(clock, 100);
            const log_capture log;
            EXPECT_THROW(run_game(state), quit_exception);
            fs::flush_all();
            ASSERT_EQ(files.size(), 1u) << "the save point's file was not handed to the disk once";
            ASSERT_EQ(any_moment_stored_until_replaced::synced, 2)
                << "the save point's file was not being stored as the window closed";
            EXPECT_EQ(any_moment_count(log.texts(), "Saved game"), 1u);
            EXPECT_EQ(any_moment_count(log.texts(), "Saved " + game_saves().account()), 1u)
                << "the save logged is not of the state she quit in";
            EXPECT_TRUE(tarvine::testing::slurp(native_user_data_dir() /
                                                (savegame_file_name("Wren") + ".bak")) ==
                        new_game_save)
                << "the save point's file became the saved game before the quit's save";
            state.end_game();
        });
}

}  // namespace
}  // namespace tarvine::corvel
