#include "game/screens/help.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/input/input.hpp"
#include "game/screens/tests/screen_script.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::key_event;
using testing::run_on_demo_data;

constexpr std::int32_t space_key = 0x20;

// One poll with the keys going down, the screen's step, then the keys let go.
int step_with(HelpInteraction& help, const std::vector<std::int32_t>& down) {
    for (std::int32_t k : down)
        sdl::push_event(key_event(k, true));
    poll_input(nullptr, false);
    const int result = help.update();
    for (std::int32_t k : down)
        sdl::push_event(key_event(k, false));
    poll_input(nullptr, false);
    return result;
}

TEST(HelpScreen, DirectionsLeafThroughThePagesAndWrap) {
    const struct {
        const char* name;
        int start;
        std::vector<std::int32_t> keys;
        int page;
    } cases[] = {
        {"up from the first page shows the last", 0, {sdl::key_up}, 5},
        {"left from the first page shows the last", 0, {sdl::key_left}, 5},
        {"right from the last page shows the first", 5, {sdl::key_right}, 0},
        {"down from the last page shows the first", 5, {sdl::key_down}, 0},
        {"right goes one page on", 2, {sdl::key_right}, 3},
        {"left and right in one step stay", 2, {sdl::key_left, sdl::key_right}, 2},
        {"up and down in one step stay", 0, {sdl::key_up, sdl::key_down}, 0},
        {"a start page below 0 is the first", -3, {}, 0},
        {"a start page past the last is the last", 9, {}, 5},
    };
    run_on_demo_data([&](fake_clock&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            HelpInteraction help(c.start);
            EXPECT_EQ(step_with(help, c.keys), 0);
            EXPECT_EQ(help.page(), c.page);
        }
    });
}

// On the modal loop: the menu key that opened the screen is still down; its release keeps the
// screen, a new press keeps it while held, and the release after it ends the screen. A screen
// that ended early would leave steps of the script undone.
TEST(HelpScreen, EndsOnReleaseOfAMenuPressMadeWhileShown) {
    run_on_demo_data([](fake_clock&) {
        sdl::push_event(key_event(sdl::key_escape, true));
        poll_input(nullptr, false);
        const auto next_step = [] { return true; };
        const auto push = [](bool down) {
            return [down] { sdl::push_event(key_event(sdl::key_escape, down)); };
        };
        testing::screen_script script;
        script.then(next_step, push(false));
        script.then(next_step, push(true));
        script.then(next_step, [] {});
        script.then(next_step, push(false));
        show_help(0);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(interaction_stack().empty());
    });
}

// Each page as it is drawn, with the footer of its number.
TEST(HelpScreen, PagePictures) {
    run_on_demo_data([](fake_clock&) {
        for (int page = 0; page < help_page_count; ++page) {
            SCOPED_TRACE(page);
            const HelpInteraction help(page);
            testing::expect_drawn_picture("help_page_" + std::to_string(page + 1),
                                          [&] { help.draw(); });
        }
    });
}

TEST(HelpScreen, KeyCodesNameTheBoundKeysAndBracesHighlight) {
    const std::string cyan = "{00ffff:";
    const struct {
        const char* text;
        std::string markup;
    } cases[] = {
        {"$l $r $u $d", cyan + "left key (Left)} " + cyan + "right key (Right)} " + cyan +
                            "up key (Up)} " + cyan + "down key (Down)}"},
        {"$j$f$s$m", cyan + "jump key (Z)}" + cyan + "fire key (X)}" + cyan +
                         "status key (Space)}" + cyan + "menu key (Escape)}"},
        {"a$qb $$c", "ab c"},
        {"$L", ""},
        {"end$", "end"},
        {"no markup at all", "no markup at all"},
        {"Press {z} now", "Press " + cyan + "z} now"},
    };
    run_on_demo_data([&](fake_clock&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(help_markup(c.text), c.markup);
        }
    });
}

// The laid-out text: the expansion in cyan between the words in the drawing colour, and a key
// whose name is a brace shows that brace without breaking the highlight.
TEST(HelpScreen, AddedTextsShowKeyNamesInCyan) {
    const struct {
        std::int32_t jump_key;
        std::string shown;
    } cases[] = {{space_key, "jump key (Space)"}, {'{', "jump key ({)"}, {'}', "jump key (})"}};
    run_on_demo_data([&](fake_clock&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shown);
            Input::bind_key(Input::jump, c.jump_key);
            help_page page;
            page.add_text("Then $j to jump.", 16, 48, 608);
            ASSERT_EQ(page.texts().size(), 1u);
            const text_line line{{"Then ", -1}, {c.shown, 0x00ffff}, {" to jump.", -1}};
            EXPECT_EQ(page.texts()[0].block.lines(), std::vector<text_line>{line});
        }
    });
}

}  // namespace
}  // namespace tarvine::corvel
