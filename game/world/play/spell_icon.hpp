#pragma once

// The spell the heroine wears, shown below her bars, with the red mark of the collar that
// suppresses her spells over it while she wears that.

#include <cstdint>

namespace tarvine::corvel {

class inventory;

// At screen pixel (x, y); the spell's picture animates with `frame`. Nothing for no spell and
// no collar. Raises what loading their pictures raises.
void draw_spell_icon(const inventory& items, std::int32_t x, std::int32_t y, std::int32_t frame);

}  // namespace tarvine::corvel
