/*
 * Turns SDL events into action state: poll opens a tick in the action table, sends the queued
 * events through handle and closes the tick. Key events first pass two filters, the swallowed keys
 * of an Alt+Return and the Alt press held back in case it begins one; apply_key then drives the
 * actions, queues unused keys for next_key and tells the receiver. Controller events skip these
 * filters and set their own slots of the action table. Stored bindings count only after
 * open_controller has loaded them.
 */
#include "game/input/game_input.hpp"

#include <utf8.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "game/config/config.hpp"
#include "game/input/key_receiver.hpp"
#include "game/input/quit_exception.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::corvel {

using namespace input;

namespace {

// Stick positions beyond these (strictly) press a direction.
constexpr int stick_limit = 16384;

// Only differences of these readings mean anything, as the steady clock's starting point is
// unspecified. It does not run backwards, so the unsigned subtraction in poll cannot wrap.
std::uint64_t game_input_steady_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

bool game_input_is_alt(std::int32_t key) {
    return key == sdl::key_left_alt || key == sdl::key_right_alt;
}

}  // namespace

// The callback reaches actions_ through this. actions_ is declared before pad_, so it is built
// earlier and destroyed later, and the callback finds it alive even while pad_ is made or
// destroyed; keep that order in the class.
game_input::game_input(config_store& config)
    : config_(config),
      pad_([this] { actions_.release_controller(); }),
      clock_(game_input_steady_ms) {}

void game_input::poll(key_receiver* receiver, bool wait) {
    // Keys nobody fetched since the last poll are dropped, also those queued by a call of handle
    // between polls.
    typed_keys_.clear();
    actions_.begin_poll();
    for (std::optional<sdl::event> e = wait ? sdl::wait_event() : sdl::poll_event(); e;
         e = sdl::poll_event())
        handle(*e, receiver);
    // Checked after the queue is drained, so a Return already waiting there can still form the
    // chord, however late the poll runs. An Alt pressed at 1000 is passed on by the first poll
    // that reads 1200 or more here. This has to precede end_poll, which settles entry 11 from the
    // tick's final state.
    if (held_back_ && clock_() - held_back_->since_ms >= alt_hold_back_ms)
        release_held_back(receiver);
    actions_.end_poll();
}

int game_input::next_key() {
    if (typed_keys_.empty())
        return -1;
    const std::int32_t key = typed_keys_.front();
    typed_keys_.pop_front();
    return key;
}

void game_input::handle(const sdl::event& e, key_receiver* receiver) {
    using sdl::event_type;
    switch (e.type) {
        case event_type::quit:
            // The exception leaves poll before end_poll, so the tick stays unfinished.
            throw quit_exception();
        case event_type::key_down:
        case event_type::key_up:
            handle_key(e, receiver);
            break;
        case event_type::text_input:
            if (receiver)
                handle_text(e.text, *receiver);
            break;
        case event_type::joystick_axis_motion:
            // An open gamepad reports its sticks by gamepad events too, so the raw axes count only
            // without one. Axes above 1 drive nothing.
            if (!pad_.gamepad() && e.axis <= 1)
                handle_stick(e.axis, e.value);
            break;
        case event_type::joystick_button_down:
        case event_type::joystick_button_up:
            if (pad_.is_open_joystick(e.which))
                drive_button_actions(e.button, e.down);
            break;
        case event_type::joystick_added:
            // Opens what open_controller would, and stores nothing: a stored "keyboard" stays,
            // a named controller opens when it is plugged in.
            if (!pad_.is_open())
                pad_.open_configured(config_);
            break;
        case event_type::joystick_removed:
            if (pad_.is_open_joystick(e.which))
                pad_.close();
            break;
        case event_type::gamepad_axis_motion:
            if (e.axis <= 1)
                handle_stick(e.axis, e.value);
            break;
        case event_type::gamepad_button_down:
        case event_type::gamepad_button_up:
            handle_gamepad_button(e);
            break;
        case event_type::gamepad_removed:
            if (pad_.is_open_gamepad(e.which))
                pad_.close();
            break;
        case event_type::drop_file:
            if (receiver)
                handle_drop(e.text);
            break;
        default:
            break;
    }
}

// The order of the steps matters: swallowed keys, quit keys and the chord, the held-back Alt, and
// last apply_key.
void game_input::handle_key(const sdl::event& e, key_receiver* receiver) {
    const std::int32_t key = e.key;
    const bool is_down = e.type == sdl::event_type::key_down;
    // A key of Alt+Return does nothing more until it is let go: no repeat, no action.
    if (const auto at = std::find(swallowed_.begin(), swallowed_.end(), key);
        at != swallowed_.end()) {
        if (!is_down)
            swallowed_.erase(at);
        return;
    }
    if (is_down) {
        // Tested before a held-back Alt is passed on, so the Alt of a quick Alt+F4 drives no
        // action on the way out.
        if ((key == sdl::key_f4 && (e.mod & sdl::keymod_alt)) ||
            (key == 'q' && (e.mod & sdl::keymod_gui)))
            throw quit_exception();
        if (key == sdl::key_return && (e.mod & sdl::keymod_alt)) {
            // A repeat of a Return held before Alt is no chord; it is dropped all the same.
            if (!e.repeat) {
                swallow_chord(e, receiver);
                if (toggle_full_screen_)
                    toggle_full_screen_();
            }
            return;
        }
    }
    if (held_back_) {
        // On release the stored press is applied first and the release follows through apply_key
        // at the end, so a short tap still counts as pressed in this tick. Repeats are dropped
        // while the press waits.
        if (key == held_back_->press.key) {
            // Let go before its time: a short press, as it would have been.
            if (!is_down)
                release_held_back(receiver);
            else
                return;
        } else if (is_down) {
            // Alt goes in before the newer key, which keeps the order of the presses. The release
            // of some other key leaves Alt waiting.
            release_held_back(receiver);
        }
    }
    // Repeats are left out: once the time has run out, a repeat of the same Alt must not be held
    // back afresh.
    if (is_down && !e.repeat && game_input_is_alt(key) && !held_back_) {
        held_back_ = held_back_key{e, clock_()};
        return;
    }
    apply_key(e, receiver);
}

void game_input::release_held_back(key_receiver* receiver) {
    if (!held_back_)
        return;
    const sdl::event press = held_back_->press;
    // Emptied before apply_key, which may call the receiver: should that throw, the press is not
    // delivered a second time. The copy above is needed because this destroys the stored event.
    held_back_.reset();
    apply_key(press, receiver);
}

// Return is always let go, an Alt only if the modifiers show it down. A key listed twice in
// swallowed_ would lose one entry on its release, and the other would eat its next press.
void game_input::swallow_chord(const sdl::event& e, key_receiver* receiver) {
    held_back_.reset();
    std::vector<std::int32_t> keys{e.key};
    if (e.mod & sdl::keymod_left_alt)
        keys.push_back(sdl::key_left_alt);
    if (e.mod & sdl::keymod_right_alt)
        keys.push_back(sdl::key_right_alt);
    for (const std::int32_t key : keys) {
        // An Alt held longer than it is held back drives its actions already.
        sdl::event up;
        // A made-up release: the real one will be swallowed, so without this an action the key
        // already drives would stay held.
        up.type = sdl::event_type::key_up;
        up.key = key;
        apply_key(up, receiver);
        // Once each: Return again with Alt still held is another chord with the same Alt.
        if (std::find(swallowed_.begin(), swallowed_.end(), key) == swallowed_.end())
            swallowed_.push_back(key);
    }
}

void game_input::apply_key(const sdl::event& e, key_receiver* receiver) {
    const std::int32_t key = e.key;
    const bool is_down = e.type == sdl::event_type::key_down;
    bool used = false;
    // Whether the key drives an action the screen reads; one held as the screen was opened, and
    // so ignored, does not reach it by its repeats either.
    bool heard = false;
    for (int action = 0; action < action_count; ++action) {
        if (bindings_.key(action) == key) {
            actions_.set_source(action, bound_key_slot, is_down);
            used = true;
            // Asked after set_source, so that a new press has already ended the ignoring.
            heard = heard || !actions_.ignores(action);
        }
    }
    for (int action = 0; action < action_count; ++action) {
        // An entry of -1 ends a shorter list. Each default has its own slot, so with two keys of
        // one action down, letting go of one leaves the action held.
        for (int j = 0; j < default_key_count && default_keys[action][j] != -1; ++j) {
            if (default_keys[action][j] != key)
                continue;
            // Set even where a binding has taken the default away, so such a key is not handed out
            // by next_key.
            used = true;
            // A key reaches an action through one slot at most: its bound key is taken too.
            if (!bindings_.key_taken(action, key))
                actions_.set_source(action, first_default_key_slot + j, is_down);
            heard = heard || !actions_.ignores(action);
        }
    }
    // Releases only change the action table; next_key and the receiver get presses, repeats
    // included.
    if (!is_down)
        return;
    if (!used)
        typed_keys_.push_back(key);
    if (receiver && (heard || !used))
        receiver->on_key(0, key);
}

void game_input::handle_text(const std::string& text, key_receiver& receiver) {
    // Text from the system is outside input: each ill-formed sequence types U+FFFD.
    const std::string valid = replace_invalid_utf8(text);
    // The unchecked decoder moves the iterator itself and relies on the replacement above;
    // ill-formed bytes could carry it past the end.
    for (auto it = valid.begin(); it != valid.end();)
        receiver.on_key(static_cast<int>(utf8::unchecked::next(it)), 0);
}

void game_input::handle_drop(const std::string& name) {
    if (!utf8::is_valid(name.begin(), name.end())) {
        log_message(3, "Ignoring a dropped file whose name is not valid UTF-8: '%s'", name);
        return;
    }
    if (import_saved_game_)
        import_saved_game_(name);
}

// Axis 0 drives actions 0 and 1, axis 1 actions 2 and 3. Both are set each time, so a swing from
// 20000 to -20000 in one event lets one go and presses the other; exactly 16384 presses neither.
void game_input::handle_stick(int axis, std::int16_t value) {
    actions_.set_source(2 * axis, controller_slot, value < -stick_limit);
    actions_.set_source(2 * axis + 1, controller_slot, value > stick_limit);
}

bool game_input::drive_button_actions(int button, bool is_down) {
    bool matched = false;
    // Runs through every row, as one button may be bound to several actions.
    for (int row = 0; row < button_row_count; ++row) {
        if (bindings_.button(row) == button) {
            actions_.set_source(first_button_action + row, controller_slot, is_down);
            matched = true;
        }
    }
    return matched;
}

void game_input::handle_gamepad_button(const sdl::event& e) {
    const bool is_down = e.type == sdl::event_type::gamepad_button_down;
    // A binding wins over the D-pad's directions: a D-pad button bound to jump does not also move.
    if (pad_.is_open_gamepad(e.which) && drive_button_actions(e.button, is_down))
        return;
    switch (e.button) {
        case sdl::gamepad_button_dpad_up:
            actions_.set_dpad(up, is_down);
            break;
        case sdl::gamepad_button_dpad_down:
            actions_.set_dpad(down, is_down);
            break;
        case sdl::gamepad_button_dpad_left:
            actions_.set_dpad(left, is_down);
            break;
        case sdl::gamepad_button_dpad_right:
            actions_.set_dpad(right, is_down);
            break;
        default:
            break;
    }
}

void game_input::open_controller() {
    pad_.open_configured(config_);
    // Fetched in its own statement to fix the order of the two lookups, which is unspecified among
    // the arguments of one call. The reference has to stay valid across the second lookup.
    config_section& keyboard = config_.section("keyboard");
    bindings_.load(keyboard, config_.section("joystick"));
}

void game_input::select_controller(int n) {
    pad_.select(n, config_);
}

void game_input::close_controller() {
    pad_.close();
}

void game_input::bind_key(int action, std::int32_t key) {
    bindings_.bind_key(action, key, config_);
}

void game_input::bind_joystick_button(int row, std::int32_t button) {
    bindings_.bind_button(row, button, config_);
}

std::string game_input::key_name(int action) const {
    return sdl::get_key_name(bindings_.key(action));
}

void game_input::set_full_screen_toggle(std::function<void()> toggle) {
    toggle_full_screen_ = std::move(toggle);
}

void game_input::set_saved_game_import(std::function<void(const std::string&)> import) {
    import_saved_game_ = std::move(import);
}

void game_input::set_clock(std::function<std::uint64_t()> clock) {
    // Never left empty, since clock_ is called without a test. Change it only while no Alt is held
    // back, as the stored time and the later reading must come from one clock.
    clock_ = clock ? std::move(clock) : std::function<std::uint64_t()>(game_input_steady_ms);
}

}  // namespace tarvine::corvel
