#pragma once

// The input settings: a small pull-down menu from which the player picks the controller and
// opens the keyboard or the controller set-up dialog. Each dialog lists one row per action with
// its current key or button; confirming a row makes it wait for the next key or button, which
// it binds through corvel::Input. Main thread only.
//
// They live with the other settings screens rather than beside corvel::Input because they are
// windows of the interaction framework, which sits above the game's input.

#include <functional>
#include <string>

#include "game/ui/window.hpp"

namespace tarvine::sdl {
struct event;
}

namespace tarvine::corvel {

// Rows 18 pixels apart, the pointer at the selected one: the label at the left, the value ending
// at the right edge (512). Confirm makes the selected row wait for a binding, cancel closes with
// -1, up and down move the selection (wrapping, repeating every 16 steps while held).
class InputSetupInteraction : public WindowInteraction {
public:
    void draw(int x, int y) const override;
    int update() override;

    // Waits, drawing frames, until a binding for the row was taken or refused.
    virtual void capture_binding(int row) = 0;
    virtual int row_count() const = 0;
    virtual std::string row_label(int row) const = 0;
    virtual std::string row_value(int row) const = 0;

    int selected() const { return selected_; }
    bool waiting() const { return waiting_; }

    static constexpr int width = 512;
    static constexpr int row_height = 18;

protected:
    // Releases every action, then draws one frame with the selected row waiting and reads SDL's
    // events until none is left, again and again, until `take` accepts one. A quit request
    // raises corvel::quit_exception. The events not taken (a controller unplugged, a dropped
    // file, a release) are handled as the input poll handles them, so nothing is lost.
    void wait_for_binding(const std::function<bool(const sdl::event&)>& take);

private:
    int selected_ = 0;
    bool waiting_ = false;
};

// One row per action, left to cancel, with SDL's name of its bound key. Escape binds only on
// the menu and cancel rows and an arrow key only on its own direction's row; elsewhere they end
// the wait without a change.
class KeyboardSetupInteraction final : public InputSetupInteraction {
public:
    void capture_binding(int row) override;
    int row_count() const override;
    std::string row_label(int row) const override;
    std::string row_value(int row) const override;
};

// One row per button action, jump to cancel, with its button: "None" without one, SDL's name of
// the button while a gamepad is open (empty for a button SDL does not name), else its number.
// A key press while a row waits leaves the row without a button.
class JoystickSetupInteraction final : public InputSetupInteraction {
public:
    void capture_binding(int row) override;
    int row_count() const override;
    std::string row_label(int row) const override;
    std::string row_value(int row) const override;
};

// The "Input" menu: "Select controller", "Keyboard setup" and, enabled only while a controller
// is open, "Controller setup" for a gamepad or "Joystick setup" for a plain joystick (the text is
// asked at every draw). Each dialog belongs to its item, so it keeps its selected row for as long
// as the menu lives.
menu input_settings_menu();

// The "Input" entry of the settings: the Input menu in a pull-down, until it is cancelled.
void configure_input();

// "Keyboard" and the name of every connected joystick, in SDL's order; the choice is opened and
// stored, a cancel changes nothing.
void choose_controller();

}  // namespace tarvine::corvel
