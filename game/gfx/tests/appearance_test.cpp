/*
 * Checks how an appearance turns a name, a tile number and flags into drawn pixels. The name tests
 * build one from a marked name or from script tokens and need no files. The fixture tests share
 * two small tile sets that the suite writes to a temporary directory and adds to the global
 * archive; an appearance finds its tile there through the tile caches when it is asked for it or
 * drawn. They compare whole canvases, and follow the resolved tile through loading, a change of
 * flags and a clearing of the caches.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/script/token_stream.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using testing::canvas_target;
using testing::first_difference;
using testing::picture;

// The two halves of image 1 differ in colour so that a mirrored draw can be told from a plain one.
constexpr std::uint32_t left_pixel = 0x00ff0000, right_pixel = 0x000000ff, other = 0x0000ff00;

// Two sets in the game's archive: "appearance_a" with image 1 (2 by 1 pixels, red and blue) and
// image 2 (green), tile 0 showing nothing then image 1, tile 1 image 2; "appearance_b" like it.
class Appearance : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture. The directory stays in the archive while
    // the suite runs, so a set written into it later, as appearance_c is, can be found too.
    static void SetUpTestSuite() {
        data_ = new tarvine::testing::temp_dir;
        tileset_file f;
        f.tile_width = 2;
        f.tile_height = 1;
        // At 2 by 1 pixels an image takes two entries, so these four make images 1 and 2. Frame
        // words count images from 1 because word 0 is the empty frame.
        f.pixels = {left_pixel, right_pixel, other, other};
        f.tiles = {{0, {0x0000, 0x0001}, 0}, {1, {0x0002}, 0}};
        for (const char* name : {"appearance_a", "appearance_b"})
            tarvine::testing::spill(*data_ / "tilesets" / (std::string(name) + ".corvel_tileset"),
                                    write_tileset_file(f));
        fs::global_compound_archive().add_dir_archive(data_->str());
    }
    // The sets read from the suite's files leave with it.
    static void TearDownTestSuite() {
        clear_tile_caches();
        delete data_;
        data_ = nullptr;
    }

    // Static because the suite's set-up and tear-down run without a fixture object.
    static tarvine::testing::temp_dir* data_;
};

tarvine::testing::temp_dir* Appearance::data_ = nullptr;

// Marks are taken off the end until another character stops them: "a-b!" loses its "!" but keeps
// the inner dash, and "-ghost" keeps its leading one. "-" toggles 0x40, so two cancel out and one
// clears a 0x40 passed in. The others add bits: "imp*" with flags 2 gives 2 | 5 = 7. A name made
// of marks alone leaves an empty set name.
TEST(AppearanceNames, MarksAtTheEndOfTheNameSetFlags) {
    const struct {
        const char* name;
        std::int32_t flags;
        const char* set;
        std::int32_t expected;
    } cases[] = {
        {"ghost", 0, "ghost", 0},
        {"ghost!", 0, "ghost", 0x400},
        {"ghost!!", 0, "ghost", 0x400},
        {"-ghost", 0, "-ghost", 0},
        {"knight-+", 0, "knight", 0xc0},
        {"knight--", 0, "knight", 0},
        {"knight-", 0x40, "knight", 0},
        {"imp*", 0, "imp", 5},
        {"imp*", 2, "imp", 7},
        {"a-b!", 0x800, "a-b", 0xc00},
        {"!*", 0, "", 0x405},
    };
    for (const auto& c : cases) {
        const appearance a(c.name, 3, c.flags);
        EXPECT_EQ(a.tileset_name(), c.set) << c.name;
        EXPECT_EQ(a.flags(), c.expected) << c.name;
        EXPECT_EQ(a.tile(), 3);
    }
}

// Runs the text through the real tokenizer, so the tests cover the token form as a script would
// give it. A parse_error passes through to the caller.
appearance parse_text(const std::string& text) {
    std::vector<token> tokens;
    tokenize_script(text, tokens, "test.txt");
    token_stream stream(tokens);
    return appearance::parse(stream);
}

TEST(AppearanceNames, TokenFormReadsWordMarksAndNumber) {
    // The bracketed word and the marks add up in one flag word: "[ mono ] ! + 0x10" gives 0x10 |
    // 0x400 | 0x80 = 0x490, and the number after them is the tile, 16. "glow" is accepted but sets
    // no bit.
    const struct {
        const char* text;
        const char* set;
        std::int32_t flags;
        std::int32_t tile;
    } cases[] = {
        {"goblin 3", "goblin", 0, 3},
        {"goblin - 3", "goblin", 0x40, 3},  // never a negative number
        {"goblin - - 3", "goblin", 0, 3},
        {"goblin [ glow ] 3", "goblin", 0, 3},
        {"goblin [ additive ] * 2", "goblin", 0x805, 2},
        {"goblin [ mono ] ! + 0x10", "goblin", 0x490, 16},
    };
    for (const auto& c : cases) {
        const appearance a = parse_text(c.text);
        EXPECT_EQ(a.tileset_name(), c.set) << c.text;
        EXPECT_EQ(a.flags(), c.flags) << c.text;
        EXPECT_EQ(a.tile(), c.tile) << c.text;
    }

    // The set name must come first, brackets must hold a word and be closed, and a number must end
    // the form.
    const struct {
        const char* text;
        const char* message;
    } errors[] = {
        {"- goblin 3", "expected word"},
        {"goblin [ additive 2", "expected symbol ']'"},
        {"goblin [ ! ] 1", "expected word"},
        {"goblin ghost", "Expected numeric literal"},
    };
    for (const auto& e : errors) {
        try {
            parse_text(e.text);
            ADD_FAILURE() << e.text;
        } catch (const parse_error& error) {
            // Compares just the end of the message, so the text before the last part may change
            // without breaking the test.
            EXPECT_TRUE(std::string(error.what()).ends_with(std::string(": ") + e.message))
                << e.text << ": " << error.what();
        }
    }
}

TEST_F(Appearance, SavedWithNameAndTileOnly) {
    // The dash makes the flags 0x20 | 0x40 = 0x60. None of these bits may turn up in the loaded
    // appearance, which keeps its own 0x800.
    const appearance saved("appearance_b-", 1, 0x20);
    serializer out("appearance_test");
    saved.serialize(out);

    appearance loaded("appearance_a", 0, 0x800);
    loaded.get_tile();  // resolved to the other set's tile 0
    deserializer in(out.bytes(), "appearance_test");
    loaded.deserialize(in);
    // Loading must consume exactly what saving wrote, or whatever follows in a stream would be
    // read from the wrong place.
    EXPECT_EQ(in.bytes_left(), 0u);
    EXPECT_EQ(loaded.tileset_name(), "appearance_b");
    EXPECT_EQ(loaded.tile(), 1);
    EXPECT_EQ(loaded.flags(), 0x800);
    // Both sets have the same contents, so the set's name is what proves that the tile resolved
    // earlier was dropped; the frame word then shows that it is tile 1.
    EXPECT_EQ(loaded.get_tile().tile_set().name(), "appearance_b");
    EXPECT_EQ(loaded.get_tile().frame_word(0), 0x0002);

    // The same name and number keep the resolved tile.
    const Tile* resolved = &loaded.get_tile();
    // The first deserializer has reached its end, so the second load needs a new one over the same
    // bytes.
    deserializer again(out.bytes(), "appearance_test");
    loaded.deserialize(again);
    EXPECT_EQ(&loaded.get_tile(), resolved);
}

TEST_F(Appearance, EveryDrawFormTakesTheFrameModuloAndBothFlagWords) {
    const appearance a("appearance_a-", 0, 0);  // mirrored: blue, then red
    // The four calls describe the same area in their own units: sub-pixel values are pixels times
    // 256, so the 2 by 1 source becomes 512 by 256. Tile 0 has two frames, and frame 5 wraps to 5
    // % 2 = 1, image 1.
    const std::function<void()> draws[] = {
        [&] { a.draw(10, 20, 5, 0); },
        [&] { a.draw_subpixel(10 * 256, 20 * 256, 5, 0); },
        [&] { a.draw_part(10, 20, 5, 0, 0, 0, 2, 1); },
        [&] { a.draw_subpixel_part(10 * 256, 20 * 256, 5, 0, 0, 0, 512, 256); },
    };
    canvas_target target;
    for (const auto& draw : draws) {
        // A fresh bitmap for each form, so that pixels left by the one before cannot make a draw
        // that did nothing pass.
        target.use(640, 480);
        draw();
        picture expected(640, 480);
        expected.set(10, 20, right_pixel);
        expected.set(11, 20, left_pixel);
        EXPECT_EQ(first_difference(target.bitmap(), expected), "");
    }
    target.use(640, 480);
    // Frame 4 wraps to 4 % 2 = 0, the empty word. It shares a target with the next draw, so the
    // expected picture holds that one's two pixels and nothing at (10, 20).
    a.draw(10, 20, 4, 0);     // frame 0 shows nothing
    a.draw(30, 20, 1, 0x44);  // the caller's mirror undoes the appearance's; white silhouette
    picture expected(640, 480);
    expected.fill(30, 20, 32, 21, 0x00ffffff);
    EXPECT_EQ(first_difference(target.bitmap(), expected), "");
}

TEST_F(Appearance, WithOtherFlagsKeepsTheSpriteAndItsResolvedTile) {
    const appearance mirrored("appearance_a-", 0, 0x20);
    const Tile* tile = &mirrored.get_tile();
    // Replaces the whole flag word, both the 0x20 passed in and the 0x40 from the dash, in a copy;
    // the original still has 0x60 below.
    const appearance bare = mirrored.with_flags(0);
    EXPECT_EQ(bare.tileset_name(), "appearance_a");
    EXPECT_EQ(bare.tile(), 0);
    EXPECT_EQ(bare.flags(), 0);
    EXPECT_EQ(&bare.get_tile(), tile);
    EXPECT_EQ(mirrored.flags(), 0x60);
    // Only the caller's flags count: not mirrored, at full brightness.
    canvas_target target;
    bare.draw(10, 20, 1, 0);
    picture expected(640, 480);
    expected.set(10, 20, left_pixel);
    expected.set(11, 20, right_pixel);
    EXPECT_EQ(first_difference(target.bitmap(), expected), "");
}

// An appearance kept across a clearing of the cache (a picture every draw of a kind shows, kept
// for the run) reads the set again, and holds the old one no longer.
TEST_F(Appearance, ResolvedAgainAfterTheCacheIsCleared) {
    // Made before its file exists: the test relies on the set being looked up at the first
    // get_tile, not here.
    const appearance kept("appearance_c", 0, 0);
    // Writes a one-pixel set under the same name each time, so the colour drawn tells which
    // version of the file was read.
    const auto write = [](std::uint32_t colour) {
        tileset_file f;
        f.tile_width = 1;
        f.tile_height = 1;
        f.pixels = {colour};
        f.tiles = {{0, {0x0001}, 0}};
        tarvine::testing::spill(*data_ / "tilesets/appearance_c.corvel_tileset",
                                write_tileset_file(f));
    };
    write(left_pixel);
    // Held weakly, so that the test itself does not keep the set alive and the expiry check at the
    // end means something.
    const std::weak_ptr<const TileSet> first = kept.get_tile().tile_set().shared_from_this();
    write(right_pixel);
    EXPECT_EQ(&kept.get_tile().tile_set(), first.lock().get()) << "read again before a clearing";
    clear_tile_caches();
    canvas_target target;
    kept.draw(10, 20, 0, 0);
    picture expected(640, 480);
    expected.set(10, 20, right_pixel);
    EXPECT_EQ(first_difference(target.bitmap(), expected), "");
    // Checked after the draw, so it holds whether the old set is let go at the clearing or when
    // the tile is resolved again.
    EXPECT_TRUE(first.expired()) << "the appearance held its set past the cache's clearing";
}

// The set has tiles 0 and 1, so 2 is the first number past its end. A set whose file is missing
// acts as one without tiles: the failed read is logged, then the failed access. Six draws raise,
// yet three error lines remain, in the order of the first round.
TEST_F(Appearance, MissingTilesRaiseAtEachDrawAndLogOnce) {
    log_capture log;
    const appearance past("appearance_a", 2, 0);
    const appearance missing_set("appearance_none", 0, 0);
    canvas_target target;
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(past.draw(0, 0, 0, 0), std::out_of_range);
        EXPECT_THROW(missing_set.draw(0, 0, 0, 0), std::out_of_range);
    }
    std::vector<std::string> errors;
    for (const auto& l : log.lines())
        if (l.level == 4)
            errors.push_back(l.text);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Attempted to access out-of-bounds tile: appearance_a:2",
                          "Unable to find file 'tilesets/appearance_none.corvel_tileset'.",
                          "Attempted to access out-of-bounds tile: appearance_none:0",
                      }));
}

}  // namespace
}  // namespace tarvine::corvel
