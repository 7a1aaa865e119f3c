#pragma once

// What the heroine looks like: her sprite family (by the story's chapter), the tile set and tile
// of her body for each pose, aim and arm position, and where her hand is inside the 64 × 64
// sprite, which is where her spells start. Pure tables, so the drawing and the spells agree.

#include <cstdint>
#include <string>

namespace tarvine::corvel {

enum class sprite_family { young, quest };

// Chapters below 2 show the young family.
sprite_family family_of_chapter(std::int32_t chapter) noexcept;

// The collision box of the family, in pixels.
std::int32_t family_box_width(sprite_family family) noexcept;
std::int32_t family_box_height(sprite_family family) noexcept;

// What the heroine is doing, as far as her looks and her hand depend on it. The pose and aim
// numbers are the heroine's own.
struct body_state {
    std::int32_t pose = 0;
    std::int32_t aim = 0;  // 0 forward, 1 up, 2 down, 3 interacting (drawn as forward)
    std::int32_t spell_state = 0;
    std::int32_t spell_timer = 0;
};

// 0 with no spell under way, 1 charging or charged, 2 early in a cast and 3 later in it.
std::int32_t arm_position(std::int32_t spell_state, std::int32_t spell_timer) noexcept;

std::string body_tileset(sprite_family family, std::int32_t pose);
std::int32_t body_tile(sprite_family family, const body_state& state) noexcept;

struct sprite_point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const sprite_point&) const = default;
};

// The hand inside the sprite, facing right.
sprite_point hand_position(sprite_family family, const body_state& state) noexcept;

}  // namespace tarvine::corvel
