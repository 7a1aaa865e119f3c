#pragma once

// A wall of fire standing on the floor: its flames shoot up, slow down past 64 pixels, sink and go
// out, and once, twelve ticks after it starts, it lights another fire 32 pixels on in its
// direction, so a wall creeps along the floor. It burns everything in its box on every eighth
// game frame. Saved games store it under the class name "fire_attack".

#include <cstdint>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class FireAttack : public entity {
public:
    // Saved flames and growth beyond this are damaged data; it keeps the drawn part within the
    // 24.8 positions of a draw.
    static constexpr std::int32_t max_height = 1 << 20;
    static constexpr std::int32_t damage_amount = 10;
    static constexpr std::int32_t spread_age = 12;

    // At pixel (x, y), the base of the flames, tied to no level flag: flames 1 pixel tall.
    FireAttack(std::int32_t x, std::int32_t y, std::int32_t direction);
    explicit FireAttack(deserializer& in);

    // A new fire at pixel (x, y), added to the game and moved 32 pixels in the direction. It goes
    // out at once, and false is answered, when a wall cuts the move short or no floor is under
    // it; otherwise it rumbles and true is answered.
    static bool spawn(std::int32_t x, std::int32_t y, std::int32_t direction);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t corner_cutoff() const override;
    // The box grows upward from the fire's base.
    std::int32_t y_offset() const override;
    bool is_persistent() const override;

    std::int32_t direction() const noexcept { return direction_; }
    std::int32_t flame_height() const noexcept { return height_; }
    std::int32_t growth() const noexcept { return growth_; }
    std::int32_t age() const noexcept { return age_; }

private:
    // One step of the flames on even ticks; false when the fire went out.
    bool grow();

    std::int32_t direction_ = 0;
    std::int32_t height_ = 1;
    std::int32_t growth_ = 1;
    std::int32_t age_ = 0;
};

}  // namespace tarvine::corvel
