#include "game/world/effects/door.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/tests/canvas_picture.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_files.hpp"
#include "game/level/level.hpp"
#include "game/world/entities/game.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::uint32_t red = 0xff0000, blue = 0x0000ff;

boost::intrusive_ptr<door> make_door(bool always_shown, std::int32_t open_timer) {
    boost::intrusive_ptr<door> d(new door(100, 100, -1, 0, always_shown, "", 0, ""));
    d->set_open_timer(open_timer);
    return d;
}

TEST(DoorTimer, HiddenWhileItsTimerRunsUnlessAlwaysShown) {
    struct row {
        bool always_shown;
        std::int32_t open_timer;
        std::string shown;  // before the first tick and after each of six ticks
        std::vector<std::int32_t> timers;
    };
    const row rows[] = {
        {false, 5, "-----++", {5, 4, 3, 2, 1, 0, 0}},
        {true, 5, "+++++++", {5, 4, 3, 2, 1, 0, 0}},
        {false, 0, "+++++++", {0, 0, 0, 0, 0, 0, 0}},
        // Nothing counts a negative timer down: such a door stays hidden.
        {false, -3, "-------", {-3, -3, -3, -3, -3, -3, -3}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.always_shown << " " << r.open_timer);
        const auto d = make_door(r.always_shown, r.open_timer);
        std::string shown;
        std::vector<std::int32_t> timers;
        for (int tick = 0; tick <= 6; ++tick) {
            if (tick > 0)
                d->update();
            shown += d->shown() ? '+' : '-';
            timers.push_back(d->open_timer());
        }
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(timers, r.timers);
    }
}

TEST(DoorShape, StandsTwoCellsTallAndComesFirst) {
    const door d(10, 20, -1, 3, false, "a", 1, "b");
    EXPECT_EQ(d.width(), 32);
    EXPECT_EQ(d.height(), 64);
    EXPECT_EQ(d.visual_x_offset(), 16);
    EXPECT_EQ(d.visual_y_offset(), 32);
    EXPECT_EQ(d.z(), 0);
    EXPECT_FALSE(const_cast<door&>(d).interact());
    EXPECT_EQ(d.picture().tileset_name(), "door");
    EXPECT_EQ(d.picture().tile(), 3);
    EXPECT_EQ(d.picture().flags(), 0);
}

// The tile set "door": tile 0 of 8 × 16 pixels, red in even frames and blue in odd ones.
class DoorDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        tileset_file set;
        set.tile_width = 8;
        set.tile_height = 16;
        set.pixels.assign(8 * 16, red);
        set.pixels.insert(set.pixels.end(), 8 * 16, blue);
        set.tiles = {{0, {1, 2}, 0}};
        tarvine::testing::spill(data_ / "tilesets/door.corvel_tileset", write_tileset_file(set));
        // The demo data, which a test before may have mounted, has a "door" of its own; and a
        // test before may have read it already, and this one must not leave its own behind.
        fs::global_compound_archive().add_dir_archive_first(data_.str());
        clear_tile_caches();
        // No level: one a test before left current could put the door under its water.
        previous_level_ = the_game().get_current_level();
        the_game().set_current_level(nullptr);
    }
    void TearDown() override {
        clear_tile_caches();
        the_game().set_current_level(previous_level_);
    }

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return target_.bitmap().pixel({x, y}) & 0xffffff;
    }

    const tarvine::testing::temp_dir data_;
    tarvine::testing::canvas_target target_;
    std::shared_ptr<const Level> previous_level_;
};

TEST_F(DoorDrawing, PlaysItsTileInStepWithTheGameAndHidesWhileOpen) {
    // At (100, 100) the picture's top-left lies 16 and 32 pixels up and left.
    struct row {
        bool always_shown;
        std::int32_t open_timer;
        std::int32_t frame;
        std::uint32_t colour;
    };
    const row rows[] = {
        {false, 0, 0, red}, {false, 0, 1, blue}, {false, 0, 6, red},
        {false, 5, 0, 0},   {true, 5, 3, blue},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << r.always_shown << " " << r.open_timer << " " << r.frame);
        target_.use(640, 480);
        make_door(r.always_shown, r.open_timer)->draw({0, 0, r.frame, 0});
        EXPECT_EQ(at(84, 68), r.colour);
        EXPECT_EQ(at(91, 83), r.colour);
        EXPECT_EQ(at(92, 68), 0u);
        EXPECT_EQ(at(84, 84), 0u);
    }
}

TEST_F(DoorDrawing, AMissingPictureIsLoggedAndTheFrameGoesOn) {
    log_capture log;
    door d(100, 100, -1, 9, false, "", 0, "");
    d.draw({});
    EXPECT_EQ(log.texts_from(4),
              (std::vector<std::string>{
                  "Attempted to access out-of-bounds tile: door:9",
                  "Exception in tarvine::corvel::door::draw_subpixel: Attempted to access "
                  "out-of-bounds tile: door:9"}));
}

}  // namespace
}  // namespace tarvine::corvel
