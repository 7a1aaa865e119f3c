#pragma once

// The player's bindings: one bound key per action and one controller button per button action
// (jump to cancel), loaded from the settings sections "keyboard" and "joystick" and stored there
// at each change. Numbers are stored in decimal.

#include <array>
#include <cstdint>

#include "game/config/config.hpp"
#include "game/input/actions.hpp"

namespace tarvine::corvel::input {

class binding_table {
public:
    // Each action's first default key; buttons 0, 1, 2, 3, 4 for jump to menu and 0, 1 for
    // confirm and cancel (a controller's first two buttons serve both groups).
    binding_table();

    std::int32_t key(int action) const { return keys_[action]; }
    // The button of row 0 to 6 (jump to cancel); -1 for none.
    std::int32_t button(int row) const { return buttons_[row]; }
    const std::array<std::int32_t, action_count>& keys() const { return keys_; }
    const std::array<std::int32_t, button_row_count>& buttons() const { return buttons_; }

    // Whether the key is bound to an action of the action's group, which takes the key away
    // from the action's default keys.
    bool key_taken(int action, std::int32_t key) const;

    // From the settings sections "keyboard" and "joystick". Keys start again from the first
    // default keys, then a stored number replaces a key; a stored button replaces the button,
    // a stored text that is no number makes it none, no text leaves it.
    void load(const config_section& keyboard, const config_section& joystick);

    // Binds the key to the action. Among the actions up to menu a binding never leaves two
    // with one key: an action holding the key moves to its first default key that no action
    // of its group holds; confirm and cancel swap between themselves and otherwise share. When
    // a displaced action has no free default key the binding stops there: actions already
    // moved keep their new keys, the action asked for keeps its old one.
    void bind_key(int action, std::int32_t key, config_store& config);

    // Binds the button (-1: none) to a row; the row holding it in the same group (jump to menu,
    // or confirm and cancel) takes the row's previous button.
    void bind_button(int row, std::int32_t button, config_store& config);

    bool operator==(const binding_table&) const = default;

private:
    std::array<std::int32_t, action_count> keys_;
    std::array<std::int32_t, button_row_count> buttons_;
};

}  // namespace tarvine::corvel::input
