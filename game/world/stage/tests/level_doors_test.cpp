#include "game/world/stage/level_doors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/appearance.hpp"
#include "game/gfx/tests/canvas_picture.hpp"
#include "game/level/level.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/stage/level_drawing.hpp"
#include "game/world/tests/cell_level.hpp"
#include "game/world/tests/level_fixture.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

struct heard {
    std::string sound;
    std::int32_t x, y;
    bool operator==(const heard&) const = default;
};

struct seen {
    std::int32_t pic, x, y;
    bool operator==(const seen&) const = default;
};

// Records what doors play and draw; the pictures in `missing` are ones the set lacks.
class recording_output : public door_output {
public:
    void play(const std::string& sound, std::int32_t x, std::int32_t y) override {
        if (fail_sound)
            throw std::runtime_error("no such sound");
        sounds.push_back({sound, x, y});
    }
    void draw(const appearance& picture, std::int32_t x, std::int32_t y,
              const draw_context&) override {
        EXPECT_EQ(picture.tileset_name(), "doors");
        if (picture.tile() == missing)
            throw std::out_of_range("no tile");
        draws.push_back({picture.tile(), x, y});
    }

    std::vector<heard> sounds;
    std::vector<seen> draws;
    std::int32_t missing = -100;
    bool fail_sound = false;
};

// A 6 × 6 room of 8 × 8 tiles: door 0 at cell (3, 5) with picture 4, portal 1 at (1, 0) with
// picture 4, door 2 at (0, 2) without a picture, and door 3 with a picture but no cell.
std::shared_ptr<const Level> demo_room() {
    const auto map = testing::plain_map(6, 6, 8, {{3, 5, 16}, {1, 0, 17}, {0, 2, 18}});
    return testing::room_of(R"(room hall:
    layer ground primary
    door 0 inn 0 pic 4
    door 1 inn 1 pic 4 no_open
    door 2 inn 2
    door 3 inn 3 pic 6
)",
                            {{"ground", map}});
}

class LevelDoors : public ::testing::Test {
protected:
    void SetUp() override { state_.set_current_level(room_); }
    std::vector<std::int32_t> drawn_pictures_at_x() {
        output_.draws.clear();
        doors_.draw(state_, *room_, {});
        std::vector<std::int32_t> xs;
        for (const seen& s : output_.draws)
            xs.push_back(s.x / 256);
        return xs;
    }

    std::shared_ptr<const Level> room_ = demo_room();
    game state_;
    recording_output output_;
    level_doors doors_{output_};
};

TEST_F(LevelDoors, SoundsComeFromTheCellMiddleByKindAndDoor) {
    struct sound_case {
        std::int32_t door;
        door_sound kind;
        std::vector<heard> expected;
    };
    const sound_case cases[] = {
        {0, door_sound::open, {{"open", 112, 176}}},
        {0, door_sound::close, {{"close", 112, 176}}},
        {0, door_sound::locked, {{"locked", 112, 176}}},
        {1, door_sound::open, {{"portal_go", 48, 16}}},
        {1, door_sound::close, {}},
        {1, door_sound::locked, {{"portal_locked", 48, 16}}},
        {2, door_sound::open, {}},  // no picture: silent
        {3, door_sound::open, {{"open", -16, -48}}},
        {-1, door_sound::open, {}},
        {16, door_sound::open, {}},
    };
    for (const sound_case& c : cases) {
        output_.sounds.clear();
        doors_.play_sound(*room_, c.door, c.kind);
        EXPECT_EQ(output_.sounds, c.expected) << "door " << c.door;
    }
}

TEST_F(LevelDoors, OpenedDoorHidesUntilItShutsWithItsSound) {
    // Door 0 at x 3 × 8, portal 1 at x 8, door 3 at x -8; door 2 has no picture.
    EXPECT_EQ(drawn_pictures_at_x(), (std::vector<std::int32_t>{24, 8, -8}));
    EXPECT_EQ(output_.draws[0], (seen{4, 24 * 256, 40 * 256}));
    state_.open_door(0);
    state_.open_door(1);
    EXPECT_EQ(drawn_pictures_at_x(), (std::vector<std::int32_t>{8, -8}));
    for (std::int32_t tick = 1; tick < game::door_open_ticks; ++tick)
        doors_.tick(state_);
    EXPECT_EQ(output_.sounds, std::vector<heard>{});
    EXPECT_EQ(drawn_pictures_at_x(), (std::vector<std::int32_t>{8, -8}));
    doors_.tick(state_);
    // The portal shuts in silence.
    EXPECT_EQ(output_.sounds, (std::vector<heard>{{"close", 112, 176}}));
    EXPECT_EQ(drawn_pictures_at_x(), (std::vector<std::int32_t>{24, 8, -8}));
    doors_.tick(state_);
    EXPECT_EQ(output_.sounds.size(), 1u);
}

TEST_F(LevelDoors, FailingCloseSoundIsLoggedAndTheTickGoesOn) {
    log_capture log;
    output_.fail_sound = true;
    state_.open_door(0);
    state_.open_door(3);
    for (std::int32_t tick = 0; tick < game::door_open_ticks; ++tick)
        doors_.tick(state_);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0], "Exception while updating door states...");
    // The step ended at door 0; door 3 shuts on the next tick.
    EXPECT_TRUE(state_.door_is_open(3));
    doors_.tick(state_);
    EXPECT_FALSE(state_.door_is_open(3));
}

TEST_F(LevelDoors, MissingPictureIsLoggedOnceAndSkipped) {
    log_capture log;
    output_.missing = 4;
    EXPECT_EQ(drawn_pictures_at_x(), (std::vector<std::int32_t>{-8}));
    EXPECT_EQ(drawn_pictures_at_x(), (std::vector<std::int32_t>{-8}));
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{
                  "Door 0: the tile set \"doors\" has no picture 4; it is not drawn"}));
}

// The demo's doors, two cells tall, drawn by the game as a sprite is: the wooden door 0 stands
// with its lower half in the pool, the iron-bound door 1 on the bottom row of a level that
// wraps vertically, so that its lower half shows again at the top.
TEST(LevelDoorPictures, TintedUnderWaterAndRepeatedAcrossTheSeam) {
    testing::mount_demo_data();
    testing::enter_cell_level({"....", "0...", "~.1."},
                              "    door 0 hall 0 pic 0\n    door 1 hall 1 pic 1\n    wrap_v\n");
    game& state = the_game();
    tarvine::testing::canvas_target target;
    level_doors doors;
    draw_level(*state.get_current_level(), state, doors, {}, [] {});
    tarvine::testing::expect_picture(
        std::filesystem::path(TARVINE_TEST_DATA_DIR) / "doors_in_water_and_across_the_seam.png",
        target.bitmap());
    state.end_game();
    state.set_current_level(nullptr);
}

}  // namespace
}  // namespace tarvine::corvel
