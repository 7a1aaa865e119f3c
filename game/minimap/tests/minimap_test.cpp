/*
 * Checks the minimap from files on disk to pixels on the canvas, and its saved form. The fixture
 * writes a generated picture and two room lists into a temporary directory, and the drawing tests
 * compare what minimap_state draws through a real cache with a picture built independently from
 * the same pixel formula. Blended colours are measured with the drawing code itself, so these
 * tests check placement, room choice and recolouring, not the blending. The room list and
 * saved-form tests need no files and work on strings and streams directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/gfx/draw.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/minimap/minimap_cache.hpp"
#include "game/minimap/minimap_data.hpp"
#include "game/minimap/minimap_state.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/testing/bmp_file.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/picture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

using testing::canvas_target;
using testing::first_difference;
using testing::picture;
using testing::spill;
using testing::temp_dir;

// What was logged at level 2 and above: the canvas's own debug lines left out.
std::vector<log_capture::captured_line> minimap_log(const log_capture& log) {
    std::vector<log_capture::captured_line> lines;
    for (const auto& l : log.lines())
        if (l.level >= 2)
            lines.push_back(l);
    return lines;
}

constexpr std::int32_t minimap_picture_width = 48;
constexpr std::int32_t minimap_picture_height = 30;
constexpr std::uint32_t minimap_grey = 0x00808080;

// Every kind of pixel the picture may hold, by position: transparent black, magenta and dark
// blue (dark in a visited room), and a colour that tells the position.
std::uint32_t minimap_picture_pixel(std::int32_t x, std::int32_t y) {
    switch ((x + y) % 4) {
        case 0:
            return 0x000000;
        case 1:
            return 0xff00ff;
        case 2:
            return 0x000080;
        default:
            // Both factors keep each channel in its byte for the 48 by 30 picture: red reaches
            // 0x20 + 4 * 47 = 220 and green 8 * 29 = 232. The fixed blue of 0x40 keeps these
            // pixels apart from the three special colours.
            return std::uint32_t(0x20 + 4 * x) << 16 | std::uint32_t(8 * y) << 8 | 0x40;
    }
}

std::string minimap_test_picture() {
    std::vector<std::uint32_t> pixels;
    // Row by row, so pixel (x, y) lands at index y * 48 + x.
    for (std::int32_t y = 0; y < minimap_picture_height; ++y)
        for (std::int32_t x = 0; x < minimap_picture_width; ++x)
            pixels.push_back(minimap_picture_pixel(x, y));
    return testing::bmp_file(minimap_picture_width, minimap_picture_height, pixels);
}

// "grid": rooms 0 to 35 in 6-pixel squares, eight to a row; rooms 32 to 35 share the bits of
// rooms 0 to 3. "edge": one pixel at (10, 20), then
// rooms reaching past the picture's top-left and bottom-right, one wholly outside and one
// turned inside out.
std::vector<room_corners> minimap_grid_rooms() {
    std::vector<room_corners> rooms;
    // Room 34 is column 2 of row 4, so its corners are 12, 24, 17, 29. Eight columns fill the 48
    // pixels of width, and the fifth row ends at y 29, the picture's last.
    for (std::int32_t r = 0; r < 36; ++r)
        rooms.push_back({r % 8 * 6, r / 8 * 6, r % 8 * 6 + 5, r / 8 * 6 + 5});
    return rooms;
}

// Cut to the picture, the second room keeps x and y 0 to 2 and the third x 45 to 47, y 27 to 29,
// so both end up 3 by 3 pixels. The last has x1 below x0 and covers nothing.
const std::vector<room_corners> minimap_edge_rooms{
    {10, 20, 10, 20}, {-3, -3, 2, 2}, {45, 27, 60, 40}, {100, 100, 120, 120}, {5, 5, 4, 4}};

std::string minimap_room_list_text(const std::vector<room_corners>& rooms) {
    std::string text;
    for (const room_corners& r : rooms)
        text += std::to_string(r.x0) + " " + std::to_string(r.y0) + " " + std::to_string(r.x1) +
                " " + std::to_string(r.y1) + "\n";
    return text;
}

// What one pixel of the picture shows over the minimap_grey canvas, measured by drawing it there as
// the minimap draws; 0xff000000 for a pixel that shows nothing.
class minimap_blends {
public:
    std::uint32_t over_grey(std::uint32_t c) {
        // Each colour is measured once and remembered, since every measurement sets up a canvas of
        // its own.
        if (const auto found = blends_.find(c); found != blends_.end())
            return found->second;
        canvas_target target;
        display::fill_rect(0, 0, 1, 1, minimap_grey);
        glimmora::bitmap dot(1, 1);
        *dot.pixel({0, 0}) = c;
        // The 128 has to match the opacity that minimap_state draws with, or every expected colour
        // would be off.
        display::draw_bitmap(dot, 0, 0, 0, 128);
        return blends_[c] = target.bitmap().pixel({0, 0});
    }

private:
    std::map<std::uint32_t, std::uint32_t> blends_;
};

// One room expected on the canvas, as an index into the room list, and which of its two colourings
// it shows.
struct minimap_drawn_room {
    std::int32_t room;
    bool highlighted;
};

// Gives each test its own directory, archive and cache, so one test's loaded or failed minimaps
// cannot answer for another's.
class Minimap : public ::testing::Test {
protected:
    void SetUp() override {
        // Both minimaps use the same picture and differ only in their room lists, which lets
        // expected() work from one pixel formula.
        for (const char* name : {"grid", "edge"})
            put(std::string("minimaps/") + name + ".bmp", minimap_test_picture());
        put("minimaps/grid.txt", minimap_room_list_text(minimap_grid_rooms()));
        put("minimaps/edge.txt", minimap_room_list_text(minimap_edge_rooms));
    }
    void put(const std::string& name, const std::string& bytes) { spill(dir_ / name, bytes); }

    // The minimap_grey canvas with the rooms of the minimap drawn where the minimap puts them.
    picture expected(const std::vector<room_corners>& rooms,
                     const std::vector<minimap_drawn_room>& drawn) {
        picture p(640, 480, minimap_grey);
        for (const minimap_drawn_room& d : drawn) {
            const room_corners& r = rooms[d.room];
            // The loops clamp the corners themselves instead of calling make_minimap, so a cutting
            // mistake there shows up as a difference. An inside-out or outside room runs no
            // iterations.
            for (std::int32_t y = std::max(r.y0, 0);
                 y <= std::min(r.y1, minimap_picture_height - 1); ++y)
                for (std::int32_t x = std::max(r.x0, 0);
                     x <= std::min(r.x1, minimap_picture_width - 1); ++x) {
                    std::uint32_t c = minimap_picture_pixel(x, y);
                    // Black is transparent, so the grey already in the picture stays.
                    if (c == 0)
                        continue;
                    // The 0 is black that is drawn, so it still goes through the blend below and
                    // darkens the grey.
                    if (c == 0xff00ff || c == 0x000080)
                        c = d.highlighted ? 0x000080 : 0;
                    // 624 is the 640-pixel canvas less the margin of 16, so the picture's left
                    // edge is at 576. A pixel is set, not blended again, so the expected rooms
                    // must not overlap.
                    p.set(624 - minimap_picture_width + x, 16 + y, blends_.over_grey(c));
                }
        }
        return p;
    }

    // Draws on a fresh grey canvas but through the fixture's cache, so repeated calls within a
    // test show whether a minimap is loaded again.
    picture drawn(const minimap_state& state) {
        canvas_target target;
        display::fill_rect(0, 0, 640, 480, minimap_grey);
        state.draw(cache_);
        return testing::picture_of(target.bitmap());
    }

    // The order of these members matters: the archive is built on the directory's path and the
    // cache keeps a reference to the archive, so each must come after the one it uses.
    temp_dir dir_;
    fs::dir_archive archive_{dir_.str()};
    minimap_cache cache_{archive_};
    minimap_blends blends_;
};

TEST_F(Minimap, DrawsTheVisitedRoomsAndHighlightsTheCurrentOne) {
    struct minimap_case {
        const char* what;
        std::vector<std::pair<std::string, std::int32_t>> visits;
        const std::vector<room_corners>& rooms;
        std::vector<minimap_drawn_room> drawn;
    };
    // The cases hold references to their room lists, so this one needs a name and a lifetime
    // beyond theirs.
    const std::vector<room_corners> grid = minimap_grid_rooms();
    // In the first case the visits set bits 2 and 5. Rooms 2 and 5 pass the mask, and so does 34
    // through bit 2; room 37 would share bit 5, but the list ends at 35. In the case of the cut
    // rooms the last visit is room 4, which has no pixels, so nothing is highlighted.
    const std::vector<minimap_case> cases{
        {"room 2, then room 5",
         {{"grid", 2}, {"grid", 5}},
         grid,
         {{2, false}, {34, false}, {5, true}}},
        {"room -1 marks and highlights nothing",
         {{"grid", 2}, {"grid", -1}},
         grid,
         {{2, false}, {34, false}}},
        {"only room -1", {{"grid", -1}}, grid, {}},
        {"rooms 35 and 3 share a bit", {{"grid", 35}}, grid, {{3, false}, {35, true}}},
        {"the other way round", {{"grid", 3}}, grid, {{3, true}, {35, false}}},
        {"a room of one pixel", {{"edge", 0}}, minimap_edge_rooms, {{0, true}}},
        {"rooms cut to the picture; rooms outside it show nothing",
         {{"edge", 1}, {"edge", 2}, {"edge", 3}, {"edge", 4}},
         minimap_edge_rooms,
         {{1, false}, {2, false}}},
        {"only the current minimap shows",
         {{"grid", 6}, {"edge", 0}},
         minimap_edge_rooms,
         {{0, true}}},
    };
    for (const minimap_case& c : cases) {
        SCOPED_TRACE(c.what);
        minimap_state state;
        // Visits are made in order, so the last one decides the current minimap and room.
        for (const auto& [name, room] : c.visits)
            state.set_room(name, room);
        const picture want = expected(c.rooms, c.drawn);
        EXPECT_EQ(first_difference(drawn(state), want), "");
    }
}

TEST_F(Minimap, EmptyNameDrawsNothingAndReadsNoFile) {
    log_capture log;
    minimap_state state;
    state.set_room("grid", 2);
    // The room is taken over even without a name, but no bit is marked, so the explored map below
    // still holds grid alone.
    state.set_room("", 5);
    EXPECT_EQ(state.current_name(), "");
    EXPECT_EQ(state.current_room(), 5);
    EXPECT_EQ(state.explored(), (minimap_state::explored_map{{"grid", 1u << 2}}));
    EXPECT_EQ(first_difference(drawn(state), picture(640, 480, minimap_grey)), "");
    // A size of 0 shows that draw returned before asking the cache; even a failed request would
    // have left an entry.
    EXPECT_EQ(cache_.size(), 0u);
    EXPECT_TRUE(minimap_log(log).empty());
}

TEST_F(Minimap, AMinimapThatCannotBeHadIsEmptyAndLoggedOnce) {
    // Each name fails at a different step: nolist has no room list, garbled has a picture that
    // does not decode, and nopicture has only a room list.
    put("minimaps/nolist.bmp", minimap_test_picture());
    put("minimaps/garbled.bmp", "BM and then nothing a picture needs");
    put("minimaps/garbled.txt", "0 0 5 5");
    put("minimaps/nopicture.txt", "0 0 5 5");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"nopicture", "Minimap 'nopicture' is not shown: file not found: minimaps/nopicture.bmp"},
        {"nolist", "Minimap 'nolist' is not shown: file not found: minimaps/nolist.txt"},
        {"garbled",
         "Minimap 'garbled' is not shown: Cannot read minimap picture "
         "'minimaps/garbled.bmp': "},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        log_capture log;
        minimap_state state;
        state.set_room(name, 0);
        // Several frames are drawn because the failure must be logged on the first and answered
        // from the cache afterwards.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(first_difference(drawn(state), picture(640, 480, minimap_grey)), "");
        const auto lines = minimap_log(log);
        // Two lines for three frames: the loading message and the one failure. It is an ASSERT
        // because the lines are indexed next.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "Loading minimap " + name + "...");
        EXPECT_EQ(lines[1].level, 4);
        // SDL words its own reason.
        EXPECT_EQ(lines[1].text.substr(0, fault.size()), fault);
    }
    log_capture log;
    minimap_state state;
    // A name that is refused as such never gets as far as the loading message, so a single line is
    // expected here instead of two.
    state.set_room("../grid", 0);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(first_difference(drawn(state), picture(640, 480, minimap_grey)), "");
    const auto lines = minimap_log(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Invalid minimap name '../grid'");
}

// A group that cannot be read ends the list, and says so: the rooms after it are lost.
TEST(MinimapRoomList, ReadsGroupsOfFourUntilOneFails) {
    // Line breaks do not separate rooms: in the second case 3 and 4 complete the first room, and 5
    // 6 7 is left as a short group. The x fails with no number read but text remaining, which is
    // still logged. 99999999999 does not fit 32 bits, so room 0 fails and the good line after it
    // is lost as well. The empty text ends the list without a message.
    const struct {
        std::string text;
        std::vector<room_corners> rooms;
        std::vector<std::string> log;
    } cases[]{
        {"1 2 3 4\n5 6 7 8\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}, {}},
        {"  1 2\n3 4 5 6 7\n",
         {{1, 2, 3, 4}},
         {"Room list 'm.txt': room 1 cannot be read, the list ends before it"}},
        {"1 2 3 4 x 5 6 7 8",
         {{1, 2, 3, 4}},
         {"Room list 'm.txt': room 1 cannot be read, the list ends before it"}},
        {"1 2 99999999999 4\n5 6 7 8",
         {},
         {"Room list 'm.txt': room 0 cannot be read, the list ends before it"}},
        {"-5 0 10 20", {{-5, 0, 10, 20}}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        log_capture log;
        EXPECT_EQ(read_room_list(c.text, "m.txt"), c.rooms);
        EXPECT_EQ(log.texts_from(4), c.log);
    }
}

TEST(MinimapState, SavedFormRoundTripsAndReplacesTheWholeState) {
    minimap_state saved;
    saved.set_room("south", 3);
    // Room 40 falls on bit 8, as 40 mod 32 is 8.
    saved.set_room("south", 40);
    saved.set_room("north", 0);
    // Makes -1 the current room without touching north's mask, so the round trip covers a negative
    // room too.
    saved.set_room("north", -1);
    serializer out("minimap");
    saved.serialize(out);

    minimap_state loaded;
    // This entry is absent from the stream and must be gone after loading; merging instead of
    // replacing would leave it behind.
    loaded.set_room("elsewhere", 7);
    deserializer in(out.bytes(), "minimap");
    loaded.deserialize(in);
    EXPECT_EQ(loaded, saved);
    // The masks are spelled out as well, since comparing loaded with saved alone would miss a bit
    // that set_room put in the wrong place.
    EXPECT_EQ(loaded.explored(),
              (minimap_state::explored_map{{"north", 1u}, {"south", (1u << 3) | (1u << 8)}}));
    EXPECT_EQ(loaded.current_name(), "north");
    EXPECT_EQ(loaded.current_room(), -1);

    loaded.reset();
    EXPECT_EQ(loaded, minimap_state());
}

TEST(MinimapState, TheFirstOfATwiceSavedNameCountsAndACutStreamChangesNothing) {
    serializer out("minimap");
    // Written by hand, because a map cannot hold the same name twice and so serialize cannot
    // produce this stream. The two masks differ, which shows which entry was kept.
    out.write_uint(2).write_string("south").write_uint(1).write_string("south").write_uint(2);
    out.write_string("south").write_int(4);
    minimap_state loaded;
    deserializer in(out.bytes(), "minimap");
    loaded.deserialize(in);
    EXPECT_EQ(loaded.explored(), (minimap_state::explored_map{{"south", 1u}}));
    EXPECT_EQ(loaded.current_room(), 4);

    // Loaded into a state of other content, so that a half-read stream would show.
    minimap_state other;
    other.set_room("north", 5);
    const minimap_state before = other;
    // The cut falls in the current name or room, behind both visited entries, so deserialize has
    // already gathered those when it throws.
    const std::string cut = out.bytes().substr(0, out.bytes().size() - 2);
    deserializer short_in(cut, "minimap");
    EXPECT_ANY_THROW(other.deserialize(short_in));
    EXPECT_EQ(other, before) << "a cut stream changed the minimap";
    // The parts are checked one by one too, so that the result does not rest on operator== alone.
    EXPECT_EQ(other.explored(), (minimap_state::explored_map{{"north", 1u << 5}}));
    EXPECT_EQ(other.current_name(), "north");
    EXPECT_EQ(other.current_room(), 5);
}

}  // namespace
}  // namespace tarvine::corvel
