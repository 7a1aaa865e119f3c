/*
 * Hands its position to entity and overrides drawing to do nothing.
 */
#include "game/world/entities/placeholder.hpp"

namespace tarvine::corvel {

// -1 stands for no level flag.
placeholder::placeholder(std::int32_t x, std::int32_t y) : entity(x, y, -1) {}

placeholder::~placeholder() = default;

void placeholder::draw_subpixel(const draw_context&, std::int32_t, std::int32_t) {}

}  // namespace tarvine::corvel
