#pragma once

// An air bubble rising from a creature under water, a pixel a tick, until a ceiling stops it or
// it leaves the water. It is saved with the game like every persistent entity.

#include <cstdint>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class Bubble : public entity {
public:
    // At pixel (x, y), tied to no level flag.
    Bubble(std::int32_t x, std::int32_t y);
    explicit Bubble(deserializer& in);

    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
};

}  // namespace tarvine::corvel
