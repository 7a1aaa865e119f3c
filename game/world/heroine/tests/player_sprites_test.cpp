#include <gtest/gtest.h>

#include <cstdint>

#include "game/world/heroine/player_sprites.hpp"

namespace tarvine::corvel {
namespace {

TEST(PlayerSprites, FamilyFollowsTheChapter) {
    EXPECT_EQ(family_of_chapter(0), sprite_family::young);
    EXPECT_EQ(family_of_chapter(1), sprite_family::young);
    EXPECT_EQ(family_of_chapter(2), sprite_family::quest);
    EXPECT_EQ(family_box_height(sprite_family::young), 48);
    EXPECT_EQ(family_box_height(sprite_family::quest), 56);
    EXPECT_EQ(body_tileset(sprite_family::young, 6), "young_ondrel_stand");
    EXPECT_EQ(body_tileset(sprite_family::quest, 9), "quest_ondrel_crouch");
    EXPECT_EQ(body_tileset(sprite_family::young, 10), "young_ondrel_land");
}

TEST(PlayerSprites, BodyTileByPoseAimAndArm) {
    struct row {
        sprite_family family;
        body_state state;
        std::int32_t tile;
    };
    constexpr auto young = sprite_family::young;
    constexpr auto quest = sprite_family::quest;
    const row rows[] = {
        {young, {0, 0, 0, 0}, 8},   // standing idle has its own picture
        {young, {0, 2, 0, 0}, 0},   // but the down row starts at 0
        {young, {0, 3, 3, 2}, 2},   // interacting is drawn as forward; early in a cast
        {young, {1, 1, 0, 0}, 3},   // walking while aiming up
        {quest, {1, 1, 0, 0}, 3},   // the same in the other family
        {young, {2, 0, 3, 9}, 2},   // walking down a slope, late in a cast
        {young, {5, 2, 3, 9}, 10},  // falling, aiming down, late in a cast
        {quest, {5, 2, 3, 9}, 11},  // the quest family has a picture more
        {young, {4, 1, 1, 0}, 5},   // rising with a charged spell, aiming up
        {young, {7, 1, 0, 0}, 0},   // crouching ignores the aim
        {quest, {7, 0, 3, 0}, 6},   // crouching, early in a cast
        {young, {8, 0, 0, 0}, 6},   // standing up
        {quest, {9, 0, 1, 0}, 4},   // crouching down, charging
        {young, {10, 1, 0, 0}, 3},  // landing uses the walking tiles
        {young, {42, 0, 0, 0}, 8},  // a pose no table knows is drawn standing
        {young, {6, 1, 4, 0}, 4},   // recovering is idle for the arm
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "pose " << r.state.pose << " aim " << r.state.aim);
        EXPECT_EQ(body_tile(r.family, r.state), r.tile);
    }
}

TEST(PlayerSprites, ArmPositionFollowsTheSpell) {
    const std::int32_t rows[][3] = {
        {0, 0, 0}, {4, 10, 0}, {1, 0, 1}, {2, 5, 1}, {3, 3, 2}, {3, 4, 3}, {3, 31, 3},
    };
    for (const auto& r : rows)
        EXPECT_EQ(arm_position(r[0], r[1]), r[2]) << r[0] << " " << r[1];
}

TEST(PlayerSprites, HandPositionByPoseAimAndCastTime) {
    struct row {
        sprite_family family;
        body_state state;
        sprite_point hand;
    };
    constexpr auto young = sprite_family::young;
    constexpr auto quest = sprite_family::quest;
    const row rows[] = {
        {young, {0, 0, 0, 0}, {17, 49}},  {young, {6, 1, 2, 0}, {17, 49}},
        {young, {0, 0, 3, 4}, {31, 43}},  {young, {0, 2, 3, 5}, {49, 38}},
        {young, {0, 1, 3, 0}, {29, 17}},  {young, {3, 3, 3, 9}, {48, 36}},
        {young, {4, 0, 3, 4}, {25, 47}},  {young, {5, 0, 3, 5}, {48, 35}},
        {young, {5, 2, 3, 9}, {25, 47}},  {young, {4, 1, 3, 2}, {28, 26}},
        {young, {4, 1, 3, 8}, {29, 15}},  {young, {7, 1, 3, 8}, {61, 52}},
        {young, {10, 1, 3, 8}, {29, 20}}, {quest, {0, 1, 3, 8}, {28, 6}},
        {quest, {5, 2, 3, 1}, {46, 36}},  {quest, {5, 2, 3, 6}, {32, 48}},
        {quest, {9, 0, 0, 0}, {45, 59}},  {quest, {10, 1, 3, 0}, {51, 34}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "pose " << r.state.pose << " aim " << r.state.aim
                                          << " timer " << r.state.spell_timer);
        EXPECT_EQ(hand_position(r.family, r.state), r.hand);
    }
}

}  // namespace
}  // namespace tarvine::corvel
