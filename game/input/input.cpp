/*
 * Gives the whole game one shared game_input and forwards the static queries, the setters and the
 * poll to it. Queries read the state as the last poll or directly handled event left it, so
 * poll_input has to run each tick for them to move on. An input_from_now changes what these same
 * queries report for as long as it lives.
 */
#include "game/input/input.hpp"

#include "game/config/config.hpp"
#include "game/input/controller.hpp"
#include "game/input/game_input.hpp"
#include "game/input/input_from_now.hpp"

namespace tarvine::corvel {

namespace {

// Built on the first call from anywhere, which may be the setting of a hook before
// open_controller; bindings are not loaded by that. It keeps a reference to the settings, which
// must outlive it.
game_input& the_input() {
    static game_input input(game_config());
    return input;
}

}  // namespace

bool Input::held(int action) {
    return state(action).held;
}

bool Input::pressed(int action) {
    return state(action).pressed;
}

std::uint32_t Input::held_ticks(int action) {
    return state(action).hold_ticks;
}

// A held action fires at hold ticks 0, 16, 32 and so on, which is every 320 ms at 20 ms a tick.
bool Input::pressed_or_repeated(int action, bool joystick_only) {
    return the_input().actions().pressed_or_repeated(action, joystick_only);
}

bool Input::stepped(int direction) {
    return the_input().actions().stepped(direction);
}

int Input::horizontal() {
    return the_input().actions().horizontal();
}

int Input::vertical() {
    return the_input().actions().vertical();
}

Input::action_state Input::state(int action) {
    return the_input().actions().state(action);
}

// The D-pad does not count here, as it has a slot of its own beside the controller's.
Input::action_state Input::joystick_state(int action) {
    return the_input().actions().joystick_state(action);
}

int Input::next_key() {
    return the_input().next_key();
}

void Input::set_source(int action, int slot, bool is_down) {
    the_input().actions().set_source(action, slot, is_down);
}

// Clears the action table only: keys waiting for next_key and a held-back Alt stay.
void Input::clear_state() {
    the_input().actions().clear();
}

void Input::hold_over_presses() {
    the_input().actions().hold_over_presses();
}

void Input::open_controller() {
    the_input().open_controller();
}

void Input::select_controller(int n) {
    the_input().select_controller(n);
}

void Input::close_controller() {
    the_input().close_controller();
}

bool Input::joystick_open() {
    return the_input().pad().is_open();
}

bool Input::gamepad_open() {
    // Null also when a plain joystick is open.
    return the_input().pad().gamepad() != nullptr;
}

std::string Input::joystick_name(sdl::joystick_id id) {
    return input::controller::joystick_name(id);
}

std::string Input::controller_name(sdl::joystick_id id) {
    return input::controller::controller_name(id);
}

std::string Input::key_name(int action) {
    return the_input().key_name(action);
}

void Input::bind_key(int action, std::int32_t key) {
    the_input().bind_key(action, key);
}

void Input::bind_joystick_button(int row, std::int32_t button) {
    the_input().bind_joystick_button(row, button);
}

const std::array<std::int32_t, input::action_count>& Input::key_bindings() {
    return the_input().bindings().keys();
}

const std::array<std::int32_t, input::button_row_count>& Input::joystick_bindings() {
    return the_input().bindings().buttons();
}

// Keeps the marks in force until now, empty if there were none, for the destructor to put back.
// Destroying an outer object before an inner one would bring back the wrong marks.
input_from_now::input_from_now() : before_(the_input().actions().ignore_current()) {}

void input_from_now::from_now_on(int action) {
    the_input().actions().ignore_current_of(action);
}

input_from_now::~input_from_now() {
    // Also ends what from_now_on added, which therefore needs no undo of its own.
    the_input().actions().restore_ignored(before_);
}

void poll_input(key_receiver* receiver, bool wait) {
    the_input().poll(receiver, wait);
}

// Runs outside begin_poll and end_poll, so entry 11 follows only at the end of the next poll.
void handle_input_event(const sdl::event& e, key_receiver* receiver) {
    the_input().handle(e, receiver);
}

void set_full_screen_toggle(std::function<void()> toggle) {
    the_input().set_full_screen_toggle(std::move(toggle));
}

void set_saved_game_import(std::function<void(const std::string&)> import) {
    the_input().set_saved_game_import(std::move(import));
}

}  // namespace tarvine::corvel
