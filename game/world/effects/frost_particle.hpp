#pragma once

// A shard of frost thrown out by a frost burst: it flies, slows down by a 32nd each tick, fades
// out over its last 32 ticks, stops for good against a wall and, when it is a damaging one, chills
// the first creature of another side it touches. Saved games store it under the class name
// "frost_particle".

#include <cstdint>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class frost_particle : public entity {
public:
    static constexpr std::int32_t damage_amount = 2;

    // At pixel (x, y), tied to no level flag; speeds in 1/256 pixel per tick, life in ticks.
    frost_particle(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                   std::int32_t life, bool damaging, std::int32_t alignment);
    // Streams of format version 10 and older carry no alignment: 0, hurting every side.
    explicit frost_particle(deserializer& in);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    bool is_persistent() const override;
    std::int32_t alignment() const override;

    std::int32_t dx() const noexcept { return dx_; }
    std::int32_t dy() const noexcept { return dy_; }
    std::int32_t life() const noexcept { return life_; }
    bool damaging() const noexcept { return damaging_; }
    // 0 to 255: it fades out over its last 32 ticks.
    std::uint32_t opacity() const;

private:
    // Moves by a speed in 1/256 pixel once it is 32 or more, a whole 1/8 pixel; false when the
    // move got nowhere.
    bool fly(std::int32_t dir, std::int32_t speed);

    std::int32_t dx_ = 0;
    std::int32_t dy_ = 0;
    std::int32_t life_ = 0;
    bool damaging_ = false;
    std::int32_t alignment_ = 0;
};

// One particle of a burst of the power (1 to 8; others are clamped) in the direction from pixel
// (x, y), added to the game: it flies off at `power` pixels a tick along a straight direction with
// a random sideways drift of up to a quarter of that, or at a quarter to a half of it on each axis
// of a diagonal one, and lives 8 × power ticks. A direction outside 0..7 makes none.
void spawn_frost_burst(std::int32_t x, std::int32_t y, std::int32_t direction, std::int32_t power,
                       bool damaging, std::int32_t alignment);

}  // namespace tarvine::corvel
