#pragma once

// An entity with nothing of its own: the default box and movement, and no picture. It stands in
// where a box has to be moved through the map to measure something, and never joins the game.

#include <cstdint>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class placeholder : public entity {
public:
    // At pixel (x, y), tied to no level flag.
    placeholder(std::int32_t x, std::int32_t y);
    ~placeholder() override;

    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
};

}  // namespace tarvine::corvel
