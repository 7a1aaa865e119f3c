#pragma once

// The game's eleven actions and their state. The game never asks for keys or buttons, only
// for actions; each action is driven by up to eleven sources ("slots"): the controller, the
// d-pad, the bound key and the action's default keys. An action is held while any of its
// sources is down.

#include <array>
#include <cstdint>
#include <optional>

namespace tarvine::corvel::input {

enum action : int {
    left,
    right,
    up,
    down,
    jump,
    fire,
    select,
    inventory,
    menu,
    confirm,
    cancel,
    any,  // queries only: any of the eleven
};

inline constexpr int action_count = 11;

// The actions that controller buttons drive, jump to cancel, as rows 0 to 6.
inline constexpr int button_row_count = 7;
inline constexpr int first_button_action = jump;

// The action's key in the settings sections "keyboard" and "joystick".
const char* action_name(int action);

// Key codes (current SDL numbers) of each action's default keys, in order; -1 after the last.
inline constexpr int default_key_count = 8;
using default_key_row = std::array<std::int32_t, default_key_count>;
extern const std::array<default_key_row, action_count> default_keys;

// Whether the bound key of `other` takes a default key away from `action`, and which actions a
// rebinding of `action` may displace: every action for a direction, the actions up to menu for
// jump to menu, the directions, confirm and cancel for confirm and cancel.
bool in_group(int action, int other);

// Source slots.
inline constexpr int slot_count = 11;
inline constexpr int controller_slot = 0;
inline constexpr int dpad_slot = 1;
inline constexpr int bound_key_slot = 2;
inline constexpr int first_default_key_slot = 3;

struct action_state {
    bool held = false;
    // held went from false to true during the current poll, or during polls whose presses
    // were held over (action_table::hold_over_presses), let go since or not
    bool pressed = false;
    // polls since held last changed (0 in the poll in which it changed)
    std::uint32_t hold_ticks = 0;
    // how often held went from false to true, ever (counting on past its largest value)
    std::uint32_t presses = 0;
};

// The press counts of every action of both tables at one moment (action_table::ignore_current).
struct press_marks {
    std::array<std::uint32_t, action_count> all{};
    std::array<std::uint32_t, action_count> joystick{};
};

// The state of every action from all its sources together, and from the controller slot
// alone (which lets a screen that takes typing from the keyboard still take confirm and cancel
// from a controller). Entry 11 (any) of both is set only at the end of a poll, and when what is
// ignored changes.
class action_table {
public:
    // Sets one source of an action (0 to 10, slot 0 to 10) and recomputes it; the controller
    // slot also sets the controller-only state.
    void set_source(int action, int slot, bool is_down);
    // The d-pad slot, which the controller-only state does not follow.
    void set_dpad(int action, bool is_down);

    // Start of a poll: hold counts grow, pressed flags clear (but those held over). End of a
    // poll: entry 11.
    void begin_poll();
    void end_poll();
    // The current poll's presses reach no one (a window sliding in or out reads no input):
    // each action pressed stays pressed in the next poll, also when it was let go meanwhile, so
    // that the screen that reads input next sees the press as its own, once.
    void hold_over_presses() { holding_over_ = true; }

    // From now on, every action held or pressed now reads as let go (not held, not pressed, no
    // hold count) until it is pressed again: what opened a window is not taken again by it, by
    // a press, a hold or a repeat (nor are the key's repeats handed to it: game_input). A press
    // still held over (made while a window slid, read by no screen yet) is no one's yet: it
    // counts for the window opened now. Answers what was ignored before, for restore_ignored,
    // which gives it back once the window is gone (windows nest).
    std::optional<press_marks> ignore_current();
    void restore_ignored(const std::optional<press_marks>& before);
    // From now on, the action reads as let go until it is pressed again, also a press of it
    // still held over: what a window shown now takes of it comes only from presses made from now
    // on. Until restore_ignored gives back what was ignored before; the other actions read on as
    // they did.
    void ignore_current_of(int action);
    // Whether the action reads as let go for that reason now.
    bool ignores(int action) const;

    // Everything released and cleared, for a screen that waits for a new key or button.
    void clear();
    // The controller's slots released: nothing stays held by a controller that is gone.
    void release_controller();

    // As the screen that reads input sees it: an action ignored reads as let go.
    action_state state(int action) const { return seen(state_, action, &press_marks::all); }
    action_state joystick_state(int action) const {
        return seen(joystick_state_, action, &press_marks::joystick);
    }
    bool source(int action, int slot) const { return sources_[action][slot] != 0; }

    // Pressed in this poll, or held for a multiple of 16 polls (auto-repeat every 320 ms).
    bool pressed_or_repeated(int action, bool joystick_only) const;
    // A step of a selection towards the direction (left, right, up or down): pressed (let go
    // since or not) or repeated, while the opposite direction is not held; never for another
    // action.
    bool stepped(int direction) const;
    // held of right minus held of left, of down minus held of up.
    int horizontal() const;
    int vertical() const;

private:
    using table = std::array<action_state, action_count + 1>;
    using marks = std::array<std::uint32_t, action_count>;

    void store(int action, int slot, bool is_down);
    action_state seen(const table& states, int action, marks press_marks::*which) const;
    // Entry 11 of both tables from what the screen sees of the others.
    void note_any();

    table state_{};
    table joystick_state_{};
    std::array<std::array<std::uint8_t, slot_count>, action_count> sources_{};
    bool holding_over_ = false;
    std::optional<press_marks> ignored_;
};

}  // namespace tarvine::corvel::input
