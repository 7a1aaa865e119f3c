#pragma once

// A dead body left in the world: one sprite that slides and slows down on the ground, falls,
// slips down slopes and floats up slowly in water. It takes no damage, blocks nothing and stays
// until something deactivates it; saved games keep it.

#include <cstdint>
#include <optional>
#include <utility>

#include "game/gfx/appearance.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class Corpse : public entity {
public:
    // At pixel (x, y); the speeds are in 1/4 pixel per tick (it moves twice them in 1/8 pixel).
    Corpse(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
           corvel::appearance picture, std::int32_t flag_id);
    // The appearance's flags are 0 after loading.
    explicit Corpse(deserializer& in);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    // The tile size of the appearance's set; the entity's own when the tile cannot be found,
    // so that a corpse of a missing picture still falls and is drawn as nothing.
    std::int32_t width() const override;
    std::int32_t height() const override;

    const corvel::appearance& appearance() const noexcept { return appearance_; }
    std::int32_t dx() const noexcept { return dx_; }
    std::int32_t dy() const noexcept { return dy_; }

private:
    std::pair<std::int32_t, std::int32_t> size() const;

    corvel::appearance appearance_;
    std::int32_t dx_ = 0;
    std::int32_t dy_ = 0;
    mutable std::optional<std::pair<std::int32_t, std::int32_t>> size_;
};

}  // namespace tarvine::corvel
