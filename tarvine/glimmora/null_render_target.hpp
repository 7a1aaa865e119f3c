#pragma once

// A target of size (0, 0) that ignores every draw; default render contexts point at its one
// static instance. The inherited clipped-quad and mesh draws still log their warnings.

#include "tarvine/glimmora/render_target.hpp"

namespace tarvine::glimmora {

class null_render_target : public render_target {
public:
    // The instance made before main and destroyed at exit.
    static null_render_target& instance();

    using render_target::draw;
    using render_target::fill;

    void clear(unsigned flags) override;
    void draw(const bitmap& source, const rect<float>& destination, const rect<float>& source_rect,
              const render_state& state) override;
    void fill(std::uint32_t color, const std::optional<rect<float>>& area,
              const render_state& state) override;
    void draw_quad(const fixed_quad& vertices, const bitmap* source,
                   const render_state& state) override;
    void present() override;
    point size() const override;

private:
    point size_;
};

}  // namespace tarvine::glimmora
