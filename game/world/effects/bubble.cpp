/*
 * Moves a small sprite upwards each tick and deactivates it once it is blocked or out of water. It
 * adds no state to the base class, so loading and saving need nothing of their own.
 */
#include "game/world/effects/bubble.hpp"

#include "game/gfx/appearance.hpp"
#include "game/script/serialization/deserializer.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t bubble_go_up = 0;

const appearance& bubble_sprite() {
    static const appearance picture("misc8x8", 0, 0);
    return picture;
}

}  // namespace

Bubble::Bubble(std::int32_t x, std::int32_t y) : entity(x, y, -1) {}

Bubble::Bubble(deserializer& in) : entity(in) {}

void Bubble::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    context.draw(bubble_sprite(), x, y, context.frame, 0, 255);
}

void Bubble::update() {
    if (move(bubble_go_up, 8) == 0)
        set_active(false);
    // Checked after the move, so a bubble that has just left the water ends in the same tick.
    if (!in_water())
        set_active(false);
}

std::int32_t Bubble::z() const {
    return 24;
}
std::int32_t Bubble::width() const {
    return 8;
}
std::int32_t Bubble::height() const {
    return 8;
}

}  // namespace tarvine::corvel
