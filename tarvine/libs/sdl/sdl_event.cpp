/*
 * Translates between SDL2's event union and the engine's own record, in both directions. Polling
 * and waiting take an event from SDL's queue and turn it into a record; pushing builds the union
 * from a record and queues it, so a pushed event comes back through the same translation as a real
 * one. Key numbers are converted both ways, and device-added events swap SDL2's device index for
 * an instance id. Dropped texts are heap strings that travel with the event, so each direction has
 * to settle who frees them.
 */
#include "tarvine/libs/sdl/sdl_event.hpp"

#include <SDL.h>

#include <cstring>
#include <memory>

#include "tarvine/core/error.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"

namespace tarvine::sdl {

namespace {

// How long a wait goes at most before SDL looks for a quit signal again, in milliseconds.
constexpr int quit_signal_look_ms = 250;

struct sdl_free_deleter {
    void operator()(char* text) const { SDL_free(text); }
};
using sdl_text = std::unique_ptr<char, sdl_free_deleter>;

// The range also takes in the events that begin and complete a drop; these normally carry a null
// pointer, which the owner in from_sdl accepts.
bool is_drop(Uint32 type) {
    return type >= SDL_DROPFILE && type <= SDL_DROPCOMPLETE;
}

joystick_id id_of_device_index(int index) {
    return SDL_JoystickGetDeviceInstanceID(index);
}

// Searches the devices connected now, since an index is good only until the device list changes.
// Returns -1 when none has the id.
int device_index_of_id(joystick_id id) {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id)
            return index;
    return -1;
}

// Copies everything the record needs, so the result does not depend on SDL's memory. Event types
// without a case come back as type none.
event from_sdl(const SDL_Event& e) {
    // Owned at once, so that nothing below can lose it.
    const sdl_text dropped(is_drop(e.type) ? e.drop.file : nullptr);
    event r;
    switch (e.type) {
        case SDL_QUIT:
            r.type = event_type::quit;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            r.type = e.type == SDL_KEYDOWN ? event_type::key_down : event_type::key_up;
            // Numbers differ only for some media and system keys: SDL2's scancode 261 becomes 262,
            // for example, and one without a current counterpart becomes 0.
            r.key = keycode_from_sdl2(e.key.keysym.sym);
            r.scancode = scancode_from_sdl2(e.key.keysym.scancode);
            r.mod = e.key.keysym.mod;
            r.down = e.key.state == SDL_PRESSED;
            r.repeat = e.key.repeat != 0;
            break;
        case SDL_TEXTINPUT:
            r.type = event_type::text_input;
            // The length is bounded by the array, so a text that fills it without a terminator is
            // not read past its end.
            r.text.assign(e.text.text, strnlen(e.text.text, sizeof e.text.text));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            r.type = e.type == SDL_MOUSEBUTTONDOWN ? event_type::mouse_button_down
                                                   : event_type::mouse_button_up;
            r.button = e.button.button;
            r.down = e.button.state == SDL_PRESSED;
            r.x = e.button.x;
            r.y = e.button.y;
            break;
        case SDL_JOYAXISMOTION:
            r.type = event_type::joystick_axis_motion;
            r.which = e.jaxis.which;
            r.axis = e.jaxis.axis;
            r.value = e.jaxis.value;
            break;
        case SDL_JOYHATMOTION:
            r.type = event_type::joystick_hat_motion;
            r.which = e.jhat.which;
            r.hat = e.jhat.hat;
            r.value = e.jhat.value;
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            r.type = e.type == SDL_JOYBUTTONDOWN ? event_type::joystick_button_down
                                                 : event_type::joystick_button_up;
            r.which = e.jbutton.which;
            r.button = e.jbutton.button;
            r.down = e.jbutton.state == SDL_PRESSED;
            break;
        case SDL_JOYDEVICEADDED:
            r.type = event_type::joystick_added;
            // The added event holds a device index, looked up at once because indices shift; the
            // removed event below already holds the instance id.
            r.which = id_of_device_index(e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            r.type = event_type::joystick_removed;
            r.which = e.jdevice.which;
            break;
        case SDL_CONTROLLERAXISMOTION:
            r.type = event_type::gamepad_axis_motion;
            r.which = e.caxis.which;
            r.axis = e.caxis.axis;
            r.value = e.caxis.value;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            r.type = e.type == SDL_CONTROLLERBUTTONDOWN ? event_type::gamepad_button_down
                                                        : event_type::gamepad_button_up;
            r.which = e.cbutton.which;
            r.button = e.cbutton.button;
            r.down = e.cbutton.state == SDL_PRESSED;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            r.type = event_type::gamepad_added;
            r.which = id_of_device_index(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            r.type = event_type::gamepad_removed;
            r.which = e.cdevice.which;
            break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            r.type = e.type == SDL_DROPFILE ? event_type::drop_file : event_type::drop_text;
            if (dropped)
                r.text = dropped.get();
            break;
        default:
            break;
    }
    return r;
}

// Builds the union that from_sdl can read back. Raises for records SDL2 cannot hold; for drop
// events the result owns a heap copy of the text.
SDL_Event to_sdl(const event& r) {
    SDL_Event e;
    // Clears the whole union, so members not set below read as 0 and a copied text is already
    // terminated.
    std::memset(&e, 0, sizeof e);
    // The record's type numbers equal SDL2's for every kind listed here, so a cast is enough.
    e.type = static_cast<Uint32>(r.type);
    switch (r.type) {
        case event_type::none:
            BOOST_THROW_EXCEPTION(error("An event without a type cannot be pushed"));
        case event_type::quit:
            break;
        case event_type::key_down:
        case event_type::key_up:
            // The reverse of from_sdl's conversion: scancode 262 goes back to SDL2's 261. A number
            // in the differing range that SDL2 lacks becomes 0.
            e.key.keysym.sym = keycode_to_sdl2(r.key);
            e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode_to_sdl2(r.scancode));
            e.key.keysym.mod = r.mod;
            e.key.state = r.down ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = r.repeat ? 1 : 0;
            break;
        case event_type::text_input:
            // The array has 32 bytes and the last is kept for the terminator: 31 bytes pass, 32
            // raise.
            if (r.text.size() >= sizeof e.text.text)
                BOOST_THROW_EXCEPTION(error("A text event holds at most 31 bytes"));
            std::memcpy(e.text.text, r.text.data(), r.text.size());
            break;
        case event_type::mouse_button_down:
        case event_type::mouse_button_up:
            e.button.button = r.button;
            e.button.state = r.down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = r.x;
            e.button.y = r.y;
            break;
        case event_type::joystick_axis_motion:
            e.jaxis.which = r.which;
            e.jaxis.axis = r.axis;
            e.jaxis.value = r.value;
            break;
        case event_type::joystick_hat_motion:
            e.jhat.which = r.which;
            e.jhat.hat = r.hat;
            // The position bits fit a byte: up and right together are 1 + 2 = 3.
            e.jhat.value = static_cast<Uint8>(r.value);
            break;
        case event_type::joystick_button_down:
        case event_type::joystick_button_up:
            e.jbutton.which = r.which;
            e.jbutton.button = r.button;
            e.jbutton.state = r.down ? SDL_PRESSED : SDL_RELEASED;
            break;
        case event_type::joystick_added:
        case event_type::gamepad_added:
            // SDL2's joystick and controller device events share one layout, so this member serves
            // both. It takes an index, or -1 for a device that is gone.
            e.jdevice.which = device_index_of_id(r.which);
            break;
        case event_type::joystick_removed:
        case event_type::gamepad_removed:
            e.jdevice.which = r.which;
            break;
        case event_type::gamepad_axis_motion:
            e.caxis.which = r.which;
            e.caxis.axis = r.axis;
            e.caxis.value = r.value;
            break;
        case event_type::gamepad_button_down:
        case event_type::gamepad_button_up:
            e.cbutton.which = r.which;
            e.cbutton.button = r.button;
            e.cbutton.state = r.down ? SDL_PRESSED : SDL_RELEASED;
            break;
        case event_type::drop_file:
        case event_type::drop_text:
            // Freed by whoever takes the event, as SDL's own drop texts are.
            e.drop.file = SDL_strdup(r.text.c_str());
            break;
    }
    return e;
}

}  // namespace

// A taken event of an undescribed kind gives a record of type none, not an empty result, so a loop
// draining the queue should stop only on the empty one.
std::optional<event> poll_event() {
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return std::nullopt;
    return from_sdl(e);
}

std::optional<event> wait_event() {
    // SDL turns SIGTERM and SIGINT into its quit event as it gathers events, before it blocks:
    // a signal landing in between left the wait deaf to it until the display next sent something,
    // for ever on a window nothing happens to. A wait of bounded length gathers again.
    SDL_Event e;
    // A timeout and a failure both return 0; the check of the events subsystem tells them apart,
    // so a timeout waits again and a stopped subsystem ends the loop.
    while (!SDL_WaitEventTimeout(&e, quit_signal_look_ms))
        if (!SDL_WasInit(SDL_INIT_EVENTS))
            return std::nullopt;
    return from_sdl(e);
}

void push_event(const event& r) {
    SDL_Event e = to_sdl(r);
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // error.
    const int result = SDL_PushEvent(&e);
    if (result == 1)
        return;
    // An event that was not queued has no reader to free its text, so it is freed here, before
    // either exit below raises.
    if (is_drop(e.type))
        SDL_free(e.drop.file);
    if (result < 0)
        raise_sdl_error();
    BOOST_THROW_EXCEPTION(error("SDL dropped the pushed event"));
}

}  // namespace tarvine::sdl
