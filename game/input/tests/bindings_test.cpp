/*
 * Tests how a binding_table takes its keys and buttons from stored text, and how binding one of
 * them displaces others and is written back to the settings. A row gives a starting file, a change
 * and the expected result, with bindings written as differences from a freshly built table. For
 * the bind tests, check() loads the file, applies the change, compares the table and then reads
 * the file again through a second store. The loading test has its own loop, since there the load
 * itself is what is compared.
 */
#include "game/input/bindings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "game/config/config.hpp"
#include "game/config/tests/scratch_config.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel::input {
namespace {

using keys = std::map<int, std::int32_t>;  // action: key, where it differs from the first default
using buttons = std::map<int, std::int32_t>;  // row: button, where it differs from the initial

// Starts from a default-built table, so a row lists just what moved: {{fire, 99}} means the
// initial keys with entry fire set to 99. Actions index the array without a range check and must
// stay below action_count.
std::array<std::int32_t, action_count> expected_keys(const keys& changes) {
    const binding_table initial;
    auto result = initial.keys();
    for (const auto& [action, key] : changes)
        result[action] = key;
    return result;
}

// Works as expected_keys does, but is indexed by button row. Rows are not actions: confirm is row
// 5 and cancel row 6 in the cases below.
std::array<std::int32_t, button_row_count> expected_buttons(const buttons& changes) {
    const binding_table initial;
    auto result = initial.buttons();
    for (const auto& [row, button] : changes)
        result[row] = button;
    return result;
}

struct binding_case {
    const char* name;
    const char* file;
    // Runs on a table that was just loaded from the same store it is given.
    std::function<void(binding_table&, config_store&)> change;
    keys keys_after;
    buttons buttons_after;
    // Leaving both stored sections empty also demands that the change writes nothing at all.
    config_section stored_keyboard;  // as the file holds it afterwards
    config_section stored_joystick;
};

// Plays one row through two stores on one scratch file, the second opened after the first is gone.
void check(const binding_case& c) {
    SCOPED_TRACE(c.name);
    testing::scratch_config config;
    config.put(c.file);
    binding_table table;
    {
        // The first store ends with this block, so the comparisons further down rest on what
        // reached the file and not on values still in memory.
        const auto store = config.store();
        table.load(store->section("keyboard"), store->section("joystick"));
        // Forgets what was logged so far, so that writes() below counts from the change on.
        config.clear_log();
        c.change(table, *store);
    }
    EXPECT_EQ(table.keys(), expected_keys(c.keys_after));
    EXPECT_EQ(table.buttons(), expected_buttons(c.buttons_after));
    if (c.stored_keyboard.empty() && c.stored_joystick.empty()) {
        EXPECT_EQ(config.writes(), 0);
    }
    // What is stored loads back as what is bound.
    const auto reread = config.store();
    // A section the file lacks has to compare equal to an empty one, which is what {} in a row
    // stands for.
    auto sections = reread->table();
    EXPECT_EQ(sections["keyboard"], c.stored_keyboard);
    EXPECT_EQ(sections["joystick"], c.stored_joystick);
    binding_table reloaded;
    reloaded.load(reread->section("keyboard"), reread->section("joystick"));
    EXPECT_EQ(reloaded, table);
}

// Leaves table and store alone; it fills the change slot of rows that are about loading.
void bind_keys(binding_table&, config_store&) {}

TEST(Bindings, LoadingStoredNumbers) {
    // A value counts when the whole text is a number that fits int32: "+99" gives 99, while " 99",
    // "abc", "" and 99999999999 do not. A refused key leaves the default in place, but a refused
    // button unbinds its row, so fire=abc puts -1 in row 1. An empty button value is the exception
    // and keeps the default, as select shows. A stored -1 is a valid number for a key.
    const binding_case cases[] = {
        {"nothing stored", "", bind_keys, {}, {}, {}, {}},
        {"whole int32 numbers only",
         "[keyboard]\njump=120\nfire=+99\nselect= 99\nmenu=abc\nup=99999999999\nleft=-1\n"
         "right=\n[joystick]\njump=5\nfire=abc\nselect=\nmenu=99999999999\ncancel=+7\n",
         bind_keys,
         {{jump, 120}, {fire, 99}, {left, -1}},
         {{0, 5}, {1, -1}, {4, -1}, {6, 7}},
         {{"jump", "120"},
          {"fire", "+99"},
          {"select", " 99"},
          {"menu", "abc"},
          {"up", "99999999999"},
          {"left", "-1"},
          {"right", ""}},
         {{"jump", "5"},
          {"fire", "abc"},
          {"select", ""},
          {"menu", "99999999999"},
          {"cancel", "+7"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::scratch_config config;
        config.put(c.file);
        const auto store = config.store();
        binding_table table;
        table.load(store->section("keyboard"), store->section("joystick"));
        EXPECT_EQ(table.keys(), expected_keys(c.keys_after));
        EXPECT_EQ(table.buttons(), expected_buttons(c.buttons_after));
    }

    // No stored button leaves the button as it was; keys start again from their defaults.
    testing::scratch_config first, second;
    first.put("[keyboard]\njump=1\n[joystick]\njump=9\n");
    second.put("[keyboard]\nfire=2\n");
    binding_table table;
    // Both files go into the same table: after the second load jump has lost key 1 again, while
    // row 0 still has button 9 from the first.
    for (const auto& config : {&first, &second}) {
        const auto store = config->store();
        table.load(store->section("keyboard"), store->section("joystick"));
    }
    EXPECT_EQ(table.keys(), expected_keys({{fire, 2}}));
    EXPECT_EQ(table.buttons(), expected_buttons({{0, 9}}));
}

TEST(Bindings, BindingKeys) {
    // Captures by value, because the returned function runs long after this call's arguments are
    // gone.
    const auto bind = [](int action, std::int32_t key) {
        return
            [=](binding_table& table, config_store& store) { table.bind_key(action, key, store); };
    };
    // Keys are stored as decimal codes, so 'x' is "120" and 'z' is "122". Jump and confirm both
    // start on 'z', fire and cancel on 'x', and such pairs may share: jump taking 'x' moves fire
    // but not cancel. Directions share with no action, so up skips keypad 8 when confirm holds it
    // and lands on page up. In the half-way row fire has already moved to 'x' and been stored when
    // menu finds no free key; menu keeps 27 and jump keeps 'z'.
    const binding_case cases[] = {
        {"the key held by another action moves it to its first free default key",
         "",
         bind(jump, 'x'),
         {{jump, 'x'}, {fire, sdl::key_left_alt}},
         {},
         {{"fire", std::to_string(sdl::key_left_alt)}, {"jump", "120"}},
         {}},
        {"confirm and cancel swap",
         "",
         bind(confirm, 'x'),
         {{confirm, 'x'}, {cancel, 'z'}},
         {},
         {{"cancel", "122"}, {"confirm", "120"}},
         {}},
        {"confirm shares the key of jump",
         "[keyboard]\njump=118\n",
         bind(confirm, 118),
         {{jump, 118}, {confirm, 118}},
         {},
         {{"confirm", "118"}, {"jump", "118"}},
         {}},
        {"a direction moves a direction",
         "",
         bind(left, sdl::key_up),
         {{left, sdl::key_up}, {up, sdl::key_keypad_8}},
         {},
         {{"left", std::to_string(sdl::key_up)}, {"up", std::to_string(sdl::key_keypad_8)}},
         {}},
        {"a free key of a direction is one no action holds",
         "[keyboard]\nconfirm=1073741920\n",
         bind(left, sdl::key_up),
         {{left, sdl::key_up}, {up, sdl::key_page_up}, {confirm, sdl::key_keypad_8}},
         {},
         {{"confirm", std::to_string(sdl::key_keypad_8)},
          {"left", std::to_string(sdl::key_up)},
          {"up", std::to_string(sdl::key_page_up)}},
         {}},
        {"a direction takes the key of jump and confirm: only jump moves",
         "",
         bind(left, 'z'),
         {{left, 'z'}, {jump, sdl::key_left_ctrl}},
         {},
         {{"jump", std::to_string(sdl::key_left_ctrl)}, {"left", "122"}},
         {}},
        {"confirm displaces only directions",
         "",
         bind(confirm, sdl::key_left),
         {{confirm, sdl::key_left}, {left, sdl::key_keypad_4}},
         {},
         {{"confirm", std::to_string(sdl::key_left)}, {"left", std::to_string(sdl::key_keypad_4)}},
         {}},
        {"stops half way when a displaced action has no free key",
         "[keyboard]\nfire=27\nmenu=27\n",
         bind(jump, sdl::key_escape),
         {{fire, 'x'}, {menu, sdl::key_escape}},
         {},
         {{"fire", "120"}, {"menu", "27"}},
         {}},
        {"the key already bound changes nothing", "", bind(jump, 'z'), {}, {}, {}, {}},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Bindings, BindingButtons) {
    const auto bind = [](int row, std::int32_t button) {
        return [=](binding_table& table, config_store& store) {
            table.bind_button(row, button, store);
        };
    };
    // A displaced row gets the button the other row gave up, not a default: row 0 taking 2 leaves
    // row 2 with 0. Confirm and cancel swap between themselves, so row 1 taking 0 changes row 0
    // and leaves row 5 on 0. A button of -1 means none and may stand in several rows, so binding
    // it swaps nothing.
    const binding_case cases[] = {
        {"the row holding the button takes the previous one",
         "",
         bind(0, 2),
         {},
         {{0, 2}, {2, 0}},
         {},
         {{"jump", "2"}, {"select", "0"}}},
        {"confirm and cancel swap",
         "",
         bind(5, 1),
         {},
         {{5, 1}, {6, 0}},
         {},
         {{"cancel", "0"}, {"confirm", "1"}}},
        {"the groups keep apart",
         "",
         bind(1, 0),
         {},
         {{0, 1}, {1, 0}},
         {},
         {{"fire", "0"}, {"jump", "1"}}},
        {"no button displaces nothing",
         "[joystick]\nmenu=-1\n",
         bind(0, -1),
         {},
         {{0, -1}, {4, -1}},
         {},
         {{"jump", "-1"}, {"menu", "-1"}}},
        {"the button already bound changes nothing", "", bind(0, 0), {}, {}, {}, {}},
    };
    for (const auto& c : cases)
        check(c);
}

}  // namespace
}  // namespace tarvine::corvel::input
