/*
 * Supplies the two vehicles that wait on an overland map, both passive: position and saved fields
 * are left wholly to entity, and each class adds just a picture, a fixed z() and being active at
 * all times.
 */
#include "game/world/overland/overland_vehicles.hpp"

#include "game/gfx/appearance.hpp"

namespace tarvine::corvel {

boat::boat(std::int32_t x, std::int32_t y) : entity(x, y, -1) {}
boat::boat(deserializer& in) : entity(in) {}
boat::~boat() = default;

void boat::serialize(serializer& out) const {
    entity::serialize(out);
}

void boat::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    // Tile 4 of the figure's boat set is the boat lying still.
    context.draw(appearance("overland_boat", 4, 0), x, y, context.frame, 0, 255);
}

std::int32_t boat::z() const {
    return 0;
}
bool boat::is_always_active() const {
    return true;
}

dragon::dragon(std::int32_t x, std::int32_t y) : entity(x, y, -1) {}
dragon::dragon(deserializer& in) : entity(in) {}
dragon::~dragon() = default;

void dragon::serialize(serializer& out) const {
    entity::serialize(out);
}

void dragon::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    // Sizes use the same 1/256-pixel units as the position, so 32 * 256 is one 32-pixel cell.
    context.fill_rect(x, y, 32 * 256, 32 * 256, 0x0000ff00);
}

std::int32_t dragon::z() const {
    return 1;
}
bool dragon::is_always_active() const {
    return true;
}

}  // namespace tarvine::corvel
