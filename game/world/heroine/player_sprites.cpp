/*
 * Turns a pose, an aim and the state and timer of the spell into a tile set name, a tile number
 * and a hand position, using constant tables and no state of its own. The story's chapter picks
 * one of two families, each with its own tiles and hands. Tiles are found by pose, then aim, then
 * arm position; hands by one of five groups of poses, then by aim and how far the cast has come.
 * The pose tables must keep the same order, since one pose number indexes them all.
 */
#include "game/world/heroine/player_sprites.hpp"

#include <array>

namespace tarvine::corvel {

namespace {

// The pose tables take their size from this. If it is raised without new entries they still
// compile, but the added tiles are 0 and the added set name is null, which body_tileset cannot
// make a string from.
constexpr std::int32_t pose_count = 11;

// A pose number from a saved game is not trusted to index the tables.
std::int32_t known_pose(std::int32_t pose) noexcept {
    return pose >= 0 && pose < pose_count ? pose : 0;
}

// Aim 3 (turned towards a door or a speaker) is drawn as forward.
std::size_t aim_row(std::int32_t aim) noexcept {
    return aim == 1 || aim == 2 ? static_cast<std::size_t>(aim) : 0;
}

using arm_tiles = std::array<std::int32_t, 4>;
using pose_tiles = std::array<arm_tiles, 3>;  // forward, up, down

// For the crouching poses 7 to 9, which look the same whatever the aim.
constexpr pose_tiles same_rows(arm_tiles tiles) {
    return {tiles, tiles, tiles};
}

// Columns are arm positions 0 to 3. Forward and down differ only at rest, with tile 8 against tile
// 0.
constexpr pose_tiles standing_tiles{{{8, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 2, 3}}};
constexpr pose_tiles walking_tiles{{{0, 1, 2, 2}, {3, 4, 5, 5}, {0, 1, 2, 2}}};
constexpr pose_tiles door_tiles{{{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 2, 3}}};

constexpr std::array<pose_tiles, pose_count> young_tiles{
    standing_tiles,
    walking_tiles,
    walking_tiles,
    walking_tiles,
    pose_tiles{{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 10}}},
    pose_tiles{{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 10}}},
    door_tiles,
    same_rows({0, 1, 2, 3}),
    same_rows({6, 7, 7, 7}),
    same_rows({4, 5, 5, 5}),
    walking_tiles,
};

// Poses 7 to 9 draw from one crouch set, so their rows name different tiles of it; the numbers
// differ from the young family's and cannot be shared.
constexpr std::array<pose_tiles, pose_count> quest_tiles{
    standing_tiles,
    walking_tiles,
    walking_tiles,
    walking_tiles,
    pose_tiles{{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}},
    pose_tiles{{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}},
    door_tiles,
    same_rows({0, 3, 6, 7}),
    same_rows({2, 5, 5, 5}),
    same_rows({1, 4, 4, 4}),
    walking_tiles,
};

constexpr std::array<const char*, pose_count> pose_sets{
    "ondrel_stand", "ondrel_walk",   "ondrel_down",   "ondrel_up",     "ondrel_jump", "ondrel_fall",
    "ondrel_stand", "ondrel_crouch", "ondrel_crouch", "ondrel_crouch", "ondrel_land",
};

// Where the hand is in one group of poses: when no cast runs, and in the first five ticks of a
// cast and after them, aiming forward, down and up.
struct hand_row {
    // Also used while charging and in recovery, so the glow of a charge sits here.
    sprite_point idle;
    sprite_point forward_early;
    sprite_point forward_late;
    sprite_point down_early;
    sprite_point down_late;
    sprite_point up_early;
    sprite_point up_late;
};

// The groups: stand and door, walking, in the air, the crouches, landing.
constexpr std::array<hand_row, 5> young_hands{{
    {{17, 49}, {31, 43}, {49, 38}, {31, 43}, {49, 38}, {29, 17}, {29, 17}},
    {{19, 47}, {48, 36}, {48, 36}, {48, 36}, {48, 36}, {28, 15}, {28, 15}},
    {{17, 46}, {25, 47}, {48, 35}, {25, 47}, {25, 47}, {28, 26}, {29, 15}},
    {{28, 53}, {46, 59}, {61, 52}, {46, 59}, {61, 52}, {46, 59}, {61, 52}},
    {{17, 51}, {48, 40}, {48, 40}, {48, 40}, {48, 40}, {29, 20}, {29, 20}},
}};

// Values are matched to fields by position, and down comes before up although aim 1 is up and aim
// 2 is down. The crouch row repeats its forward values, as aim does not change that pose.
constexpr std::array<hand_row, 5> quest_hands{{
    {{39, 39}, {42, 32}, {50, 28}, {42, 32}, {50, 28}, {33, 13}, {28, 6}},
    {{40, 38}, {51, 26}, {51, 26}, {51, 26}, {51, 26}, {28, 5}, {28, 5}},
    {{39, 38}, {42, 32}, {50, 26}, {46, 36}, {32, 48}, {33, 14}, {28, 7}},
    {{45, 59}, {49, 52}, {58, 45}, {49, 52}, {58, 45}, {49, 52}, {58, 45}},
    {{39, 44}, {51, 34}, {51, 34}, {51, 34}, {51, 34}, {51, 34}, {51, 34}},
}};

// Poses 0 and 6, standing and at a door, fall to the default, as does a pose number outside the
// table.
std::size_t hand_group(std::int32_t pose) noexcept {
    switch (known_pose(pose)) {
        case 1:
        case 2:
        case 3:
            return 1;
        case 4:
        case 5:
            return 2;
        case 7:
        case 8:
        case 9:
            return 3;
        case 10:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

sprite_family family_of_chapter(std::int32_t chapter) noexcept {
    return chapter < 2 ? sprite_family::young : sprite_family::quest;
}

std::int32_t family_box_width(sprite_family) noexcept {
    return 32;
}

std::int32_t family_box_height(sprite_family family) noexcept {
    return family == sprite_family::young ? 48 : 56;
}

// The cases are the numbers of spell_phase, written out here, so they must change together with
// it. Recovery, 4, already shows the resting arm. The arm moves on at casting tick 4, one tick
// before hand_position changes to the late hand.
std::int32_t arm_position(std::int32_t spell_state, std::int32_t spell_timer) noexcept {
    switch (spell_state) {
        case 1:
        case 2:
            return 1;
        case 3:
            return spell_timer <= 3 ? 2 : 3;
        default:
            return 0;
    }
}

std::string body_tileset(sprite_family family, std::int32_t pose) {
    return std::string(family == sprite_family::young ? "young_" : "quest_") +
           pose_sets[static_cast<std::size_t>(known_pose(pose))];
}

// Young, pose 0, aim 1, two ticks into a cast: the arm position is 2, and the up row 4, 5, 6, 7 of
// the standing tiles gives tile 6.
std::int32_t body_tile(sprite_family family, const body_state& state) noexcept {
    const auto& tiles = family == sprite_family::young ? young_tiles : quest_tiles;
    return tiles[static_cast<std::size_t>(known_pose(state.pose))][aim_row(state.aim)]
                [static_cast<std::size_t>(arm_position(state.spell_state, state.spell_timer))];
}

// For the quest family in pose 4, aiming down at casting tick 8, the group is 2 and the late down
// hand is (32, 48).
sprite_point hand_position(sprite_family family, const body_state& state) noexcept {
    const auto& hands = family == sprite_family::young ? young_hands : quest_hands;
    const hand_row& row = hands[hand_group(state.pose)];
    if (state.spell_state != 3)
        return row.idle;
    const bool early = state.spell_timer <= 4;
    switch (state.aim) {
        case 1:
            return early ? row.up_early : row.up_late;
        case 2:
            return early ? row.down_early : row.down_late;
        default:
            return early ? row.forward_early : row.forward_late;
    }
}

}  // namespace tarvine::corvel
