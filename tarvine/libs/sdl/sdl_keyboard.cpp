#include "tarvine/libs/sdl/sdl_keyboard.hpp"

#include <SDL.h>

#include <array>
#include <optional>
#include <utility>

#include "tarvine/core/utf8_repair.hpp"

namespace tarvine::sdl {

namespace {

constexpr std::int32_t first_differing = 258;
constexpr std::int32_t last_differing = 286;

// SDL2's scancodes 258 to 286 in the current numbers, 0 where the current interface has none.
constexpr std::array<std::int32_t, last_differing - first_differing + 1> current_of_sdl2{
    267,  // AUDIONEXT: MEDIA_NEXT_TRACK
    268,  // AUDIOPREV: MEDIA_PREVIOUS_TRACK
    269,  // AUDIOSTOP: MEDIA_STOP
    262,  // AUDIOPLAY: MEDIA_PLAY
    127,  // AUDIOMUTE: MUTE
    272,  // MEDIASELECT: MEDIA_SELECT
    0,    // WWW
    0,    // MAIL
    0,    // CALCULATOR
    0,    // COMPUTER
    280,  // AC_SEARCH
    281,  // AC_HOME
    282,  // AC_BACK
    283,  // AC_FORWARD
    284,  // AC_STOP
    285,  // AC_REFRESH
    286,  // AC_BOOKMARKS
    0,    // BRIGHTNESSDOWN
    0,    // BRIGHTNESSUP
    0,    // DISPLAYSWITCH
    0,    // KBDILLUMTOGGLE
    0,    // KBDILLUMDOWN
    0,    // KBDILLUMUP
    270,  // EJECT: MEDIA_EJECT
    258,  // SLEEP
    0,    // APP1
    0,    // APP2
    266,  // AUDIOREWIND: MEDIA_REWIND
    265,  // AUDIOFASTFORWARD: MEDIA_FAST_FORWARD
};

// The scancode in SDL2's numbers when SDL2 has it, else none.
std::optional<SDL_Scancode> sdl2_scancode(std::int32_t scancode) {
    const std::int32_t sdl2 = scancode_to_sdl2(scancode);
    if (sdl2 <= SDL_SCANCODE_UNKNOWN || sdl2 >= SDL_NUM_SCANCODES)
        return std::nullopt;
    return static_cast<SDL_Scancode>(sdl2);
}

// SDL's keyboard state: one entry per SDL2 scancode.
Uint8* keyboard_state() {
    // SDL hands it out read-only for users; the array itself is SDL's ordinary mutable state.
    return const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
}

// While it lives, SDL logs none of the errors it sets: a name that SDL does not know is an
// ordinary answer of a lookup, which SDL would report in the log as an invalid parameter.
class quiet_sdl_errors {
public:
    quiet_sdl_errors() : priority_(SDL_LogGetPriority(SDL_LOG_CATEGORY_ERROR)) {
        SDL_LogSetPriority(SDL_LOG_CATEGORY_ERROR, SDL_LOG_PRIORITY_CRITICAL);
    }
    ~quiet_sdl_errors() { SDL_LogSetPriority(SDL_LOG_CATEGORY_ERROR, priority_); }
    quiet_sdl_errors(const quiet_sdl_errors&) = delete;
    quiet_sdl_errors& operator=(const quiet_sdl_errors&) = delete;

private:
    SDL_LogPriority priority_;
};

bool in_differing_range(std::int32_t scancode) {
    return scancode >= first_differing && scancode <= last_differing;
}

// The key code with its scancode part mapped by `map`; other key codes pass unchanged.
template <typename Map>
std::int32_t map_keycode(std::int32_t keycode, Map map) {
    if (keycode < 0 || !(keycode & keycode_scancode_mask))
        return keycode;
    const std::int32_t scancode = keycode & ~keycode_scancode_mask;
    if (!in_differing_range(scancode))
        return keycode;
    const std::int32_t mapped = map(scancode);
    return mapped == 0 ? 0 : (mapped | keycode_scancode_mask);
}

}  // namespace

std::int32_t scancode_from_sdl2(std::int32_t sdl2_scancode) {
    if (!in_differing_range(sdl2_scancode))
        return sdl2_scancode;
    return current_of_sdl2[static_cast<std::size_t>(sdl2_scancode - first_differing)];
}

std::int32_t scancode_to_sdl2(std::int32_t scancode) {
    if (!in_differing_range(scancode))
        return scancode;
    for (std::size_t i = 0; i < current_of_sdl2.size(); ++i)
        if (current_of_sdl2[i] == scancode)
            return first_differing + static_cast<std::int32_t>(i);
    return 0;
}

std::int32_t keycode_from_sdl2(std::int32_t sdl2_keycode) {
    return map_keycode(sdl2_keycode, scancode_from_sdl2);
}

std::int32_t keycode_to_sdl2(std::int32_t keycode) {
    return map_keycode(keycode, scancode_to_sdl2);
}

std::string get_key_name(std::int32_t keycode) {
    // SDL2 encodes any other number as if it were a code point, surrogates and values past
    // U+10FFFF included.
    return replace_invalid_utf8(SDL_GetKeyName(static_cast<SDL_Keycode>(keycode_to_sdl2(keycode))));
}

std::int32_t get_key_from_name(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        return 0;
    const quiet_sdl_errors quiet;
    return keycode_from_sdl2(SDL_GetKeyFromName(name.c_str()));
}

std::int32_t get_key_from_scancode(std::int32_t scancode) {
    const auto sdl2 = sdl2_scancode(scancode);
    return sdl2 ? keycode_from_sdl2(SDL_GetKeyFromScancode(*sdl2)) : 0;
}

std::int32_t get_scancode_from_key(std::int32_t keycode) {
    return scancode_from_sdl2(SDL_GetScancodeFromKey(keycode_to_sdl2(keycode)));
}

bool is_scancode_down(std::int32_t scancode) {
    const auto sdl2 = sdl2_scancode(scancode);
    return sdl2 && keyboard_state()[*sdl2] != 0;
}

void start_text_input(SDL_Window*) {
    SDL_StartTextInput();
}

void stop_text_input(SDL_Window*) {
    SDL_StopTextInput();
}

bool text_input_active(SDL_Window*) {
    return SDL_IsTextInputActive() == SDL_TRUE;
}

void set_scancode_down(std::int32_t scancode, bool down) {
    if (const auto sdl2 = sdl2_scancode(scancode))
        keyboard_state()[*sdl2] = down ? 1 : 0;
}

}  // namespace tarvine::sdl
