#pragma once

// Shared pieces of the input library's tests: SDL started headless with its keyboard layout,
// log lines checked for their level, and printing of the records in failure messages.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tarvine/input/raw_input_channel.hpp"
#include "tarvine/input/sdl_button.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {

inline void PrintTo(const raw_input_channel& c, std::ostream* out) {
    *out << "(" << c.type << ", " << c.device << ", " << c.code << ", " << c.extra << ")";
}

inline void PrintTo(const sdl_button& b, std::ostream* out) {
    *out << "button(" << b.type << ", " << b.device << ", " << b.code << ", " << b.extra << ")";
}

namespace testing {

// The texts of the captured lines, each of which must be an error (level 4).
inline std::vector<std::string> error_lines(const log_capture& capture) {
    std::vector<std::string> texts;
    for (const auto& line : capture.lines()) {
        EXPECT_EQ(line.level, 4) << line.text;
        texts.push_back(line.text);
    }
    return texts;
}

// SDL's video part sets up the keyboard layout that turns scancodes into keys.
class sdl_input_test : public ::testing::Test {
protected:
    sdl_system sdl_{sdl_init_video | sdl_init_joystick};
};

}  // namespace testing
}  // namespace tarvine
