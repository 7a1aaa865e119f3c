#include "game/state/program_services.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/ui/font.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/world/tests/self_script.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::press;
using testing::release;
using testing::step_events;

// The script's answer as a number: 1 for "1" and so on, -100 for anything else (an error).
int script_answer(const std::string& source) {
    const program_services scripts;
    const std::string outcome = testing::run_as(nullptr, source);
    return outcome.size() == 1 && outcome[0] >= '0' && outcome[0] <= '9' ? outcome[0] - '0' : -100;
}

// The keys reach a box once its two characters are shown.
std::deque<step_events> when_shown(std::initializer_list<step_events> keys) {
    std::deque<step_events> s(3);
    s.insert(s.end(), keys);
    return s;
}

// The program's scripts open real story boxes, with a portrait from the demo data's tiles.
TEST(ProgramServices, ScriptsOpenStoryBoxes) {
    testing::mount_demo_data();
    default_font_name = "VeraSeBd.ttf";
    const std::vector<testing::scripted_run> rows = {
        {"a story box with a portrait, closed",
         [] {
             return script_answer(
                 "story_box(0xffff00, \"Hi\", \"young_ondrel_stand\", 0)\nreturn 1");
         },
         when_shown({press(sdl::key_left), release(sdl::key_left)}), 1},
        {"a story box menu: the second choice",
         [] { return script_answer("return story_box_menu(0xffff00, \"Hi\", \"a\", \"b\")"); },
         when_shown({press(sdl::key_down), release(sdl::key_down), press(sdl::key_return),
                     release(sdl::key_return)}),
         2},
        {"a story box menu cancelled",
         [] { return script_answer("return story_box_menu(0xffff00, \"Hi\", \"a\", \"b\")"); },
         when_shown({press(sdl::key_escape), release(sdl::key_escape)}), 0},
    };
    testing::expect_scripted_runs(rows);
}

}  // namespace
}  // namespace tarvine::corvel
