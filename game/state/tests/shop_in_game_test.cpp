// Items in the running game: the demo area with the heroine, the game's tick on the real modal
// loop, and key events pushed into SDL's queue for the game's own input poll, as soon as what is
// on screen calls for them. The storeroom's gold, the inventory and the shop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/screens/shop_menus.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/sound/sound.hpp"
#include "game/state/game_interaction.hpp"
#include "game/state/saved_game.hpp"
#include "game/ui/font.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/window.hpp"
#include "game/world/effects/inventory_object.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/stage/level_doors.hpp"
#include "game/world/tests/script_world.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::at_rest;
using testing::screen_script;

// Z confirms in the item menus (Return would close them: it is the inventory action too).
constexpr std::int32_t confirm_key = 'z';
constexpr std::int32_t tab_key = sdl::key_tab;  // the inventory action

// The scripts' shops open the item menus over the game's inventory.
class shop_world final : public testing::script_world {
public:
    using script_world::script_world;
    void run_buy_menu(const std::vector<std::string>& items) override {
        corvel::run_buy_menu(state().get_inventory(), items);
    }
    bool run_sell_menu() override { return corvel::run_sell_menu(state().get_inventory()); }
};

// The game's own state, entered at `entry` of the demo room with the heroine, in a child with
// SDL on the dummy drivers; the body sets up its screen script and runs the game.
void in_demo_room(const std::string& room, std::int32_t entry,
                  const std::function<void(game&, game_hooks&)>& body) {
    testing::mount_demo_data();
    testing::run_with_fake_clock([&](testing::fake_clock&) {
        default_font_name = "VeraSeBd.ttf";
        register_world_kinds();
        game& state = the_game();
        shop_world scripts(state);
        game_hooks hooks = default_game_hooks();
        hooks.auto_save = [] {};
        hooks.end_of_tick_saves = {};
        hooks.restore_snapshot = [] {};
        state.get_inventory() = inventory();
        state.points() = {70, 100, 25, 60};
        state.game_var("chapter") = 0;  // the young heroine, whose sprites the demo data has
        state.game_var("difficulty") = 1;
        Input::clear_state();
        level_doors doors;
        ASSERT_TRUE(world_runner(state, hooks, doors).change_level("demo/" + room, entry));
        // The room's save point made them whole (the shop's menus, run as it is entered, show
        // them so); spent again for the screens that show them.
        state.points() = {70, 100, 25, 60};
        body(state, hooks);
        state.end_game();
    });
}

Player& heroine(game& state) {
    return dynamic_cast<Player&>(*state.get_player());
}

// Puts her on cell column `column` of the row she stands on, as if she had walked there.
void place_at_column(game& state, std::int32_t column) {
    Player& her = heroine(state);
    her.set_pixel_x(32 * column + 16);
    her.sync_previous_position();
}

std::vector<const InventoryObject*> items_lying(const game& state) {
    std::vector<const InventoryObject*> found;
    for (const entity_ref& e : state.objects())
        if (const auto* item = dynamic_cast<const InventoryObject*>(e.get()); item && e->active())
            found.push_back(item);
    return found;
}

// Does `act` once the game has run `ticks` more ticks after the script's previous action.
void ticks_later(screen_script& script, game& state, std::int32_t ticks,
                 std::function<void()> act) {
    const auto since = std::make_shared<std::int32_t>(0);
    script.then([] { return true; }, [&state, since] { *since = state.get_frame(); });
    script.then([&state, since, ticks] { return state.get_frame() >= *since + ticks; },
                std::move(act));
}

// Three ticks on (after `before`, if any), she stands at the shop's door and goes in by Up.
void walk_into_the_shop(
    screen_script& script, game& state, std::function<void()> before = [] {}) {
    ticks_later(script, state, 3, [&state, before = std::move(before)] {
        before();
        place_at_column(state, 8);
        sdl::push_event(testing::key_event(sdl::key_up, true));
    });
    script.then([&state] { return heroine(state).pose() == player_pose::door; },
                [] { sdl::push_event(testing::key_event(sdl::key_up, false)); });
}

// The storeroom's pile falls from its shelf and bounces; walking into it gives its 25 coins.
// Its cell's flag stays set, so coming back finds no pile. The sound device is open, so the
// chime is read and decoded from the game's data as she picks the coins up.
TEST(ItemsInTheRunningGame, TheStoreroomsGoldFallsBouncesAndIsPickedUpOnce) {
    in_demo_room("storeroom", 0, [](game& state, game_hooks& hooks) {
        init_sound();
        ASSERT_TRUE(sound_device_open());
        const log_capture log;
        const std::int32_t gold = item_index("GOLD_COIN");
        const std::int32_t cell_flag = (10 + 4096 * 6) * 8;
        // The pile's speed as each step found it, and where its bottom came to rest.
        std::vector<std::int32_t> speeds;
        std::int32_t bottom = 0;
        screen_script script;
        script.each_step = [&] {
            for (const InventoryObject* item : items_lying(state)) {
                speeds.push_back(item->dy());
                bottom = item->bottom();
            }
        };
        // She waits for the pile to settle, then walks into it.
        ticks_later(script, state, 90,
                    [] { sdl::push_event(testing::key_event(sdl::key_right, true)); });
        std::int32_t picked_in_frame = -1;
        script.then([&] { return state.get_inventory().count(gold) != 0; },
                    [&] {
                        picked_in_frame = state.get_frame();
                        sdl::push_event(testing::key_event(sdl::key_right, false));
                        state.enter_level("demo/storeroom", 0);
                    });
        ticks_later(script, state, 30, [&] { state.end_game(); });
        run_game(state, hooks);
        EXPECT_TRUE(script.done());
        ASSERT_FALSE(speeds.empty());
        // It fell faster and faster, turned upwards on the floor, and lay still on it.
        EXPECT_LE(speeds.front(), 1);
        const auto bounce =
            std::find_if(speeds.begin(), speeds.end(), [](std::int32_t dy) { return dy < 0; });
        ASSERT_NE(bounce, speeds.end());
        EXPECT_GT(*std::max_element(speeds.begin(), bounce), 30);
        EXPECT_EQ(speeds.back(), 0);
        EXPECT_EQ(bottom, 13 * 32);
        EXPECT_GE(picked_in_frame, 90);
        EXPECT_EQ(state.get_inventory().count(gold), 25);
        EXPECT_EQ(state.current_level_name(), "demo/storeroom");
        EXPECT_TRUE(state.test_flag(cell_flag));
        EXPECT_TRUE(items_lying(state).empty());
        for (const auto& line : log.lines())
            EXPECT_LT(line.level, 4) << line.text;
        close_sound_device();
    });
}

// The grid shows the worn marks, the counts and the selected potion's description; confirming
// the potion drinks it, which closes the menu and shows its words over the game.
TEST(ItemsInTheRunningGame, TheInventoryShowsMarksCountsAndDrinksAPotion) {
    in_demo_room("street", 0, [](game& state, game_hooks& hooks) {
        inventory& carried = state.get_inventory();
        for (const auto& [name, n] : {std::pair{"HEALING_POTION", 3},
                                      {"MANA_POTION", 12},
                                      {"RING_ICE", 1},
                                      {"RING_FIRE", 1},
                                      {"MEDALLION_WATER_BREATHING", 1},
                                      {"OLD_KEY", 1}})
            carried.add(item_index(name), n);
        for (const char* worn : {"RING_ICE", "RING_FIRE", "MEDALLION_WATER_BREATHING"})
            carried.equip(item_index(worn));
        screen_script script;
        ticks_later(script, state, 40, [] {});  // the door she came by has shut
        script.tap([] { return at_rest(1); }, tab_key);
        script.picture([] { return at_rest(2); }, "inventory_grid");
        script.tap([] { return at_rest(2); }, confirm_key);
        script.then([] { return at_rest(1); }, [&] { state.end_game(); });
        run_game(state, hooks);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(carried.count(item_index("HEALING_POTION")), 2);
        EXPECT_EQ(state.overlay_text(), "You feel better.");
        EXPECT_EQ(state.variable("potions_drunk"), 1);
    });
}

// The locked cellar door turns her away; in the shop she sells a potion for half its price and
// buys the key with the money, and the door then opens.
TEST(ItemsInTheRunningGame, TheShopSellsTheKeyThatOpensTheCellar) {
    in_demo_room("street", 0, [](game& state, game_hooks& hooks) {
        inventory& carried = state.get_inventory();
        const std::int32_t gold = item_index("GOLD_COIN");
        const std::int32_t key = item_index("OLD_KEY");
        carried.add(gold, 30);
        carried.add(item_index("HEALING_POTION"), 3);
        std::vector<std::string> seen;
        const auto door_try = [&](const char* what) {
            seen.push_back(std::string(what) + ": open " + std::to_string(state.door_is_open(1)) +
                           ", pose " + std::to_string(static_cast<int>(heroine(state).pose())));
        };
        const auto funds = [&](const char* what) {
            seen.push_back(std::string(what) + ": " + std::to_string(carried.count(gold)) +
                           " coins, " + std::to_string(carried.count(key)) + " keys");
        };
        screen_script script;
        // Up at the cellar door, in cell column 24, noting what came of it.
        const auto try_cellar_door = [&](const char* what) {
            ticks_later(script, state, 5, [&] {
                place_at_column(state, 24);
                sdl::push_event(testing::key_event(sdl::key_up, true));
            });
            ticks_later(script, state, 3, [&, what] {
                door_try(what);
                sdl::push_event(testing::key_event(sdl::key_up, false));
            });
        };
        try_cellar_door("without the key");
        // Through the shop's door; entering the shop opens the sell menu.
        walk_into_the_shop(script, state);
        script.tap([] { return at_rest(2); }, confirm_key);
        script.picture([] { return at_rest(2); }, "shop_sell_menu");
        script.then([] { return true; }, [&] { funds("sold"); });
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        // Then the buy menu: the key is the fifth item.
        for (int i = 0; i < 4; ++i)
            script.tap([] { return at_rest(2); }, sdl::key_right);
        script.tap([] { return at_rest(2); }, confirm_key);
        script.tap([] { return at_rest(2); }, confirm_key);  // no money left: nothing happens
        script.picture([] { return at_rest(2); }, "shop_buy_menu");
        script.then([] { return true; }, [&] { funds("bought"); });
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        // Back out to the street, and to the cellar door.
        script.then([&] { return at_rest(1) && state.current_level_name() == "demo/shop"; },
                    [] { sdl::push_event(testing::key_event(sdl::key_up, true)); });
        script.then([&] { return state.current_level_name() == "demo/street"; },
                    [] { sdl::push_event(testing::key_event(sdl::key_up, false)); });
        try_cellar_door("with the key");
        script.then([] { return true; }, [&] { state.end_game(); });
        run_game(state, hooks);
        EXPECT_TRUE(script.done());
        const int stand = static_cast<int>(player_pose::stand);
        const int through = static_cast<int>(player_pose::door);
        EXPECT_EQ(seen, (std::vector<std::string>{
                            "without the key: open 0, pose " + std::to_string(stand),
                            "sold: 40 coins, 0 keys",
                            "bought: 0 coins, 1 keys",
                            "with the key: open 1, pose " + std::to_string(through),
                        }));
    });
}

// The top screen is a pull-down on its way out: it takes no more input.
bool sliding_out() {
    const auto* pulldown = dynamic_cast<const PulldownInteractionImpl*>(interaction_stack().back());
    return pulldown && pulldown->current_phase() == PulldownInteractionImpl::phase::sliding_out;
}

struct menu_case {
    const char* name;
    bool in_shop;  // the shop's buy menu, else the inventory in the street
    std::int32_t closing_key;
    bool up_while_sliding;
    const char* beyond;
};

void PrintTo(const menu_case& c, std::ostream* os) {
    *os << c.name;
}

class UpAsAnItemMenuCloses : public ::testing::TestWithParam<menu_case> {};

// Up pressed as an item menu closes, while it slides away, and held: once the game runs again
// she stands at a door with up held down, and goes through it, as she does when up is pressed
// after the menu has gone. A press the closing menu cannot use is the game's.
TEST_P(UpAsAnItemMenuCloses, TakesHerThroughTheDoor) {
    const menu_case& c = GetParam();
    in_demo_room("street", 0, [&](game& state, game_hooks& hooks) {
        std::string reached = "nowhere: the door did not take her";
        screen_script script;
        if (c.in_shop) {
            walk_into_the_shop(script, state);
        } else {
            ticks_later(script, state, 40, [&] { place_at_column(state, 8); });
            script.tap([] { return at_rest(1); }, tab_key);
        }
        script.tap([] { return at_rest(2); }, c.closing_key);
        if (c.up_while_sliding)
            script.then(sliding_out,
                        [] { sdl::push_event(testing::key_event(sdl::key_up, true)); });
        else
            script.then([] { return at_rest(1); },
                        [] { sdl::push_event(testing::key_event(sdl::key_up, true)); });
        // Held for two seconds of the game at most.
        const auto since = std::make_shared<std::int32_t>(0);
        script.then([] { return at_rest(1); }, [&] { *since = state.get_frame(); });
        script.then(
            [&] {
                return state.current_level_name() == c.beyond || state.get_frame() >= *since + 100;
            },
            [&] {
                if (state.current_level_name() == c.beyond)
                    reached = c.beyond;
                sdl::push_event(testing::key_event(sdl::key_up, false));
            });
        // Entering the shop opens its buy menu.
        if (!c.in_shop) {
            script.then([&] { return at_rest(2) || state.current_level_name() != c.beyond; },
                        [] {
                            if (at_rest(2))
                                sdl::push_event(testing::key_event(sdl::key_escape, true));
                        });
            script.then([] { return true; },
                        [] { sdl::push_event(testing::key_event(sdl::key_escape, false)); });
        }
        script.then([] { return at_rest(1); }, [&] { state.end_game(); });
        run_game(state, hooks);
        EXPECT_EQ(reached, c.beyond)
            << "up held at the door as the menu closed did not take her through it";
    });
}

INSTANTIATE_TEST_SUITE_P(
    ItemsInTheRunningGame, UpAsAnItemMenuCloses,
    ::testing::Values(
        menu_case{"BuyMenuEscapeUpAsItSlidesAway", true, sdl::key_escape, true, "demo/street"},
        menu_case{"BuyMenuReturnUpAsItSlidesAway", true, sdl::key_return, true, "demo/street"},
        menu_case{"BuyMenuXUpAsItSlidesAway", true, 'x', true, "demo/street"},
        menu_case{"BuyMenuEscapeUpOnceItHasGone", true, sdl::key_escape, false, "demo/street"},
        menu_case{"InventoryEscapeUpAsItSlidesAway", false, sdl::key_escape, true, "demo/shop"},
        menu_case{"InventoryTabUpAsItSlidesAway", false, tab_key, true, "demo/shop"}),
    [](const ::testing::TestParamInfo<menu_case>& info) { return info.param.name; });

// The top screen is a pull-down on its way in.
bool sliding_in() {
    const auto* pulldown = dynamic_cast<const PulldownInteractionImpl*>(interaction_stack().back());
    return pulldown && pulldown->current_phase() == PulldownInteractionImpl::phase::sliding_in;
}

// A Z typed before the buy menu is shown buys nothing. She comes into the shop with two healing
// potions and 10 coins: Z sells one, Z the last, and the sell menu stays open; Escape closes it,
// and Z is tapped as it slides away, or as the buy menu slides in after it. Ten steps after the
// buy menu stands still she has bought nothing; a Z then buys its first item, a healing potion.
TEST(ItemsInTheRunningGame, AZTypedBeforeTheBuyMenuIsShownBuysNothing) {
    const struct {
        const char* name;
        bool (*when)();
    } cases[] = {{"as the sell menu slides away", sliding_out},
                 {"as the buy menu slides in", sliding_in}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        in_demo_room("street", 0, [&](game& state, game_hooks& hooks) {
            inventory& carried = state.get_inventory();
            const std::int32_t gold = item_index("GOLD_COIN");
            const std::int32_t potion = item_index("HEALING_POTION");
            carried.add(gold, 10);
            carried.add(potion, 2);
            std::vector<std::string> seen;
            const auto note = [&](const char* what) {
                seen.push_back(std::string(what) + ": " + std::to_string(carried.count(gold)) +
                               " coins, " + std::to_string(carried.count(potion)) +
                               " potions, a menu open " + std::to_string(at_rest(2)));
            };
            // A menu over the game has stood still for ten steps.
            int steps_at_rest = 0;
            const auto ten_steps_at_rest = [&] {
                steps_at_rest = at_rest(2) ? steps_at_rest + 1 : 0;
                if (steps_at_rest < 10)
                    return false;
                steps_at_rest = 0;
                return true;
            };
            screen_script script;
            walk_into_the_shop(script, state);
            script.tap([] { return at_rest(2); }, confirm_key);
            script.tap([] { return at_rest(2); }, confirm_key);
            script.then(ten_steps_at_rest, [&] { note("after the last sale"); });
            script.tap([] { return at_rest(2); }, sdl::key_escape);
            script.tap(c.when, confirm_key);
            script.then([] { return sliding_in(); }, [] {});
            script.then(ten_steps_at_rest, [&] { note("the buy menu shown"); });
            script.tap([] { return at_rest(2); }, confirm_key);
            script.then(ten_steps_at_rest, [&] { note("a Z once it is shown"); });
            script.tap([] { return at_rest(2); }, sdl::key_escape);
            script.then([] { return at_rest(1); }, [&] { state.end_game(); });
            run_game(state, hooks);
            EXPECT_TRUE(script.done());
            EXPECT_EQ(seen, (std::vector<std::string>{
                                "after the last sale: 30 coins, 0 potions, a menu open 1",
                                "the buy menu shown: 30 coins, 0 potions, a menu open 1",
                                "a Z once it is shown: 10 coins, 1 potions, a menu open 1",
                            }))
                << "a Z typed before the buy menu was shown bought in it";
        });
    }
}

// Writes of files wait while the disk holds them, then fail with a full disk while it is full.
std::atomic<bool> disk_holds = false;
std::atomic<bool> disk_full = false;

ssize_t full_disk_write(int fd, const void* data, size_t size) {
    while (disk_holds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (disk_full)
        return errno = ENOSPC, -1;
    return ::write(fd, data, size);
}

// The line over the running game on a failed save, as it shows now.
std::string save_trouble_shown() {
    for (const Interaction* shown : interaction_stack())
        if (const auto* running = dynamic_cast<const GameInteraction*>(shown))
            return running->save_trouble_shown();
    return "no game running";
}

// The game is saved on a slow, full disk as she goes through the shop's door, and the shop's sell
// menu opens as she comes in, before the disk has refused that save: the line that says the save
// failed shows over the menu once it has, not only after the menus close (the shop's own save,
// made as she stands in it with what she traded, follows them).
TEST(ItemsInTheRunningGame, AFailedSaveOnEnteringTheShopShowsOverItsMenu) {
    in_demo_room("street", 0, [](game& state, game_hooks& hooks) {
        state.set_game_name("Eta");
        state.get_inventory().add(item_index("HEALING_POTION"), 3);
        // Each room entered saved as it is.
        hooks.end_of_tick_saves = [](const save_request& asked) {
            if (asked.save)
                game_saves().auto_save();
        };
        // The per-user directory named as a player's is, for the picture.
        hooks.save_trouble = [] {
            std::string trouble = game_saves().trouble();
            const std::string dir = native_user_data_dir().string();
            if (trouble.starts_with(dir))
                trouble.replace(0, dir.size(), "/home/player/.local/share/Tarvine/harrowmere");
            return trouble;
        };
        disk_full = true;
        disk_holds = true;
        fs::dir_archive::set_file_calls({full_disk_write, ::fsync, ::close});
        std::string shown_over_menu = "the sell menu never opened";
        screen_script script;
        // The street's save, which the disk still holds as she goes on.
        walk_into_the_shop(script, state, [] { game_saves().auto_save(); });
        // The sell menu stands open when the disk refuses the save, and until it has.
        script.then([] { return at_rest(2); }, [] { disk_holds = false; });
        script.then([] { return at_rest(2) && !game_saves().trouble().empty(); }, [] {});
        script.then([] { return true; }, [&] { shown_over_menu = save_trouble_shown(); });
        script.picture([] { return true; }, "shop_save_trouble");
        script.tap([] { return at_rest(2); }, sdl::key_escape);  // then the buy menu
        script.tap([] { return at_rest(2); }, sdl::key_escape);
        script.then([&] { return at_rest(1) && state.current_level_name() == "demo/shop"; },
                    [&] { state.end_game(); });
        run_game(state, hooks);
        disk_holds = false;
        fs::flush_all();
        fs::dir_archive::set_file_calls(fs::dir_archive::default_file_calls());
        disk_full = false;
        EXPECT_TRUE(script.done());
        EXPECT_EQ(shown_over_menu,
                  "The last save failed: "
                  "/home/player/.local/share/Tarvine/harrowmere/Eta.harrowmere_savegame: No "
                  "space left on device")
            << "the failed save was not shown over the shop's menu";
    });
}

// On a disk that stays full every save fails for the same reason: each failure shows the line
// over the game anew, not only the first. She goes from the street into the cellar, waits until
// the line has gone, and goes back up.
TEST(ItemsInTheRunningGame, EachSaveThatFailsOnAFullDiskIsShown) {
    in_demo_room("street", 0, [](game& state, game_hooks& hooks) {
        state.set_game_name("Eta");
        // Each room entered saved as it is.
        hooks.end_of_tick_saves = [](const save_request& asked) {
            if (asked.save)
                game_saves().auto_save();
        };
        disk_full = true;
        fs::dir_archive::set_file_calls({full_disk_write, ::fsync, ::close});
        std::vector<std::string> shown;
        std::uint32_t failures = game_saves().failures();
        const auto failed_again = [&] { return game_saves().failures() > failures; };
        const auto note = [&] {
            failures = game_saves().failures();
            shown.push_back(save_trouble_shown());
        };
        screen_script script;
        ticks_later(script, state, 3, [&] { state.enter_level("demo/cellar", 1); });
        script.then(failed_again, note);
        script.then([] { return at_rest(1) && save_trouble_shown().empty(); },
                    [&] { state.enter_level("demo/street", 2); });
        script.then(failed_again, note);
        script.then([] { return true; }, [&] { state.end_game(); });
        run_game(state, hooks);
        fs::dir_archive::set_file_calls(fs::dir_archive::default_file_calls());
        disk_full = false;
        EXPECT_TRUE(script.done());
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[0], "");
        EXPECT_EQ(shown[1], shown[0]) << "the second save that failed was not shown";
    });
}

}  // namespace
}  // namespace tarvine::corvel
