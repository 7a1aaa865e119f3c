#pragma once

// The game's input as the rest of the game uses it: one process-wide state, read through the
// queries of corvel::Input and advanced once per 20 ms tick by corvel::poll_input. Settings
// live in the game's settings file. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/input/actions.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"

namespace tarvine::sdl {
struct event;
}

namespace tarvine::corvel {

class key_receiver;

class Input {
public:
    using action = input::action;
    using enum input::action;
    using action_state = input::action_state;

    // Queries of actions 0 to 11 (any), as the screen being run sees them
    // (game/input/input_from_now.hpp).
    static bool held(int action);
    static bool pressed(int action);
    static std::uint32_t held_ticks(int action);
    // From the controller-only state when `joystick_only` is set.
    static bool pressed_or_repeated(int action, bool joystick_only);
    // See input::action_table::stepped: a menu's moves, a press let go within the poll included.
    static bool stepped(int direction);
    static int horizontal();
    static int vertical();
    static action_state state(int action);
    static action_state joystick_state(int action);
    // See game_input::next_key.
    static int next_key();

    // One source of an action 0 to 10 (slot 0 to 10).
    static void set_source(int action, int slot, bool is_down);
    // Everything released, for a screen that waits for a new key or button.
    static void clear_state();
    // The latest poll's presses are left to the screen that reads input next; see
    // input::action_table::hold_over_presses.
    static void hold_over_presses();

    // Called once at start-up, after SDL is started: the first settings lookup, which reads
    // the file.
    static void open_controller();
    // 0 for the keyboard, n for entry n of SDL's joystick list.
    static void select_controller(int n);
    // Called at shut-down, while SDL still runs.
    static void close_controller();
    static bool joystick_open();
    static bool gamepad_open();
    static std::string joystick_name(sdl::joystick_id id);
    static std::string controller_name(sdl::joystick_id id);

    static std::string key_name(int action);
    static void bind_key(int action, std::int32_t key);
    // Row 0 to 6 for jump to cancel; -1 for no button.
    static void bind_joystick_button(int row, std::int32_t button);
    static const std::array<std::int32_t, input::action_count>& key_bindings();
    static const std::array<std::int32_t, input::button_row_count>& joystick_bindings();
};

// One tick of input for the screen being run (null: none); see game_input::poll.
void poll_input(key_receiver* receiver, bool wait);
// One event as the poll handles it: for a screen that reads SDL's events itself while it waits
// for a key or button, so that the events it does not take are not lost.
void handle_input_event(const sdl::event& e, key_receiver* receiver);

// What Alt+Return and a file dropped on the window do, set by the game's screens.
void set_full_screen_toggle(std::function<void()> toggle);
void set_saved_game_import(std::function<void(const std::string&)> import);

}  // namespace tarvine::corvel
