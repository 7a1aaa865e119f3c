#include "game/input/actions.hpp"

#include <algorithm>

#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel::input {

namespace {

// held changes count from 0 again; becoming held is a press.
void change_held(action_state& state, bool held) {
    if (state.held == held)
        return;
    state.held = held;
    state.hold_ticks = 0;
    if (held) {
        state.pressed = true;
        ++state.presses;
    }
}

template <typename Table>
void begin_table(Table& table, bool hold_over) {
    for (action_state& state : table) {
        state.hold_ticks = state.held ? state.hold_ticks + 1 : 0;
        // A press and its release read in one poll of a sliding window is a press all the same:
        // the next screen takes it.
        state.pressed = hold_over && state.pressed;
    }
}

template <typename Table, typename Seen>
void set_any(Table& table, const Seen& seen) {
    action_state all;
    for (int action = 0; action < action_count; ++action) {
        const action_state s = seen(action);
        all.held = all.held || s.held;
        all.pressed = all.pressed || s.pressed;
    }
    all.hold_ticks = all.held ? 1 : 0;
    all.presses = table[any].presses;
    table[any] = all;
}

}  // namespace

const char* action_name(int action) {
    static constexpr const char* names[action_count] = {
        "left",   "right",     "up",   "down",    "jump",   "fire",
        "select", "inventory", "menu", "confirm", "cancel",
    };
    return names[action];
}

// A row an action, in their order (left, right, up, down, jump, fire, select, inventory, menu,
// confirm, cancel), padded with -1.
const std::array<default_key_row, action_count> default_keys{{
    {sdl::key_left, sdl::key_keypad_4, 'a', -1, -1, -1, -1, -1},
    {sdl::key_right, sdl::key_keypad_6, 'd', -1, -1, -1, -1, -1},
    {sdl::key_up, sdl::key_keypad_8, sdl::key_page_up, 'w', -1, -1, -1, -1},
    {sdl::key_down, sdl::key_keypad_2, sdl::key_page_down, 's', -1, -1, -1, -1},
    {'z', sdl::key_left_ctrl, sdl::key_right_ctrl, -1, -1, -1, -1, -1},
    {'x', sdl::key_left_alt, sdl::key_right_alt, -1, -1, -1, -1, -1},
    {'c', sdl::key_left_shift, sdl::key_right_shift, -1, -1, -1, -1, -1},
    {sdl::key_space, sdl::key_return, sdl::key_keypad_enter, sdl::key_tab, 'v', -1, -1, -1},
    {sdl::key_escape, -1, -1, -1, -1, -1, -1, -1},
    {'z', sdl::key_return, sdl::key_left_ctrl, sdl::key_right_ctrl, -1, -1, -1, -1},
    {'x', sdl::key_escape, sdl::key_left_alt, sdl::key_right_alt, -1, -1, -1, -1},
}};

bool in_group(int action, int other) {
    if (action <= down)
        return true;
    if (action <= menu)
        return other <= menu;
    return other <= down || other == confirm || other == cancel;
}

void action_table::set_source(int action, int slot, bool is_down) {
    store(action, slot, is_down);
    if (slot == controller_slot)
        change_held(joystick_state_[action], is_down);
}

void action_table::set_dpad(int action, bool is_down) {
    store(action, dpad_slot, is_down);
}

void action_table::store(int action, int slot, bool is_down) {
    auto& sources = sources_[action];
    sources[slot] = is_down ? 1 : 0;
    change_held(state_[action],
                std::any_of(sources.begin(), sources.end(), [](std::uint8_t s) { return s; }));
}

void action_table::begin_poll() {
    begin_table(state_, holding_over_);
    begin_table(joystick_state_, holding_over_);
    holding_over_ = false;
}

void action_table::end_poll() {
    note_any();
}

void action_table::note_any() {
    set_any(state_, [this](int action) { return state(action); });
    set_any(joystick_state_, [this](int action) { return joystick_state(action); });
}

std::optional<press_marks> action_table::ignore_current() {
    std::optional<press_marks> before = ignored_;
    // The mark one short of a press held over leaves that press to the window: the next poll
    // keeps it pressed, and the window's first reading takes it.
    const auto mark = [this](const action_state& s) {
        return holding_over_ && s.pressed ? s.presses - 1 : s.presses;
    };
    press_marks now;
    for (int action = 0; action < action_count; ++action) {
        now.all[action] = mark(state_[action]);
        now.joystick[action] = mark(joystick_state_[action]);
    }
    ignored_ = now;
    note_any();
    return before;
}

void action_table::ignore_current_of(int action) {
    if (!ignored_) {
        // A count only grows: the mark one short of it ignores nothing, now or later.
        press_marks nothing;
        for (int a = 0; a < action_count; ++a) {
            nothing.all[a] = state_[a].presses - 1;
            nothing.joystick[a] = joystick_state_[a].presses - 1;
        }
        ignored_ = nothing;
    }
    ignored_->all[action] = state_[action].presses;
    ignored_->joystick[action] = joystick_state_[action].presses;
    note_any();
}

void action_table::restore_ignored(const std::optional<press_marks>& before) {
    ignored_ = before;
    note_any();
}

bool action_table::ignores(int action) const {
    return action != any && ignored_ && state_[action].presses == ignored_->all[action];
}

action_state action_table::seen(const table& states, int action, marks press_marks::*which) const {
    const action_state& s = states[action];
    // An action last pressed before the marks were taken reads as let go: as it was then, or
    // let go since. A press after them counts one more.
    if (action == any || !ignored_ || s.presses != ((*ignored_).*which)[action])
        return s;
    action_state released;
    released.presses = s.presses;
    return released;
}

void action_table::clear() {
    // The press counts go on: what a window ignores stays told apart from the presses to come.
    for (table* t : {&state_, &joystick_state_})
        for (action_state& s : *t)
            s = action_state{.presses = s.presses};
    sources_ = {};
    holding_over_ = false;
    note_any();
}

void action_table::release_controller() {
    for (int action = 0; action < action_count; ++action) {
        set_source(action, controller_slot, false);
        set_dpad(action, false);
    }
}

bool action_table::pressed_or_repeated(int action, bool joystick_only) const {
    const action_state s = joystick_only ? joystick_state(action) : state(action);
    return s.pressed || (s.held && s.hold_ticks % 16 == 0);
}

bool action_table::stepped(int direction) const {
    static constexpr int opposite[] = {right, left, down, up};
    if (direction < left || direction > down)
        return false;
    return pressed_or_repeated(direction, false) && !state(opposite[direction]).held;
}

int action_table::horizontal() const {
    return int{state(right).held} - int{state(left).held};
}

int action_table::vertical() const {
    return int{state(down).held} - int{state(up).held};
}

}  // namespace tarvine::corvel::input
