#include "game/ui/window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/gfx/draw.hpp"
#include "game/input/input.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/tests/picture_check.hpp"
#include "game/ui/tests/window_fixtures.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;

// Answers `result` from its first update; counts what reaches it.
class counting_content final : public WindowInteraction {
public:
    explicit counting_content(int result) : result_(result) {}
    void draw(int, int) const override { ++draws; }
    int update() override {
        ++updates;
        return result_;
    }
    void on_key(int, int key) override { keys.push_back(key); }
    mutable int draws = 0;
    int updates = 0;
    std::vector<int> keys;

private:
    int result_;
};

TEST(PulldownWindow, SlidesInRunsTheContentAndSlidesOutBeforeAnswering) {
    counting_content content(4);
    PulldownInteractionImpl window(content, 100, 40, 270, 220);
    EXPECT_EQ(window.y(), -40);
    std::vector<int> results;
    int lowest = window.y();
    while (results.size() < 200 && (results.empty() || results.back() == 0)) {
        if (window.current_phase() == PulldownInteractionImpl::phase::sliding_in)
            window.on_key(0, 'a');
        results.push_back(window.update());
        lowest = std::max(lowest, window.y());
        EXPECT_LE(content.updates, 1);
    }
    // 33 steps down by 8 (stopping 4 pixels past the centre), one to stand, the content's
    // step, 33 steps up, and the answer.
    std::vector<int> expected(68, 0);
    expected.push_back(4);
    EXPECT_EQ(results, expected);
    EXPECT_EQ(lowest, 224);
    EXPECT_EQ(window.y(), -40);
    EXPECT_EQ(content.updates, 1);
    EXPECT_EQ(content.keys, std::vector<int>(34, 'a'));  // while sliding in and standing
}

TEST(Window, BoxesChosenWithKeyPresses) {
    using testing::press;
    using testing::release;
    // A pull-down takes its keys once it has slid in.
    const auto after_sliding = [&](std::int32_t k) {
        std::deque<testing::step_events> s(40);
        s.push_back(press(k));
        return s;
    };
    const std::vector<testing::scripted_run> rows = {
        {"the first item",
         [] {
             return menu_box("Pick", {"A", "B", "C"}, 0);
         },
         {press(sdl::key_return)},
         0},
        {"the second item",
         [] {
             return menu_box("Pick", {"A", "B", "C"}, 0);
         },
         {press(sdl::key_down), release(sdl::key_down), press(sdl::key_return)},
         1},
        {"the item selected first",
         [] {
             return menu_box("Pick", {"A", "B", "C"}, 2);
         },
         {press(sdl::key_return)},
         2},
        {"cancelled",
         [] {
             return menu_box("Pick", {"A", "B"}, 1);
         },
         {press(sdl::key_escape)},
         -1},
        {"a disabled item keeps the box open",
         [] {
             menu with_disabled;  // laid out in the child, where the fonts are
             with_disabled.add_text_item("Yes");
             with_disabled.add_text_item("No", false);
             return menu_box("Pick", with_disabled);
         },
         {press(sdl::key_down), press(sdl::key_return), {}, press(sdl::key_escape)},
         -1},
        {"a pull-down",
         [] {
             return pulldown_menu_box({"A", "B"}, 1);
         },
         after_sliding(sdl::key_return), 1},
        {"a text box closes on a move",
         [] {
             text_box("Hello");
             return 7;
         },
         {press(sdl::key_left)},
         7},
        {"a pull-down text box",
         [] {
             pulldown_text_box("Hello");
             return 8;
         },
         after_sliding(sdl::key_return), 8},
    };
    testing::expect_scripted_runs(rows);
}

// A press counts once, whenever it falls. Down pressed and let go within one poll moves the
// selection; Return pressed and let go within one poll while a pull-down slides in chooses once
// it stands still (and Escape later finds no menu to cancel);
// Down held as a window is made, for longer than it takes to slide in and repeat, does not move
// its selection, and a fresh press of Return chooses the item selected first.
TEST(Window, EachPressReachesTheWindowOnce) {
    using testing::press;
    using testing::release;
    const testing::step_events tapped_return{testing::key_event(sdl::key_return, true),
                                             testing::key_event(sdl::key_return, false)};
    std::deque<testing::step_events> while_sliding(5);
    while_sliding.push_back(tapped_return);
    while_sliding.resize(60);
    while_sliding.push_back(press(sdl::key_escape));
    std::deque<testing::step_events> held_down(100);
    held_down.push_back(release(sdl::key_down));
    held_down.push_back(press(sdl::key_return));
    const auto down_held_first = [](const std::function<int()>& box) {
        return [box] {
            sdl::push_event(testing::key_event(sdl::key_down, true));
            poll_input(nullptr, false);
            return box();
        };
    };
    const std::vector<testing::scripted_run> rows = {
        {"a press let go in the poll that read it",
         [] {
             return menu_box("Pick", {"A", "B", "C"}, 0);
         },
         {{testing::key_event(sdl::key_down, true), testing::key_event(sdl::key_down, false)},
          press(sdl::key_return)},
         1},
        {"a press let go while a pull-down slides in",
         [] {
             return pulldown_menu_box({"A", "B"}, 1);
         },
         while_sliding, 1},
        {"the key held as a pull-down is made", down_held_first([] {
             return pulldown_menu_box({"A", "B", "C", "D", "E"}, 0);
         }),
         held_down, 0},
        {"the key held as a window is made", down_held_first([] {
             return menu_box("Pick", {"A", "B", "C", "D", "E"}, 0);
         }),
         held_down, 0},
    };
    testing::expect_scripted_runs(rows);
}

// A window of irreversible choices takes its confirmation only from a press made once it is
// shown: Return tapped while it slides in, or while the menu before it slides away, chooses
// nothing, and Escape long after cancels it; the same Return typed ahead into a centred one made
// as the menu before has gone chooses nothing either. Down typed ahead still moves the selection,
// and a Return made once it is shown chooses; Return held from the slide on chooses nothing until
// it is let go and pressed again.
TEST(Window, AnIrreversibleWindowTakesNoConfirmationTypedAhead) {
    using testing::press;
    using testing::release;
    const testing::step_events tapped_return{testing::key_event(sdl::key_return, true),
                                             testing::key_event(sdl::key_return, false)};
    const testing::step_events tapped_down{testing::key_event(sdl::key_down, true),
                                           testing::key_event(sdl::key_down, false)};
    constexpr auto irreversible = choice_kind::irreversible;
    // Each Return typed at `at` steps, Escape at step 200.
    const auto keys = [](std::vector<std::pair<std::size_t, testing::step_events>> at) {
        std::deque<testing::step_events> s(200);
        s.push_back(press(sdl::key_escape));
        for (auto& [step, events] : at)
            s[step] = std::move(events);
        return s;
    };
    // A menu chosen at its first item by Return at step 40, then the menu under test.
    const auto after_a_menu = [](const std::function<int()>& box) {
        return [box] {
            const int first = pulldown_menu_box({"Go on"}, 0);
            return first == 0 ? box() : 100 + first;
        };
    };
    const std::vector<testing::scripted_run> rows = {
        {"Return tapped as it slides in",
         [] {
             return pulldown_menu_box({"A", "B"}, 1, irreversible);
         },
         keys({{5, tapped_return}}), -1},
        {"Return tapped as the menu before slides away", after_a_menu([] {
             return pulldown_menu_box({"A", "B"}, 1, irreversible);
         }),
         keys({{40, tapped_return}, {45, tapped_return}}), -1},
        {"Return tapped as the menu before slides away, into a centred one", after_a_menu([] {
             return menu_box("Sure?", {"A", "B"}, 1, irreversible);
         }),
         keys({{40, tapped_return}, {45, tapped_return}}), -1},
        {"Down typed ahead moves, Return once shown chooses",
         [] {
             return pulldown_menu_box({"A", "B"}, 0, irreversible);
         },
         keys({{5, tapped_down}, {5 + 60, tapped_return}}), 1},
        {"Return held from the slide on, let go and pressed again",
         [] {
             return pulldown_menu_box({"A", "B"}, 0, irreversible);
         },
         keys({{5, press(sdl::key_return)},
               {60, tapped_down},
               {100, release(sdl::key_return)},
               {120, press(sdl::key_return)}}),
         1},
    };
    testing::expect_scripted_runs(rows);
}

// The clock stands still, so the pointer shows its first frame.
class WindowPictures : public ::testing::Test {
protected:
    WindowPictures() { testing::mount_window_fixtures(); }
    fake_clock clock_;
    testing::canvas_target target_;
};

TEST_F(WindowPictures, MenuBoxWithTitleAndDisabledItem) {
    menu items;
    items.add_text_item("Continue");
    items.add_text_item("Load game", false);
    items.add_text_item("Settings");
    items.add_text_item("Quit");
    MenuInteraction box("Harrowmere", items);
    WindowInteractionImpl window(box, box.width(), box.height(), (640 - box.width()) / 2,
                                 (480 - box.height()) / 2);
    window.draw();
    testing::expect_picture("menu_box", target_.bitmap());
}

TEST_F(WindowPictures, PulldownMidSlide) {
    menu items({"Resume", "Selected"}, 1);
    items.add_text_item("Quit", false);
    MenuInteraction box("", items);
    PulldownInteractionImpl window(box, box.width(), box.height(), (640 - box.width()) / 2,
                                   (480 - box.height()) / 2);
    for (int i = 0; i < 12; ++i)
        window.update();
    window.draw();
    testing::expect_picture("pulldown_mid_slide", target_.bitmap());
}

// The black below and the content, without background or frame.
TEST_F(WindowPictures, AnEmptyWindowDrawsOnlyItsContent) {
    TextBoxInteraction box("Hello");
    for (const auto& [w, h] : {std::pair{0, 30}, std::pair{30, 0}, std::pair{-5, 30}}) {
        const std::string difference = testing::compare_drawings(
            [&, w = w, h = h] { WindowInteractionImpl(box, w, h, 100, 100).draw(); },
            [&] {
                display::fill_rect(0, 0, 640, 480, 0);
                box.draw(100, 100);
            });
        EXPECT_EQ(difference, "") << w << " by " << h;
    }
}

// A window's text may name what a saved game or a data file brings: however long, it is cut as
// such texts are, and its window keeps its frame on the canvas.
TEST_F(WindowPictures, ALongTextKeepsItsWindowOnTheCanvas) {
    std::string words;
    while (words.size() < (std::size_t{1} << 20))
        words += "a word ";
    for (const std::string& text : {words, std::string(std::size_t{1} << 20, 'x')}) {
        const TextBoxInteraction box(text);
        EXPECT_LE(box.text().char_count(), static_cast<int>(max_shown_text));
        EXPECT_LE(box.text().height() + 2 * window_frame_size, 480);
        const MenuInteraction titled(text, menu({"A", "B"}, 0));
        EXPECT_LE(titled.height() + 2 * window_frame_size, 480);
    }
}

// The cut at 4,096 bytes, where the canvas does not bound the layout first: markup takes bytes
// and no room, and fills the text up to a word that the cut ends inside. The cut is logged.
TEST_F(WindowPictures, ALongTextIsCutAtItsBytesWhereTheCanvasLeavesRoom) {
    // Markup up to 8 bytes before the cut.
    std::string markup;
    while (markup.size() + 16 <= max_shown_text)
        markup += "{ff8000:";
    const std::string text = markup + "abcdefghij";
    const std::string cut = text.substr(0, max_shown_text);
    const std::string cut_line = "of " + std::to_string(text.size()) +
                                 " bytes is shown cut to its first " +
                                 std::to_string(max_shown_text) + ": ";
    const log_capture log;
    const TextBoxInteraction box(text);
    EXPECT_EQ(box.text().char_count(), 8)
        << "a window's text is shown past its first " << max_shown_text << " bytes";
    EXPECT_EQ(box.text().lines(), TextBoxInteraction(cut).text().lines());
    const menu items({"A", "B"}, 0);
    EXPECT_EQ(MenuInteraction(text, items).width(), MenuInteraction(cut, items).width())
        << "a menu's title is shown past its first " << max_shown_text << " bytes";
    const std::vector<std::string> texts = log.texts();
    for (const std::string what : {"A window's text ", "A menu's title "})
        EXPECT_EQ(
            std::count_if(texts.begin(), texts.end(),
                          [&](const std::string& t) { return t.rfind(what + cut_line, 0) == 0; }),
            1)
            << what << "cut is not logged once";
}

}  // namespace
}  // namespace tarvine::corvel
