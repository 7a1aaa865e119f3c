/*
 * Checks the translation between SDL2's scancodes and keycodes and the current ones, which differ
 * over part of the range, and the keyboard wrappers that take current numbers while SDL2 does the
 * work. A key without a character is its scancode with the mask bit set, so the key checks reuse
 * the scancode pairs. The tests of numbers and names run without starting SDL; those of layout,
 * key state and text input hold its video part through a fixture.
 */
#include "tarvine/libs/sdl/sdl_keyboard.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <utf8.h>

#include <cstdint>
#include <string>

#include "tarvine/libs/sdl/sdl_system.hpp"

namespace tarvine::sdl {
namespace {

TEST(SdlKeyboard, ScancodesOfTheDifferingRangeMapBothWays) {
    const struct {
        std::int32_t sdl2;
        std::int32_t current;
    } pairs[] = {
        {SDL_SCANCODE_AUDIONEXT, 267},
        {SDL_SCANCODE_AUDIOPREV, 268},
        {SDL_SCANCODE_AUDIOSTOP, 269},
        {SDL_SCANCODE_AUDIOPLAY, 262},
        {SDL_SCANCODE_MEDIASELECT, 272},
        {SDL_SCANCODE_AC_SEARCH, 280},
        {SDL_SCANCODE_AC_BOOKMARKS, 286},
        {SDL_SCANCODE_EJECT, 270},
        {SDL_SCANCODE_SLEEP, 258},
        {SDL_SCANCODE_AUDIOREWIND, 266},
        {SDL_SCANCODE_AUDIOFASTFORWARD, 265},
        // Outside the range nothing changes.
        {0, 0},
        {SDL_SCANCODE_A, SDL_SCANCODE_A},
        {SDL_SCANCODE_MODE, 257},
        {SDL_SCANCODE_SOFTLEFT, 287},
        {SDL_SCANCODE_ENDCALL, 290},
        {-5, -5},
        {100000, 100000},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(scancode_from_sdl2(p.sdl2), p.current) << p.sdl2;
        EXPECT_EQ(scancode_to_sdl2(p.current), p.sdl2) << p.current;
        // AUDIONEXT is 258 (0x102) in SDL2 and 267 (0x10B) in current numbers, so key 0x40000102
        // must become 0x4000010B and back.
        const std::int32_t key = p.sdl2 | keycode_scancode_mask;
        // Zero and negative numbers are checked as scancodes alone. In two's complement -5 already
        // has the mask bit set, so the or above leaves it at -5 and forms no new key.
        if (p.sdl2 > 0) {
            EXPECT_EQ(keycode_from_sdl2(key), p.current | keycode_scancode_mask) << p.sdl2;
            EXPECT_EQ(keycode_to_sdl2(p.current | keycode_scancode_mask), key) << p.current;
        }
    }
    // SDL2's second mute key becomes the one mute key, which maps back to SDL2's first.
    EXPECT_EQ(scancode_from_sdl2(SDL_SCANCODE_AUDIOMUTE), SDL_SCANCODE_MUTE);
    // Two SDL2 codes meet in one here, so mute cannot stand among the pairs above, which must map
    // back to where they came from.
    EXPECT_EQ(scancode_to_sdl2(SDL_SCANCODE_MUTE), SDL_SCANCODE_MUTE);
}

TEST(SdlKeyboard, CodesWithoutCounterpartBecomeUnknown) {
    for (const std::int32_t sdl2 :
         {SDL_SCANCODE_WWW, SDL_SCANCODE_MAIL, SDL_SCANCODE_CALCULATOR, SDL_SCANCODE_COMPUTER,
          SDL_SCANCODE_BRIGHTNESSDOWN, SDL_SCANCODE_KBDILLUMUP, SDL_SCANCODE_APP1,
          SDL_SCANCODE_APP2}) {
        EXPECT_EQ(scancode_from_sdl2(sdl2), 0) << sdl2;
        // The key must become a plain 0 as well, not the bare mask bit with an empty scancode
        // under it.
        EXPECT_EQ(keycode_from_sdl2(sdl2 | keycode_scancode_mask), 0) << sdl2;
    }
    // WAKE, CHANNEL_INCREMENT, MEDIA_PAUSE, MEDIA_PLAY_PAUSE, AC_NEW, AC_PROPERTIES.
    for (const std::int32_t current : {259, 260, 263, 271, 273, 279}) {
        EXPECT_EQ(scancode_to_sdl2(current), 0) << current;
        EXPECT_EQ(keycode_to_sdl2(current | keycode_scancode_mask), 0) << current;
    }
}

TEST(SdlKeyboard, KeyCodesWithoutTheScancodeBitPassUnchanged) {
    // Characters may equal numbers of the differing range.
    for (const std::int32_t key : {0, 0x61, 258, 286, 0x20AC, -1, -0x3FFFFEFE}) {
        // 258 and 286 are scancodes that would be renumbered, but without the mask bit they are
        // characters. The last number is 0xC0000102: it has the mask bit and 258 in its low bits,
        // yet being negative it must pass unchanged too.
        EXPECT_EQ(keycode_from_sdl2(key), key) << key;
        EXPECT_EQ(keycode_to_sdl2(key), key) << key;
    }
}

TEST(SdlKeyboard, KeyNamesAreValidUtf8ForAnyNumber) {
    const struct {
        std::int32_t key;
        const char* name;
    } cases[] = {
        {'z', "Z"},
        {0x0D, "Return"},
        {0x40000050, "Left"},
        {0x4000010B, "AudioNext"},  // the current next-track key
        {0, ""},
        {0x20AC, "\u20AC"},
        {0xD800, "\uFFFD"},    // SDL2 encodes the surrogate
        {0x1FFFFF, "\uFFFD"},  // and a number past U+10FFFF
        {0x4000FFFF, ""},
    };
    // 0x4000010B has to be translated before SDL2 is asked, because scancode 267 is SDL2's
    // COMPUTER key.
    for (const auto& c : cases)
        EXPECT_EQ(get_key_name(c.key), c.name) << c.key;
    // What these are called is left open; the names must just be valid UTF-8. 0x110000 is the
    // first number past Unicode's last code point.
    for (const std::int32_t key : {-1, 0x7FFFFFFF, 0x110000, 0x3FFFFFFF, -0x40000000}) {
        const std::string name = get_key_name(key);
        EXPECT_TRUE(utf8::is_valid(name.begin(), name.end())) << key;
    }
}

TEST(SdlKeyboard, KeysFromNames) {
    const struct {
        std::string name;
        std::int32_t key;
    } cases[] = {
        {"Return", 0x0D},
        {"return", 0x0D},
        {"A", 'a'},
        {"Left Shift", 0x400000E1},
        {"AudioNext", 0x4000010B},  // the current next-track key
        {"\u20AC", 0x20AC},
        {"", 0},
        {"Bogus", 0},
        {std::string("A\0B", 3), 0},  // SDL would read "A"
        {std::string("\0", 1), 0},
    };
    // A letter's key is its lower-case character, so "A" gives 'a', although the name of such a
    // key is upper case.
    for (const auto& c : cases)
        EXPECT_EQ(get_key_from_name(c.name), c.key) << c.name;
}

// The layout that maps scancodes and keys starts with SDL's video part.
class SdlKeyboardLayout : public ::testing::Test {
protected:
    sdl_system sdl_{sdl_init_video};
};

TEST_F(SdlKeyboardLayout, KeysAndScancodesInCurrentNumbers) {
    const struct {
        std::int32_t scancode;
        std::int32_t key;
    } pairs[] = {
        {SDL_SCANCODE_A, 'a'}, {SDL_SCANCODE_RETURN, 0x0D}, {SDL_SCANCODE_LSHIFT, 0x400000E1},
        {267, 0x4000010B},  // next track
        {258, 0x40000102},  // sleep
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(get_key_from_scancode(p.scancode), p.key) << p.scancode;
        EXPECT_EQ(get_scancode_from_key(p.key), p.scancode) << p.key;
    }
    // 259 is a current scancode without an SDL2 counterpart, and 512 is the first number past
    // SDL2's scancode table.
    for (const std::int32_t scancode : {0, -1, 259, 512, 100000})
        EXPECT_EQ(get_key_from_scancode(scancode), 0) << scancode;
    EXPECT_EQ(get_scancode_from_key(0x1FFFFF), 0);
}

TEST_F(SdlKeyboardLayout, KeyboardStateBySetter) {
    EXPECT_FALSE(is_scancode_down(SDL_SCANCODE_B));
    set_scancode_down(SDL_SCANCODE_B, true);
    EXPECT_TRUE(is_scancode_down(SDL_SCANCODE_B));
    // Reading SDL's own array shows that the setter changes the state SDL itself reports, not a
    // copy kept beside it.
    EXPECT_NE(SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_B], 0);
    set_scancode_down(267, true);  // SDL2's AUDIONEXT
    EXPECT_NE(SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_AUDIONEXT], 0);
    EXPECT_TRUE(is_scancode_down(267));
    set_scancode_down(SDL_SCANCODE_B, false);
    set_scancode_down(267, false);
    EXPECT_FALSE(is_scancode_down(SDL_SCANCODE_B));
    EXPECT_FALSE(is_scancode_down(267));
    // Outside SDL's state: ignored, and never down.
    for (const std::int32_t scancode : {0, -1, 259, 512, -2147483647 - 1}) {
        // 259 is AUDIOPREV in SDL2's numbers, so a setter that skipped the translation would press
        // that key here.
        set_scancode_down(scancode, true);
        EXPECT_FALSE(is_scancode_down(scancode)) << scancode;
    }
}

TEST_F(SdlKeyboardLayout, TextInputSwitchesOnAndOff) {
    // SDL2 may switch text input on by itself when video starts, so the test first brings it to a
    // known state.
    stop_text_input(nullptr);
    EXPECT_FALSE(text_input_active(nullptr));
    EXPECT_FALSE(SDL_IsTextInputActive());
    start_text_input(nullptr);
    EXPECT_TRUE(text_input_active(nullptr));
    EXPECT_TRUE(SDL_IsTextInputActive());
    stop_text_input(nullptr);
    EXPECT_FALSE(text_input_active(nullptr));
}

}  // namespace
}  // namespace tarvine::sdl
