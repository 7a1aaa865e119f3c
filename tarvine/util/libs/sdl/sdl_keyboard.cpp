#include "tarvine/util/libs/sdl/sdl_keyboard.hpp"

#include <SDL.h>

#include <array>
#include <utility>

#include "tarvine/util/unicode.hpp"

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

}  // namespace tarvine::sdl
