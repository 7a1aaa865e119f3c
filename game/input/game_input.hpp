#pragma once

// The game's input: the action state, the bindings, the open controller and the per-tick poll
// that empties SDL's event queue and turns keyboard, joystick and gamepad events into action
// state. The poll also hands key presses and typed text to the screen being run, a file dropped
// on the window to the saved-game import, reacts to controllers coming and going, and turns quit
// requests into corvel::quit_exception. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/input/actions.hpp"
#include "game/input/bindings.hpp"
#include "game/input/controller.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"

namespace tarvine::corvel {

class config_store;
class key_receiver;

class game_input {
public:
    // Settings are read from and stored in `config`, which must outlive this object.
    explicit game_input(config_store& config);
    game_input(const game_input&) = delete;
    game_input& operator=(const game_input&) = delete;

    // One tick: handles every pending event (with `wait`, first blocks until one arrives).
    // Without a receiver no key press, text or dropped file is delivered; the rest is handled
    // as usual. Throws corvel::quit_exception, leaving later events queued, and lets the
    // exceptions of the receiver, the import and the controller selection pass.
    void poll(key_receiver* receiver, bool wait);
    // One event as the poll handles it, for a screen that reads events itself while it waits
    // for a key or button and hands on the ones it does not take.
    void handle(const sdl::event& e, key_receiver* receiver);

    const input::action_table& actions() const { return actions_; }
    input::action_table& actions() { return actions_; }
    const input::binding_table& bindings() const { return bindings_; }
    const input::controller& pad() const { return pad_; }

    // The oldest key press of the latest poll that no action uses; -1 when none is left.
    int next_key();

    // Opens the stored controller choice and loads the bindings.
    void open_controller();
    void select_controller(int n);
    void close_controller();
    void bind_key(int action, std::int32_t key);
    void bind_joystick_button(int row, std::int32_t button);
    // SDL's name of the action's bound key.
    std::string key_name(int action) const;

    // Alt+Return; a dropped file's name (valid UTF-8). Unset hooks do nothing.
    void set_full_screen_toggle(std::function<void()> toggle);
    void set_saved_game_import(std::function<void(const std::string&)> import);
    // The steady clock in milliseconds that times a held-back Alt key (below); an empty
    // function restores the system's.
    void set_clock(std::function<std::uint64_t()> clock);

    // How long a pressed Alt key is held back, in milliseconds. Alt drives actions of its own
    // (fire, cancel) and also begins Alt+Return, which must do nothing but switch the display:
    // its press reaches the game only once this time has passed, another key goes down or it
    // is let go, and Alt+Return within the time drops it.
    static constexpr std::uint64_t alt_hold_back_ms = 200;

private:
    struct held_back_key {
        sdl::event press;
        std::uint64_t since_ms;
    };

    void handle_key(const sdl::event& e, key_receiver* receiver);
    // The key as the actions, the typed keys and the receiver see it.
    void apply_key(const sdl::event& e, key_receiver* receiver);
    // Passes on the held-back Alt press, if any.
    void release_held_back(key_receiver* receiver);
    // Alt+Return: the held-back Alt is dropped, what the chord's keys drive is let go, and each
    // is swallowed until it is let go.
    void swallow_chord(const sdl::event& e, key_receiver* receiver);
    void handle_text(const std::string& text, key_receiver& receiver);
    void handle_drop(const std::string& name);
    void handle_stick(int axis, std::int16_t value);
    void handle_gamepad_button(const sdl::event& e);
    // Drives every action bound to the button; false when none is.
    bool drive_button_actions(int button, bool is_down);

    config_store& config_;
    input::action_table actions_;
    input::binding_table bindings_;
    input::controller pad_;
    std::deque<std::int32_t> typed_keys_;
    std::function<void()> toggle_full_screen_;
    std::function<void(const std::string&)> import_saved_game_;
    std::function<std::uint64_t()> clock_;
    std::optional<held_back_key> held_back_;
    std::vector<std::int32_t> swallowed_;
};

}  // namespace tarvine::corvel
