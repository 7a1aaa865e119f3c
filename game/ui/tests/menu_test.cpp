/*
 * Checks a menu's answers to keys, its measurements and its drawing. The key test sends SDL events
 * through the same input poll the game uses, then updates the menu once per poll, so a key's held
 * time is counted in steps and not in milliseconds. Each test body runs in a forked child, where
 * changes to captured variables stay, so the expectations are made inside the body too. Rows share
 * the input state and the event queue, and each row therefore starts cleared and ends with its
 * keys released.
 */
#include "game/ui/menu.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/input/input.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::key_event;
using testing::run_with_fake_clock;

using menu_step = std::vector<sdl::event>;

// The keys go down within one poll, so the menu sees them together in a single update.
menu_step menu_press(std::initializer_list<std::int32_t> keys) {
    menu_step events;
    for (std::int32_t k : keys)
        events.push_back(key_event(k, true));
    return events;
}

// Steps of nothing new after the first: the keys stay held.
std::vector<menu_step> held_for(std::int32_t key, int steps) {
    // Needs at least one step, because the press is written into the first.
    std::vector<menu_step> s(steps);
    s[0] = menu_press({key});
    return s;
}

TEST(Menu, KeyPressesThroughTheInputPoll) {
    int selections = 0;
    const auto three = [] { return menu({"One", "Two", "Three"}, 0); };
    // The action refers to the test's own counter, which outlives the menus made here.
    const auto with_action = [&] {
        menu m;
        m.add_action_item("Act", [&] { ++selections; });
        m.add_text_item("Leave");
        return m;
    };
    // Selecting works on a disabled item; only choosing it is refused, so its row expects the
    // selection to stay at 1 and the result to be 0.
    const auto with_disabled = [] {
        menu m;
        m.add_text_item("On");
        m.add_text_item("Off", false);
        m.select(1);
        return m;
    };
    // The results hold what update() returned after each step: 0 while the menu stays open, 1 for
    // the confirmed first item, -1 when it is left. The last two fields are read once, after the
    // final step.
    struct row {
        const char* name;
        std::function<menu()> make;
        std::vector<menu_step> steps;
        std::vector<int> results;
        int selected;
        int selections;
    };
    // Held keys repeat after a delay: the press moves from 0 to 1 in step 1, steps 2 to 16 move
    // nothing, and step 17 moves to 2. With Return and Escape in one step the action still runs,
    // though the menu answers -1.
    const row rows[] = {
        {"up from the first wraps to the last", three, {menu_press({sdl::key_up})}, {0}, 2, 0},
        {"down moves once per press", three, {menu_press({sdl::key_down})}, {0}, 1, 0},
        {"held down: first move at once", three, held_for(sdl::key_down, 16),
         std::vector<int>(16, 0), 1, 0},
        {"held down: the next after 16 steps", three, held_for(sdl::key_down, 17),
         std::vector<int>(17, 0), 2, 0},
        {"up and down together stay", three, {menu_press({sdl::key_up, sdl::key_down})}, {0}, 0, 0},
        {"confirm chooses", three, {menu_press({sdl::key_return})}, {1}, 0, 0},
        {"cancel", three, {menu_press({sdl::key_escape})}, {-1}, 0, 0},
        {"a disabled item is not chosen",
         with_disabled,
         {menu_press({sdl::key_return})},
         {0},
         1,
         0},
        {"an action item runs and stays open",
         with_action,
         {menu_press({sdl::key_return})},
         {0},
         0,
         1},
        {"an action item and cancel in one step",
         with_action,
         {menu_press({sdl::key_return, sdl::key_escape})},
         {-1},
         0,
         1},
        {"a menu without items can only be left", [] { return menu(); }, {{}}, {-1}, 0, 0},
    };
    run_with_fake_clock([&](fake_clock&) {
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            selections = 0;
            Input::clear_state();
            menu m = r.make();
            std::vector<int> results;
            for (const menu_step& s : r.steps) {
                for (const sdl::event& e : s)
                    sdl::push_event(e);
                // Pushed events change the key state only here, so the poll has to come before the
                // update that is to see them.
                poll_input(nullptr, false);
                results.push_back(m.update());
            }
            EXPECT_EQ(results, r.results);
            EXPECT_EQ(m.selected(), r.selected);
            EXPECT_EQ(selections, r.selections);
            // Release every key for the next row.
            for (std::int32_t k : {sdl::key_up, sdl::key_down, sdl::key_return, sdl::key_escape})
                sdl::push_event(key_event(k, false));
            poll_input(nullptr, false);
        }
    });
}

TEST(Menu, SizesSelectionAndSharedItems) {
    run_with_fake_clock([](fake_clock&) {
        EXPECT_EQ(menu_line_height(), 19);  // the default font at 16
        menu m({"Wide text here", "x"}, 5);
        EXPECT_EQ(m.selected(), 0);  // out of range
        m.select(-1);
        EXPECT_EQ(m.selected(), 0);
        m.select(1);
        // Two lines of 19 and 2 more: 40.
        EXPECT_EQ(m.height(), 2 * 19 + 2);
        EXPECT_EQ(m.width(), m.items()[0]->width() + 16);
        EXPECT_GT(m.items()[0]->width(), m.items()[1]->width());

        menu copy = m;
        copy.select(0);
        EXPECT_EQ(m.selected(), 1);
        // Compares the pointers: a copy has its own selection but shares the item objects.
        EXPECT_EQ(copy.items()[1], m.items()[1]);

        const menu empty;
        EXPECT_EQ(empty.width(), 16);
        EXPECT_EQ(empty.height(), 2);
        EXPECT_EQ(testing::compare_drawings([&] { empty.draw(10, 10); }, [] {}), "");
    });
}

TEST(Menu, DynamicItemsAskTheirFunctionsAtEveryDraw) {
    run_with_fake_clock([](fake_clock&) {
        int asked = 0;
        dynamic_text_menu_item item([&] { return "Count " + std::to_string(++asked); },
                                    always_enabled, 5);
        // The width comes from the 5 given above, at 16 a unit, without asking the function: the
        // count is still 2 after two draws.
        EXPECT_EQ(item.width(), 80);
        item.draw(0, 0, 0);
        item.draw(0, 0, 1);
        EXPECT_EQ(asked, 2);
        // Empty functions are accepted at construction and throw only when an item is drawn or
        // asked whether it is enabled.
        dynamic_text_menu_item empty({}, {}, 1);
        EXPECT_THROW(empty.draw(0, 0, 0), std::bad_function_call);
        EXPECT_THROW(empty.is_enabled(), std::bad_function_call);
    });
}

}  // namespace
}  // namespace tarvine::corvel
