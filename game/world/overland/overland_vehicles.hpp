#pragma once

// The vehicles that wait on an overland map for the figure: a boat on the water and a dragon.
// Boarding one takes it out of the game; leaving it creates a new one where the figure left it.
// Saved games store them under the class names "boat" and "dragon".

#include <cstdint>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class boat : public entity {
public:
    // At pixel (x, y), tied to no level flag; the caller adds it to the game.
    boat(std::int32_t x, std::int32_t y);
    explicit boat(deserializer& in);
    ~boat() override;

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    std::int32_t z() const override;
    bool is_always_active() const override;
};

class dragon : public entity {
public:
    // At pixel (x, y), tied to no level flag; the caller adds it to the game.
    dragon(std::int32_t x, std::int32_t y);
    explicit dragon(deserializer& in);
    ~dragon() override;

    void serialize(serializer& out) const override;
    // A plain green square the size of a cell.
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    std::int32_t z() const override;
    bool is_always_active() const override;
};

}  // namespace tarvine::corvel
