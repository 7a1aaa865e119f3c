#include "tarvine/glimmora/null_render_target.hpp"

namespace tarvine::glimmora {

namespace {

// Constant-initialised, so it is whole before any static initialiser of another file can draw
// on it; it holds no state that changes, so sharing it everywhere is safe.
constinit null_render_target null_target;

}  // namespace

null_render_target& null_render_target::instance() {
    return null_target;
}

void null_render_target::clear(unsigned) {}

void null_render_target::draw(const bitmap&, const rect<float>&, const rect<float>&,
                              const render_state&) {}

void null_render_target::fill(std::uint32_t, const std::optional<rect<float>>&,
                              const render_state&) {}

void null_render_target::draw_quad(const fixed_quad&, const bitmap*, const render_state&) {}

void null_render_target::present() {}

point null_render_target::size() const {
    return size_;
}

}  // namespace tarvine::glimmora
