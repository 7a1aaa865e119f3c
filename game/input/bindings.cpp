/*
 * Holds the bound keys and buttons in two arrays and copies a change to the settings as it is
 * made; load only reads. The bind methods return at once when nothing changes, trade places
 * between confirm and cancel when one asks for what the other holds, and otherwise clear the way
 * first and set the asking action last. A displaced key moves to a free default key found through
 * key_taken, while a displaced button is exchanged.
 */
#include "game/input/bindings.hpp"

#include <optional>
#include <string>
#include <utility>

#include "tarvine/core/number_text.hpp"

namespace tarvine::corvel::input {

namespace {

constexpr int confirm_row = confirm - first_button_action;
constexpr int cancel_row = cancel - first_button_action;

// Rows 0 to 4 (jump to menu) form one group, rows 5 and 6 (confirm and cancel) the other, so one
// button may serve a row of each.
bool same_button_group(int row, int other) {
    return (row >= confirm_row) == (other >= confirm_row);
}

// The stored number of each action in one section, stored at each change.
class stored_numbers {
public:
    stored_numbers(config_store& config, const char* section)
        : config_(config), section_(config.section(section)) {}

    void store(int action, std::int32_t number) {
        config_.set_value(section_, action_name(action), std::to_string(number));
    }

private:
    config_store& config_;
    config_section& section_;
};

std::string stored_text(const config_section& section, int action) {
    return get_config_value(section, action_name(action));
}

}  // namespace

binding_table::binding_table() : buttons_{0, 1, 2, 3, 4, 0, 1} {
    for (int action = 0; action < action_count; ++action)
        keys_[action] = default_keys[action][0];
}

// The action's own key counts as taken too, since in_group holds for an action with itself.
// bind_key relies on this: the key being taken away is never offered back to the action losing it.
bool binding_table::key_taken(int action, std::int32_t key) const {
    for (int other = 0; other < action_count; ++other)
        if (keys_[other] == key && in_group(action, other))
            return true;
    return false;
}

void binding_table::load(const config_section& keyboard, const config_section& joystick) {
    for (int action = 0; action < action_count; ++action) {
        const std::optional<std::int32_t> key = parse_int32(stored_text(keyboard, action));
        keys_[action] = key ? *key : default_keys[action][0];
    }
    for (int row = 0; row < button_row_count; ++row) {
        const std::string text = stored_text(joystick, first_button_action + row);
        if (!text.empty())
            buttons_[row] = parse_int32(text).value_or(-1);
    }
}

void binding_table::bind_key(int action, std::int32_t key, config_store& config) {
    if (keys_[action] == key)
        return;
    stored_numbers keyboard(config, "keyboard");
    if ((action == confirm && key == keys_[cancel]) ||
        (action == cancel && key == keys_[confirm])) {
        std::swap(keys_[confirm], keys_[cancel]);
        keyboard.store(confirm, keys_[confirm]);
        keyboard.store(cancel, keys_[cancel]);
        return;
    }
    const bool confirm_or_cancel = action == confirm || action == cancel;
    // With the default bindings, binding 'z' to left finds it on jump: 'z' itself is still taken,
    // left Ctrl is free, so jump moves there. Confirm lies past menu and keeps its 'z'.
    for (int other = 0; other <= menu; ++other) {
        if ((confirm_or_cancel && other > down) || keys_[other] != key)
            continue;
        std::optional<std::int32_t> free_key;
        for (const std::int32_t candidate : default_keys[other]) {
            if (candidate == -1)
                break;
            if (!key_taken(other, candidate)) {
                free_key = candidate;
                break;
            }
        }
        if (!free_key)
            return;
        keys_[other] = *free_key;
        keyboard.store(other, *free_key);
    }
    keys_[action] = key;
    keyboard.store(action, key);
}

void binding_table::bind_button(int row, std::int32_t button, config_store& config) {
    if (buttons_[row] == button)
        return;
    stored_numbers joystick(config, "joystick");
    const auto store = [&](int r) { joystick.store(first_button_action + r, buttons_[r]); };
    if ((row == confirm_row && button == buttons_[cancel_row]) ||
        (row == cancel_row && button == buttons_[confirm_row])) {
        std::swap(buttons_[confirm_row], buttons_[cancel_row]);
        store(confirm_row);
        store(cancel_row);
        return;
    }
    // Choosing no button never displaces another row.
    if (button >= 0) {
        for (int other = 0; other < button_row_count; ++other) {
            if (other != row && same_button_group(row, other) && buttons_[other] == button) {
                // The row's old button is still in place here, as it is overwritten only after the
                // loop. From the defaults, giving button 3 to jump hands button 0 to inventory.
                buttons_[other] = buttons_[row];
                store(other);
            }
        }
    }
    buttons_[row] = button;
    store(row);
}

}  // namespace tarvine::corvel::input
