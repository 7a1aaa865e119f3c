/*
 * Checks story boxes at four levels: the markup made from quoted speech, the phases a box passes
 * through step by step, whole runs in a window, and the finished look. The step test calls the
 * input poll and the box's update itself and records one letter per step, while the window test
 * leaves both to the modal loop and sees only the final answer. Size and picture tests need no key
 * events and run in the test process. A generated portrait serves the tests that show one; it has
 * to be mounted before it is first loaded, and before a child is forked.
 */
#include "game/ui/story_box.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/input/input.hpp"
#include "game/ui/font.hpp"
#include "game/ui/tests/font_fixtures.hpp"
#include "game/ui/tests/loop_test_support.hpp"
#include "game/ui/tests/picture_check.hpp"
#include "game/ui/tests/window_fixtures.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using testing::fake_clock;
using testing::key_event;
using testing::run_with_fake_clock;

constexpr std::int32_t fire_key = 'x';
constexpr int portrait_side = 48;

// The tile set "portraits": tile 0 is a 48 by 48 face on a teal ground.
tileset_file portraits() {
    // Later shapes paint over earlier ones, so the order of the tests below matters: hair covers
    // the top of the face, and eyes and mouth come last.
    tileset_file f;
    f.tile_width = portrait_side;
    f.tile_height = portrait_side;
    for (int y = 0; y < portrait_side; ++y)
        for (int x = 0; x < portrait_side; ++x) {
            const int dx = x - 24;
            const int dy = y - 26;
            std::uint32_t p = 0x00206060;  // ground
            // An ellipse around (24, 26): at its middle row it reaches 17 pixels to either side,
            // since 4 × 18 × 18 is no longer below the limit, and at its middle column 20 pixels
            // up and down.
            if (dx * dx * 4 + dy * dy * 3 < 18 * 18 * 4)
                p = 0x00f0c090;  // face
            // The part of a circle around (24, 18) that lies above row 16.
            if (y < 16 && dx * dx + (y - 18) * (y - 18) < 19 * 19)
                p = 0x00603010;  // hair
            // Two squares of 3 by 3 pixels, centred on columns 17 and 31 in row 24.
            if ((std::abs(dx + 7) <= 1 || std::abs(dx - 7) <= 1) && std::abs(y - 24) <= 1)
                p = 0x00102040;  // eyes
            if (y == 35 && std::abs(dx) <= 5)
                p = 0x00a02020;  // mouth
            // Pixels are appended row by row from the top, 48 × 48 = 2304 of them.
            f.pixels.push_back(p);
        }
    f.tiles = {{0, {1}, 0}};
    return f;
}

// Once per process, before any child is forked, so that the parent removes the files.
void mount_portraits() {
    // A local static is built on the first call only, and later calls do nothing. Its directory
    // member is ready before the constructor body writes into it, and lasts until the process
    // ends, as long as the archive may read from it.
    static const struct mounted {
        mounted() {
            tarvine::testing::spill(dir / "tilesets/portraits.corvel_tileset",
                                    write_tileset_file(portraits()));
            fs::global_compound_archive().add_dir_archive(dir.str());
        }
        tarvine::testing::temp_dir dir;
    } once;
}

// The static shared pointer keeps the tile alive for the rest of the process, so boxes can hold
// the plain pointer. Call mount_portraits() first: the tile set is looked up by name on the first
// call.
const Tile* portrait() {
    static const std::shared_ptr<const Tile> tile = load_tileset("portraits")->get_tile(0);
    return tile.get();
}

using story_box_step = testing::step_events;
using testing::press;
using testing::release;

// Steps without events: the poll still runs, and a key pressed earlier stays held.
std::vector<story_box_step> idle(int steps) {
    return std::vector<story_box_step>(steps);
}
// The two overloads let then() mix single steps with lists of steps.
void append(std::vector<story_box_step>& all, const story_box_step& one) {
    all.push_back(one);
}
void append(std::vector<story_box_step>& all, const std::vector<story_box_step>& some) {
    all.insert(all.end(), some.begin(), some.end());
}
// A key pressed and let go between two polls.
story_box_step tapped(std::int32_t key) {
    // Both events reach the same poll, so the key is already up again when the box is updated;
    // only the press itself can be noticed.
    return {testing::key_event(key, true), testing::key_event(key, false)};
}
// The steps one after another.
template <class... Parts>
std::vector<story_box_step> then(const Parts&... parts) {
    std::vector<story_box_step> all;
    (append(all, parts), ...);
    return all;
}

// One letter a step makes a whole run comparable as a string, and a mismatch shows the step where
// it went wrong.
char phase_letter(StoryBox::phase p) {
    switch (p) {
        case StoryBox::phase::typing:
            return 't';
        case StoryBox::phase::shown:
            return 's';
        case StoryBox::phase::closing:
            return 'c';
    }
    return '?';
}

std::string repeat(char c, int n) {
    return std::string(n, c);
}

TEST(StoryText, SpokenPassagesBecomeSpansOfTheSpeechColour) {
    struct row {
        const char* name;
        std::string text;
        int color;
        std::string formatted;
        // The first line as laid out: the text itself, without any markup character.
        text_line runs;
    };
    const std::string said = "He said \"Hi.\" and left.";
    // A run of colour -1 has none of its own and takes the colour the block is drawn in.
    const auto runs_of = [](std::int32_t color) {
        return text_line{{"He said ", -1}, {"\"Hi.\"", color}, {" and left.", -1}};
    };
    // The colour is cut to its low 24 bits before it is written as six digits: -0x100000 is
    // 0xfff00000 in 32 bits, which leaves f00000.
    const row rows[] = {
        {"a quoted sentence", said, 0x00ff00, "He said {00ff00:\"Hi.\"} and left.",
         runs_of(0x00ff00)},
        {"black", said, 0, "He said {000000:\"Hi.\"} and left.", runs_of(0)},
        {"a negative colour keeps its low 24 bits", said, -1, "He said {ffffff:\"Hi.\"} and left.",
         runs_of(0xffffff)},
        {"another negative colour", said, -0x100000, "He said {f00000:\"Hi.\"} and left.",
         runs_of(0xf00000)},
        {"a colour past 24 bits", said, 0x7f123456, "He said {123456:\"Hi.\"} and left.",
         runs_of(0x123456)},
        {"an odd quote leaves the last span open",
         "A \"b\" c \"d",
         0xabcdef,
         "A {abcdef:\"b\"} c {abcdef:\"d",
         {{"A ", -1}, {"\"b\"", 0xabcdef}, {" c ", -1}, {"\"d", 0xabcdef}}},
        {"no quotes", "Plain words.", 0x123456, "Plain words.", {{"Plain words.", -1}}},
    };
    testing::mount_window_fixtures();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string formatted = format_story_text(r.text, r.color);
        EXPECT_EQ(formatted, r.formatted);
        // At 512 wide each text fits on one line, so the first line holds all its runs.
        const text_block laid_out(formatted, 512, load_default_font(16));
        ASSERT_EQ(laid_out.lines().size(), 1u);
        EXPECT_EQ(laid_out.lines()[0], r.runs);
        // Markup must not count as characters, or typing would pause on it: the quoted sentence
        // has 23 characters, its formatted form 32.
        EXPECT_EQ(laid_out.char_count(), static_cast<int>(r.text.size()));
    }
}

TEST(StoryBox, StepsDrivenByKeyPresses) {
    const std::vector<std::string> choices = {"Yes", "No", "Maybe"};
    const std::string hundred(100, 'a');
    // The result's meaning depends on the box. A plain box gives 1 when closed and 2 when skipped;
    // a box with a menu gives the choice counted from 1, or -1 when cancelled or skipped. The
    // frame style is used only for plain boxes, the choices only for those with a menu.
    struct row {
        const char* name;
        std::string text;
        std::uint8_t frame_style;
        bool with_menu;
        std::vector<std::string> choices;
        std::vector<story_box_step> steps;
        // The phase after each step: typing, shown or closing.
        std::string phases;
        // The first non-zero result, or 0 when the box is still open after the phases.
        int result;
    };
    // In the first row "Hello" is whole after step 5, hence four t and then s. The held key's row
    // has seven t because Left goes down in step 1 and comes up in step 8, although the text is
    // complete by step 5. For the box that closes by itself, 100 characters give 99 steps of
    // typing, then 2 × 100 + 128 = 328 steps shown, then two of closing, the second of which
    // returns the result.
    const row rows[] = {
        {"one character a step, then it waits",
         "Hello",
         0,
         false,
         {},
         {},
         "tttts" + repeat('s', 400),
         0},
        {"an action pressed once whole closes on release",
         "Hello",
         0,
         false,
         {},
         then(idle(5), press(sdl::key_left), idle(2), release(sdl::key_left)),
         "ttttscccc",
         1},
        {"fire shows everything, but the text waits for its release",
         "A text far longer than the four steps of fire",
         0,
         false,
         {},
         then(press(fire_key), idle(3), release(fire_key), press(sdl::key_return),
              release(sdl::key_return)),
         "ttttscc",
         1},
        {"a key held at the end of typing keeps the box typing",
         "Hello",
         0,
         false,
         {},
         then(press(sdl::key_left), idle(6), release(sdl::key_left)),
         repeat('t', 7) + repeat('s', 20),
         0},
        {"the menu action skips while typing",
         "Hello",
         0,
         false,
         {},
         then(idle(1), press(sdl::key_escape), idle(1), release(sdl::key_escape)),
         "tccc",
         2},
        {"the menu action skips once whole",
         "Hello",
         0,
         false,
         {},
         then(idle(5), press(sdl::key_escape), release(sdl::key_escape)),
         "ttttscc",
         2},
        // A press of the menu action let go within one poll skips as a hold does: otherwise the
        // intro a player taps Escape over goes on.
        {"the menu action tapped within one poll skips while typing",
         "Hello",
         0,
         false,
         {},
         then(idle(1), tapped(sdl::key_escape)),
         "tcc",
         2},
        {"the menu action tapped within one poll skips once whole",
         "Hello",
         1,
         false,
         {},
         then(idle(5), tapped(sdl::key_escape)),
         "ttttscc",
         2},
        {"frame style 1 closes by itself two steps a character and 128 after",
         hundred,
         1,
         false,
         {},
         {},
         repeat('t', 99) + repeat('s', 328) + "cc",
         1},
        {"frame style 1 closes at once on an action",
         "Hello",
         1,
         false,
         {},
         then(idle(5), press(sdl::key_left), release(sdl::key_left)),
         "ttttscc",
         1},
        {"a menu: the first choice, closing on release", "Hi", 0, true, choices,
         then(idle(2), press(sdl::key_return), idle(1), release(sdl::key_return)), "tsccc", 1},
        {"a menu: down, then confirm", "Hi", 0, true, choices,
         then(idle(2), press(sdl::key_down), release(sdl::key_down), press(sdl::key_return),
              release(sdl::key_return)),
         "tssscc", 2},
        {"a menu: cancelled", "Hi", 0, true, choices,
         then(idle(2), press(sdl::key_escape), release(sdl::key_escape)), "tscc", -1},
        {"a menu: skipped while typing", "Hello", 0, true, choices,
         then(press(sdl::key_escape), release(sdl::key_escape)), "cc", -1},
        {"a menu: keys held while typing do not reach it", "Hi", 0, true, choices,
         then(press(sdl::key_down), idle(3), release(sdl::key_down), press(sdl::key_return),
              release(sdl::key_return)),
         "ttttscc", 1},
        {"a menu without choices closes cancelled", "Hi", 0, true, {}, {}, "tscc", -1},
    };
    // Has to precede the fork below; the portrait itself is first loaded inside the child.
    mount_portraits();
    run_with_fake_clock([&](fake_clock&) {
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            Input::clear_state();
            // Both kinds are driven through the base class, so one loop serves rows with and
            // without a menu.
            std::unique_ptr<StoryBox> box;
            if (r.with_menu)
                box = std::make_unique<StoryBoxMenu>(r.text, r.choices, 0x00ff00, portrait());
            else
                box = std::make_unique<StoryBox>(r.text, 0x00ff00, r.frame_style, portrait());
            std::string phases;
            int result = 0;
            // Stops at the first result or once as many phases are recorded as the row expects. A
            // box that closes too early thus leaves a shorter string, and one that never closes
            // cannot hang the test.
            for (std::size_t i = 0; result == 0 && phases.size() < r.phases.size(); ++i) {
                // Past the last scripted step the box goes on with no new events, so rows can list
                // fewer steps than phases.
                if (i < r.steps.size())
                    for (const sdl::event& e : r.steps[i])
                        sdl::push_event(e);
                // Polling before the update lets the events of a step act in that same step.
                poll_input(nullptr, false);
                result = box->update();
                phases += phase_letter(box->current_phase());
            }
            EXPECT_EQ(phases, r.phases);
            EXPECT_EQ(result, r.result);
            for (std::int32_t k :
                 {sdl::key_left, sdl::key_down, sdl::key_return, sdl::key_escape, fire_key})
                sdl::push_event(key_event(k, false));
            // Uses up the releases, so that they do not reach the next row's box.
            poll_input(nullptr, false);
        }
    });
}

TEST(StoryBox, RunInAWindowAndAnswered) {
    // The keys reach the box once its two characters are shown.
    const auto when_shown = [](std::initializer_list<story_box_step> keys) {
        // Three empty batches come first. The first key batch is therefore queued by the fourth
        // check and read by the fifth step's poll, when both characters are already out.
        std::deque<story_box_step> s(3);
        s.insert(s.end(), keys);
        return s;
    };
    // The calls' answers differ from those of update(): story_box() tells closed from skipped as
    // true and false, turned into 1 and 0 here, and story_box_menu() counts choices from 0, so the
    // second one is 1. Rows that skip use no empty batches: Escape is read in step 2, while the
    // text is still being typed.
    const std::vector<testing::scripted_run> rows = {
        {"a story box closed", [] { return story_box("Hi", 0xff0000, 0, portrait()) ? 1 : 0; },
         when_shown({press(sdl::key_left), release(sdl::key_left)}), 1},
        {"a story box skipped",
         [] { return story_box("Hi \"there\"", 0xff0000, 0, nullptr) ? 1 : 0; },
         {press(sdl::key_escape), release(sdl::key_escape)},
         0},
        {"a story box that closes by itself",
         [] { return story_box("Hi", 0xff0000, 1, nullptr) ? 1 : 0; },
         {},
         1},
        {"a story box menu: the second choice",
         [] {
             return story_box_menu("Hi", {"A", "B"}, 0xff0000, portrait());
         },
         when_shown({press(sdl::key_down), release(sdl::key_down), press(sdl::key_return),
                     release(sdl::key_return)}),
         1},
        {"a story box menu cancelled",
         [] {
             return story_box_menu("Hi", {"A", "B"}, 0xff0000, nullptr);
         },
         when_shown({press(sdl::key_escape), release(sdl::key_escape)}), -1},
        {"a story box menu skipped",
         [] {
             return story_box_menu("Hello there", {"A", "B"}, 0xff0000, nullptr);
         },
         {press(sdl::key_escape), release(sdl::key_escape)},
         -1},
    };
    mount_portraits();
    testing::expect_scripted_runs(rows);
}

TEST(StoryBox, SizedByTheTextThePortraitAndTheMenu) {
    testing::mount_window_fixtures();
    mount_portraits();
    const font_ptr font = load_default_font(16);
    const std::string longer(300, 'w');
    // Laid out with the box's own font size and width limit, so its measurements can be expected
    // of the box exactly.
    const text_block short_text("Hi", 512, font);
    // A separate menu with the same entries as the box's menu below, to measure it by.
    const menu choices({"A rather long choice to make", "No"}, 0);

    const StoryBox plain("Hi", 0, 0, nullptr);
    EXPECT_EQ(plain.width(), short_text.width());
    EXPECT_EQ(plain.height(), short_text.height());

    // A portrait taller than the text sets the height; the text starts after its width.
    const StoryBox beside("Hi", 0, 0, portrait());
    EXPECT_EQ(beside.width(), short_text.width() + portrait_side);
    EXPECT_EQ(beside.height(), portrait_side);

    // Lines are shorter by the portrait's width.
    const StoryBox wrapped(longer, 0, 0, portrait());
    // The limit beside a portrait is 512 - 48 = 464. The text has no blanks and is cut wherever a
    // line is full, so its longest line must also come within 16 of that limit.
    EXPECT_LE(wrapped.text().width(), 512 - portrait_side);
    EXPECT_GT(wrapped.text().width(), 512 - portrait_side - 16);
    EXPECT_EQ(wrapped.width(), wrapped.text().width() + portrait_side);
    EXPECT_EQ(wrapped.height(), wrapped.text().height());
    // Without a portrait the same text gets the full 512, so the narrower lines above are due to
    // the portrait alone.
    EXPECT_GT(StoryBox(longer, 0, 0, nullptr).text().width(), 512 - 16);

    // The menu goes under the taller of text and portrait, and widens the box.
    const StoryBoxMenu with_menu("Hi", {"A rather long choice to make", "No"}, 0, portrait());
    EXPECT_EQ(with_menu.frame_style(), 0);
    EXPECT_EQ(with_menu.get_menu().selected(), 0);
    // The long choice is wider than "Hi" and the portrait together, so the menu alone decides the
    // width.
    EXPECT_EQ(with_menu.width(), choices.width());
    // The portrait is taller than the one line of text, so its 48 are added to the menu's height.
    EXPECT_EQ(with_menu.height(), portrait_side + choices.height());
}

// Drawn at a standing clock, so the menu pointer shows its first frame.
class StoryBoxPictures : public ::testing::Test {
protected:
    // The clock and the canvas are members, so both exist before this body runs. Clearing the
    // input keeps keys left from an earlier test from skipping or closing a box.
    StoryBoxPictures() {
        testing::mount_window_fixtures();
        mount_portraits();
        Input::clear_state();
    }
    // Puts the box in a window of exactly its size in the middle of a 640 by 480 screen: a box 400
    // wide starts at x = 120.
    void draw(StoryBox& box) {
        WindowInteractionImpl window(box, box.width(), box.height(), (640 - box.width()) / 2,
                                     (480 - box.height()) / 2);
        window.draw();
    }
    // Its advance per reading stays 0, so time stands at the starting value however often drawing
    // asks for it.
    fake_clock clock_;
    testing::canvas_target target_;
};

// The first 60 characters typed: the narration in yellow, the speech from its opening quote
// in light blue, the portrait at the left.
TEST_F(StoryBoxPictures, MidTypingWithSpeechAndPortrait) {
    StoryBox box(
        "The keeper looks up from the fire. \"You came back. I kept the lamp lit, as I "
        "promised.\" He smiles.",
        0x60d0ff, 0, portrait());
    // One update types one character. The narration before the quote takes 35 of the 60, which
    // leaves 25 characters of speech.
    for (int i = 0; i < 60; ++i)
        box.update();
    // Fatal checks, so a box in the wrong state is reported as such and not as a differing
    // picture.
    ASSERT_EQ(box.current_phase(), StoryBox::phase::typing);
    ASSERT_EQ(box.shown_characters(), 60);
    draw(box);
    testing::expect_picture("story_box_typing", target_.bitmap());
}

// The whole text with its speech in pink, and under it the menu with the first choice
// selected, starting over the portrait's column.
TEST_F(StoryBoxPictures, MenuUnderTheText) {
    StoryBoxMenu box("\"Will you help me?\" she asks.", {"Yes, gladly", "Not now", "Tell me more"},
                     0xff8080, portrait());
    // No input is polled here, so nothing can skip the text or move the selection before the
    // picture is drawn.
    while (box.current_phase() == StoryBox::phase::typing)
        box.update();
    draw(box);
    testing::expect_picture("story_box_menu", target_.bitmap());
}

}  // namespace
}  // namespace tarvine::corvel
