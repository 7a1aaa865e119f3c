/*
 * Converts a rectangle draw to a fixed-point quad and passes it to the owning driver; the base
 * draw needs a non-null owner.
 */
#include "tarvine/glimmora/native_bitmap.hpp"

#include "tarvine/glimmora/display_impl.hpp"

namespace tarvine::glimmora {

native_bitmap::~native_bitmap() = default;

void native_bitmap::draw(const rect<float>& destination, const rect<float>& source,
                         const render_state& state) {
    if (const auto quad = make_quad(destination, source, state))
        owner_->draw_quad(*quad, this, state);
}

}  // namespace tarvine::glimmora
