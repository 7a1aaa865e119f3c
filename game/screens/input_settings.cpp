/*
 * Lets the player pick a controller and rebind keys and buttons. The base dialog draws the rows
 * and moves the selection; on confirm it hands the selected row to the derived dialog's
 * capture_binding, which blocks in a nested event loop, wait_for_binding, with a predicate that
 * decides which event ends the wait. Values are read back from Input at every draw, so the dialogs
 * themselves hold only the selection and the waiting flag.
 */
#include "game/screens/input_settings.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/ui/font.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/text_block.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_gamepad.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace tarvine::corvel {

namespace {

constexpr int input_settings_font_size = 16;
constexpr std::uint32_t row_color = 0xffc000ff;
constexpr std::uint32_t selected_color = 0xffffffff;
constexpr std::uint32_t waiting_color = 0x00ffffff;

// The arrow keys, by the direction action they belong to (left, right, up, down).
constexpr std::int32_t arrow_keys[] = {sdl::key_left, sdl::key_right, sdl::key_up, sdl::key_down};

// A keyboard row number is the action number itself, while a joystick row counts from
// input::first_button_action.
constexpr int keyboard_rows = input::action_count;
constexpr int joystick_rows = input::button_row_count;

// Whether a key press ends the wait of a keyboard row without binding: Escape drives the menu
// and cancel rows only, and an arrow only its own direction, so that neither can be lost to
// another action by accident.
bool refused_on_row(std::int32_t key, int row) {
    if (key == sdl::key_escape)
        return row != Input::menu && row != Input::cancel;
    // The position in arrow_keys is compared with the row, so the array must keep the order of the
    // direction actions. The up arrow, at position 2, is refused on every row but 2; a key not
    // found here is never refused.
    const auto arrow = std::find(std::begin(arrow_keys), std::end(arrow_keys), key);
    return arrow != std::end(arrow_keys) && arrow - std::begin(arrow_keys) != row;
}

std::string controller_setup_text() {
    return Input::gamepad_open() ? "Controller setup" : "Joystick setup";
}

// Wide enough for either text of the item.
int controller_setup_width_units() {
    const font_ptr f = load_default_font(input_settings_font_size);
    // The item's text can change while the menu is open but its width is given once, so both texts
    // are measured.
    const int widest =
        std::max(text_block("Controller setup", InputSetupInteraction::width, f).width(),
                 text_block("Joystick setup", InputSetupInteraction::width, f).width());
    // Rounds up to whole units of 16 pixels: 112 gives 7, 113 gives 8.
    return (widest + 15) / 16;
}

}  // namespace

void InputSetupInteraction::draw(int x, int y) const {
    draw_menu_pointer(x, y + row_height * selected_);
    const font_ptr f = load_default_font(input_settings_font_size);
    for (int row = 0; row < row_count(); ++row) {
        const int top = y + row_height * row;
        // The waiting colour can only show on the selected row, because that is the row update
        // passes to capture_binding.
        const std::uint32_t color =
            row != selected_ ? row_color : (waiting_ ? waiting_color : selected_color);
        text_block(row_label(row), width, f).draw(x + 16, top, color);
        // The value is laid out before it is drawn, since its width sets where it must start to
        // end at the right edge.
        const text_block value(row_value(row), width, f);
        value.draw(x + width - value.width(), top, color);
    }
}

int InputSetupInteraction::update() {
    if (Input::pressed(Input::confirm)) {
        capture_binding(selected_);
        // Whatever the wait let through was meant for the waiting row, not for this step.
        return 0;
    }
    if (Input::pressed(Input::cancel))
        return -1;
    const int count = row_count();
    // Adding count before the modulo keeps the result from going negative: with 10 rows, up from
    // row 0 gives (0 + 10 - 1) % 10 = 9.
    if (Input::stepped(Input::up))
        selected_ = (selected_ + count - 1) % count;
    else if (Input::stepped(Input::down))
        selected_ = (selected_ + 1) % count;
    return 0;
}

void InputSetupInteraction::wait_for_binding(const std::function<bool(const sdl::event&)>& take) {
    Input::clear_state();
    // The window that runs this dialog hears typed text and dropped files, as in its steps.
    const auto& stack = interaction_stack();
    key_receiver* receiver = stack.empty() ? nullptr : stack.back();
    for (;;) {
        // The flag is up only while the frame is drawn, so it is already down when the wait ends
        // by a taken event or by the quit exception.
        waiting_ = true;
        draw_frame();
        waiting_ = false;
        while (const std::optional<sdl::event> e = sdl::poll_event()) {
            // Quit is tested ahead of the predicate, so no dialog can swallow it.
            if (e->type == sdl::event_type::quit)
                throw quit_exception();
            // A taken event is not passed on to handle_input_event, so the key being bound does
            // not act as a menu key as well. Events queued behind it stay there for the next poll.
            if (take(*e))
                return;
            handle_input_event(*e, receiver);
        }
    }
}

void KeyboardSetupInteraction::capture_binding(int row) {
    wait_for_binding([row](const sdl::event& e) {
        if (e.type != sdl::event_type::key_down)
            return false;
        // A refused key skips the binding but still ends the wait, leaving the row's old key in
        // place.
        if (!refused_on_row(e.key, row))
            Input::bind_key(row, e.key);
        return true;
    });
}

int KeyboardSetupInteraction::row_count() const {
    return keyboard_rows;
}

std::string KeyboardSetupInteraction::row_label(int row) const {
    return input::action_name(row);
}

std::string KeyboardSetupInteraction::row_value(int row) const {
    return Input::key_name(row);
}

void JoystickSetupInteraction::capture_binding(int row) {
    wait_for_binding([row](const sdl::event& e) {
        switch (e.type) {
            case sdl::event_type::key_down:
                // A negative number stands for no button; row_value shows it as "None".
                Input::bind_joystick_button(row, -1);
                return true;
            // With a gamepad open, this event is left untaken and the wait goes on until the
            // gamepad form of the press arrives.
            case sdl::event_type::joystick_button_down:
                // A gamepad sends its buttons in both forms; its own numbering counts.
                if (Input::gamepad_open())
                    return false;
                Input::bind_joystick_button(row, e.button);
                return true;
            case sdl::event_type::gamepad_button_down:
                Input::bind_joystick_button(row, e.button);
                return true;
            default:
                return false;
        }
    });
}

int JoystickSetupInteraction::row_count() const {
    return joystick_rows;
}

std::string JoystickSetupInteraction::row_label(int row) const {
    return input::action_name(input::first_button_action + row);
}

std::string JoystickSetupInteraction::row_value(int row) const {
    // The bindings are indexed by the row alone, without the offset that row_label adds to reach
    // the action.
    const std::int32_t button = Input::joystick_bindings()[static_cast<std::size_t>(row)];
    if (button < 0)
        return "None";
    // The stored number is read according to what is open now, so the same binding can show as a
    // name or as a plain number.
    if (Input::gamepad_open())
        return sdl::get_gamepad_string_for_button(button);
    return std::to_string(button);
}

menu input_settings_menu() {
    // The callbacks below hold copies of these pointers, which keeps the dialogs alive after this
    // function returns.
    const auto keyboard = std::make_shared<KeyboardSetupInteraction>();
    const auto joystick = std::make_shared<JoystickSetupInteraction>();
    menu items;
    items.add_action_item("Select controller", choose_controller);
    items.add_action_item("Keyboard setup", [keyboard] {
        run_pulldown(*keyboard, InputSetupInteraction::width,
                     keyboard_rows * InputSetupInteraction::row_height);
    });
    items.add_item(std::make_shared<dynamic_text_menu_item>(
        controller_setup_text, &Input::joystick_open, controller_setup_width_units(), [joystick] {
            run_pulldown(*joystick, InputSetupInteraction::width,
                         joystick_rows * InputSetupInteraction::row_height);
        }));
    return items;
}

void configure_input() {
    pulldown_menu_box(input_settings_menu());
}

void choose_controller() {
    // The keyboard takes position 0, so the first joystick is choice 1. The position, not the
    // joystick id, is what select_controller receives, so the order of this list matters.
    std::vector<std::string> names{"Keyboard"};
    for (const sdl::joystick_id id : sdl::get_joysticks())
        names.push_back(Input::controller_name(id));
    const int choice = pulldown_menu_box(names, 0);
    // A negative choice is a cancelled menu.
    if (choice >= 0)
        Input::select_controller(choice);
}

}  // namespace tarvine::corvel
