// The demo game on the real modal loop: SDL's dummy drivers, the software display driver drawing
// into a canvas, a clock the test drives and key events pushed into SDL's queue. Pictures of the
// street with its layers, doors and bars and of the game's menus; the doors, exits and debug
// keys that the tick handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level.hpp"
#include "game/sound/sound.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/tests/picture_run.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/entities/speech_bubble.hpp"
#include "game/world/tests/box_entity.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::press;
using testing::release;
using testing::step_events;

// Stands in for the heroine: drawn as her standing picture with its feet on the floor below its
// cell, and running the test's step in each tick.
class figure final : public testing::box_entity {
public:
    using step = std::function<void(figure&)>;

    figure(std::int32_t x, std::int32_t y, step on_update)
        : box_entity(x, y), on_update_(std::move(on_update)) {}

    void update() override {
        ++ticks;
        if (on_update_)
            on_update_(*this);
    }
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override {
        static const appearance picture("quest_ondrel_stand", 1, 0);
        picture.draw_subpixel(x - context.view_x - 32 * 256, y - context.view_y - 16 * 256,
                              context.frame, 0);
    }

    std::int32_t pixel_x() const { return fine_to_pixel(x()); }

    // Updates run so far.

    int ticks = 0;

private:
    step on_update_;
};

// The demo game's state with the figure as its player, entered at door 0 of the level (the
// street's shop door unless another level is given), each figure running `step` in every tick. The
// game is never saved, and the snapshot is never restored.
class demo_game {
public:
    using step = std::function<void(figure&, game&)>;

    explicit demo_game(step each_tick = {}, std::shared_ptr<const Level> level = nullptr)
        : step_(std::move(each_tick)) {
        if (level)
            hooks.find_level = [level](const std::string&) { return level; };
        hooks.make_player = [this](std::int32_t x, std::int32_t y, std::int32_t) -> entity_ref {
            figure* made = new figure(x, y, [this](figure& f) {
                if (step_)
                    step_(f, state);
            });
            arrivals.push_back(state.current_level_name() + " " + std::to_string(x) + "," +
                               std::to_string(y));
            return made;
        };
        hooks.auto_save = [] {};
        hooks.end_of_tick_saves = {};
        hooks.restore_snapshot = [] {};
        hooks.save_and_wait = {};
        hooks.save_trouble = {};
        state.game_var("chapter") = 2;
        state.game_var("difficulty") = 1;
        // Alive: a dead heroine's save point would wait to make her whole.
        state.points() = {100, 100, 60, 60};
        level_doors doors;
        world_runner(state, hooks, doors).change_level(level ? "hall" : "demo/street", 0);
        // After the street's save point, which makes them whole: bars partly spent.
        state.points() = {70, 100, 25, 60};
    }

    figure& player() { return static_cast<figure&>(*state.get_player()); }

    game state;
    testing::script_world scripts{state};
    game_hooks hooks = default_game_hooks();
    // Each player made, as "level x,y".
    std::vector<std::string> arrivals;

private:
    step step_;
};

// Runs the game with the keys, one batch a step, then closes the window once `steps` more have
// passed, and compares the last frame drawn with the picture of that name.
void expect_game_picture(const std::string& name, demo_game& demo, std::vector<step_events> keys,
                         std::size_t steps, testing::fake_clock& clock) {
    clock.script.assign(keys.begin(), keys.end());
    testing::expect_last_frame(
        clock, steps, [&] { run_game(demo.state, demo.hooks); }, name);
}

void wear(game& state, const char* item) {
    inventory& items = state.get_inventory();
    const std::int32_t index = item_index(item);
    items.add(index, 1);
    items.equip(index);
}

TEST(GamePictures, TheStreetWithItsLayersDoorsAndBars) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        wear(demo.state, "FIRE_MAGIC");
        // Long enough for the shop's door to shut behind the figure.
        expect_game_picture("game_street", demo, {}, 40, clock);
        EXPECT_FALSE(demo.state.door_is_open(0));
    });
}

// Back in the street after the forge, the yard, the shop and its storeroom: those drawn dark,
// the street in dark blue, the cellar and the lair not at all.
TEST(GamePictures, TheMinimapShowsTheVisitedRoomsAndTheCurrentOne) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        for (const std::int32_t room : {5, 4, 1, 3, 0})
            demo.state.minimap().set_room("demo", room);
        expect_game_picture("game_minimap", demo, {}, 40, clock);
    });
}

TEST(GamePictures, TheCollarMarksTheSuppressedSpell) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        wear(demo.state, "FIRE_MAGIC");
        wear(demo.state, "COLLAR_SPELL_SUPPRESSION");
        demo.state.game_var("difficulty") = 0;  // the bars show half the numbers
        expect_game_picture("game_collar_easy", demo, {}, 40, clock);
    });
}

TEST(GamePictures, ThePauseMenuNamesChapterAndDifficulty) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        expect_game_picture("game_pause_menu", demo, {press(sdl::key_escape)}, 45, clock);
    });
}

// "Save and quit" on a full disk: the message names the file and the reason over the game, with
// the choices to try again, to quit knowingly or to play on. The window closed over it is a quit
// without saving.
TEST(GamePictures, AFailedSaveToQuitOnIsShown) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        demo.hooks.save_and_wait = [] {
            throw save_error("/home/player/.local/share/Tarvine/harrowmere/Eta.harrowmere_savegame",
                             "No space left on device", false);
        };
        std::vector<step_events> keys{press(sdl::key_escape), release(sdl::key_escape)};
        keys.resize(42);
        keys.push_back(press(sdl::key_return));
        keys.push_back(release(sdl::key_return));
        // Once the message has slid in.
        expect_game_picture("game_save_failed", demo, keys, 60, clock);
        EXPECT_TRUE(demo.state.game_ended());
    });
}

// The saves at room changes fail on a full disk: until one succeeds, a line over the game and the
// pause menu say why.
TEST(GamePictures, AFailedSaveIsShownOverTheGameAndInThePauseMenu) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        demo.hooks.save_trouble = [] {
            return std::string(
                "/home/player/.local/share/Tarvine/harrowmere/Eta.harrowmere_savegame: No space "
                "left on device");
        };
        expect_game_picture("game_save_trouble", demo, {press(sdl::key_escape)}, 45, clock);
    });
}

TEST(GamePictures, TheDeathMenuOpensAtTheFirstAction) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        demo.state.points().hp = 0;
        expect_game_picture("game_death_menu", demo, {press(sdl::key_left)}, 45, clock);
    });
}

TEST(GamePictures, UpAndF11ListTheGameVariables) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo;
        demo.state.game_var("player_speed") = -3;
        expect_game_picture("game_variables", demo,
                            {press(sdl::key_up), press(sdl::key_f11), release(sdl::key_up)}, 45,
                            clock);
    });
}

// Records the doors' sounds with the tick they were played in, and draws the doors as the game
// does, noting the pictures drawn with the game's frame.
class recording_doors final : public door_output {
public:
    explicit recording_doors(const game& state) : state_(state) {}

    void play(const std::string& sound, std::int32_t x, std::int32_t y) override {
        played.push_back(sound + " at " + std::to_string(x) + "," + std::to_string(y) +
                         " in tick " + std::to_string(state_.get_frame() + 1));
    }
    void draw(const appearance& picture, std::int32_t x, std::int32_t y,
              const draw_context& context) override {
        drawn.emplace_back(picture.tile(), context.frame);
        game_door_output().draw(picture, x, y, context);
    }

    std::vector<std::string> played;
    std::vector<std::pair<std::int32_t, std::int32_t>> drawn;  // picture, frame

private:
    const game& state_;
};

TEST(DemoGame, TheDoorComeThroughShutsAfterThirtyTwoTicksWithItsSound) {
    testing::in_picture_run([](testing::fake_clock&) {
        demo_game demo([](figure& f, game& state) {
            if (f.ticks == 40)
                state.end_game();
        });
        recording_doors doors(demo.state);
        GameInteraction running(demo.state, demo.hooks, doors);
        run_interaction(running);
        // The shop's door in cell (8, 11); no other door was opened.
        EXPECT_EQ(doors.played, std::vector<std::string>{"close at 272,368 in tick 32"});
        const auto drawn = [&](std::int32_t picture, bool shut) {
            return std::any_of(doors.drawn.begin(), doors.drawn.end(), [&](const auto& d) {
                return d.first == picture && (d.second >= 32) == shut;
            });
        };
        // Hidden while it stands open, drawn once it has shut; the cellar's door stays shut.
        EXPECT_FALSE(drawn(0, false));
        EXPECT_TRUE(drawn(0, true));
        EXPECT_TRUE(drawn(1, false));
    });
}

// The figure does what the heroine will do: it walks off the street's right edge, which leads to
// the cellar, and steps through the cellar's portal, which leads back to the street's cellar door.
TEST(DemoGame, AnEdgeExitAndAPortalChangeTheRoom) {
    testing::in_picture_run([](testing::fake_clock&) {
        // In each room, on the figure's second tick: the room, its music, and whether the door
        // come through stands open.
        std::vector<std::string> seen;
        demo_game demo([&seen](figure& f, game& state) {
            const Level& level = *state.get_current_level();
            const std::string& room = state.current_level_name();
            if (f.ticks == 2) {
                const sound_ptr music = current_music();
                seen.push_back(room + " " + (music ? music->name() : "-") +
                               (state.door_is_open(0) ? " 0" : "") +
                               (state.door_is_open(1) ? " 1" : ""));
            }
            f.set_pixel_x(f.pixel_x() + 16);
            if (room == "demo/street" && seen.size() == 1 && f.pixel_x() >= 1248) {
                const level_exit& exit = level.exit(level_edge::right);
                state.enter_level(exit.level, exit.entry);
            } else if (room == "demo/cellar" && f.pixel_x() >= 10 * 32 + 16) {
                const level_door& portal = level.doors()[0];
                state.enter_level(portal.target_level, portal.target_entry);
            } else if (seen.size() == 3) {
                state.end_game();
            }
        });
        run_game(demo.state, demo.hooks);
        EXPECT_EQ(demo.arrivals,
                  (std::vector<std::string>{"demo/street 272,368", "demo/cellar 112,368",
                                            "demo/street 784,368"}));
        // The door or entry come through stands open.
        EXPECT_EQ(seen, (std::vector<std::string>{"demo/street rain 0", "demo/cellar tunnels 1",
                                                  "demo/street rain 1"}));
        // Two rat holes on the street, the one in the cellar, and the street's two again: a
        // change of room forgets the cells that spawned.
        EXPECT_EQ(demo.state.variable("demo_rats"), 5);
        EXPECT_EQ(demo.state.variable("demo_street_visits"), 2);
    });
}

// A rat hole near the start of a room 200 cells wide, through the tick's view update: it spawns as
// the figure sets out, and again when the figure comes back from the far end, beyond the keep
// window (that it does not spawn again within the keep window, the activation's tests show).
TEST(DemoGame, ASpawnCellFiresAgainOnlyAfterLeavingTheKeepWindow) {
    testing::in_picture_run([](testing::fake_clock&) {
        const auto hall = testing::room_of(
            "on map_code 0x20:\n    $spawns = $spawns + 1\nroom hall:\n    layer ground primary\n"
            "    door 0 inn 0\n",
            {{"ground", testing::plain_map(200, 15, 32, {{2, 12, 0x10}, {12, 5, 0x20}})}});
        // The spawns counted each time the figure turns, and at the end.
        std::vector<std::int32_t> counts;
        demo_game demo(
            [&counts](figure& f, game& state) {
                const bool outward = counts.empty();
                f.set_pixel_x(f.pixel_x() + (outward ? 32 : -32));
                if (outward ? f.pixel_x() > 6000 : f.pixel_x() < 100) {
                    counts.push_back(state.variable("spawns"));
                    if (counts.size() == 2)
                        state.end_game();
                }
            },
            hall);
        run_game(demo.state, demo.hooks);
        EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2}));
    });
}

TEST(DemoGame, FunctionKeysOpenTheDebugMenusOnlyWithUpHeld) {
    testing::in_picture_run([](testing::fake_clock& clock) {
        demo_game demo([](figure& f, game& state) {
            if (f.ticks == 30)
                state.end_game();
        });
        clock.script = {press(sdl::key_f11),   release(sdl::key_f11), press(sdl::key_f12),
                        release(sdl::key_f12), press(sdl::key_up),    press(sdl::key_f12),
                        release(sdl::key_f12), release(sdl::key_up)};
        // The free-item menu slides in; Z gives one of the first item, Escape closes the menu.
        clock.script.resize(clock.script.size() + 60);
        for (const std::int32_t key : {std::int32_t{'z'}, sdl::key_escape}) {
            clock.script.push_back(press(key));
            clock.script.push_back(release(key));
        }
        run_game(demo.state, demo.hooks);
        EXPECT_EQ(demo.state.get_inventory().count(0), 1);
        // They are the tick's own keys: none of them asked for the help hint.
        EXPECT_EQ(demo.state.hint_time(), 0);
    });
}

// The keys typed in the running game: a digit uses the item of its slot (when there is one),
// F1 opens the help and the game goes on, and any other key shows the help hint for 128 ticks,
// but not while a bubble speaks.
TEST(DemoGame, TypedKeysUseTheirSlotsOpenTheHelpAndShowTheHint) {
    struct typed_case {
        const char* what;
        std::int32_t key;
        bool speaking;
        std::int32_t potions_after;  // of the healing potions, 1 before
        int helps;
        bool hint;
    };
    const typed_case cases[] = {
        {"0: the healing potion", '0', false, 0, 0, false},
        {"9: no mana potion to drink", '9', false, 1, 0, false},
        {"F1: the help", sdl::key_f1, false, 1, 1, false},
        {"7: the hint", '7', false, 1, 0, true},
        {"7 while a bubble speaks", '7', true, 1, 0, false},
        {"0 while a bubble speaks", '0', true, 1, 0, false},
    };
    for (const typed_case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::in_picture_run([&](testing::fake_clock& clock) {
            int ticks_after_help = -1;
            demo_game demo([&](figure& f, game& state) {
                if (ticks_after_help >= 0)
                    ++ticks_after_help;
                if (f.ticks == 30)
                    state.end_game();
            });
            int helps = 0;
            demo.hooks.screens.help = [&](int) {
                ++helps;
                ticks_after_help = 0;
            };
            demo.state.get_inventory().add(item_index("HEALING_POTION"), 1);
            if (c.speaking)
                demo.state.speech_bubbles().push_back(
                    std::make_shared<speech_bubble>(nullptr, 0, 0, std::string(80, 'a'), 0xffffff,
                                                    true, nullptr, 0, std::vector<std::string>{}));
            clock.script = {press(c.key), release(c.key)};
            run_game(demo.state, demo.hooks);
            EXPECT_EQ(demo.state.get_inventory().count(item_index("HEALING_POTION")),
                      c.potions_after);
            EXPECT_EQ(helps, c.helps);
            if (c.helps != 0) {
                EXPECT_GT(ticks_after_help, 20) << "the game did not go on after the help";
            }
            // Shown for 128 ticks from the key's tick: still showing when the game ends.
            if (c.hint) {
                EXPECT_GT(demo.state.hint_time(), 128 - 30);
                EXPECT_LE(demo.state.hint_time(), 128);
            } else {
                EXPECT_EQ(demo.state.hint_time(), 0);
            }
        });
    }
}

// The hint is drawn while its time runs, centred at the foot of the picture, and nothing else
// of the frame changes with it.
TEST(DemoGame, TheHelpHintShowsAtTheFootOfThePictureWhileItsTimeRuns) {
    testing::in_picture_run([](testing::fake_clock&) {
        demo_game demo;
        level_doors doors;
        world_frame drawn(demo.state, doors);
        tarvine::testing::canvas_target target;
        const auto frame = [&] {
            target.use(640, 480);
            drawn.draw(drawn.make_draw_context(256));
            std::vector<std::uint32_t> pixels;
            for (std::int32_t y = 0; y < 480; ++y)
                for (std::int32_t x = 0; x < 640; ++x)
                    pixels.push_back(target.bitmap().pixel({x, y}));
            return pixels;
        };
        const std::vector<std::uint32_t> without = frame();
        demo.state.hint_time() = 5;
        const std::vector<std::uint32_t> with = frame();
        int changed_in_band = 0;
        int changed_elsewhere = 0;
        for (std::int32_t y = 0; y < 480; ++y)
            for (std::int32_t x = 0; x < 640; ++x)
                if (with[static_cast<std::size_t>(y * 640 + x)] !=
                    without[static_cast<std::size_t>(y * 640 + x)])
                    ++(y >= 456 && y < 476 && x >= 220 && x < 420 ? changed_in_band
                                                                  : changed_elsewhere);
        EXPECT_GT(changed_in_band, 100) << "no hint drawn at the foot of the picture";
        EXPECT_EQ(changed_elsewhere, 0);
    });
}

}  // namespace
}  // namespace tarvine::corvel
