#pragma once

// The GL binding state the OpenGL 3 driver touches, kept beside GL's own so that redundant calls
// are skipped: the program, the frame buffer, the texture of each unit, whether blending is on,
// the blend factors and equation and the scissor. Every change of these goes through here, so the
// cache always equals the context's state. Main thread only, with the driver's context current.

#include <array>
#include <optional>

#include "tarvine/glimmora/primitives.hpp"

namespace tarvine::glimmora::opengl3_driver {

class binding_cache {
public:
    static constexpr int unit_count = 2;  // bitmaps on unit 0, the light map on unit 1

    // A new context's state, with the frame buffer it has bound.
    explicit binding_cache(unsigned framebuffer = 0) : framebuffer_(framebuffer) {}

    void use_program(unsigned program);
    void bind_texture(int unit, unsigned texture);
    // Binds texture 0 on every unit that shows the texture, so that the cache never names a
    // deleted one; the caller deletes it next.
    void forget_texture(unsigned texture);
    // True when the frame buffer was not bound and now is.
    bool bind_framebuffer(unsigned framebuffer);
    void blend(unsigned source_factor, unsigned destination_factor, unsigned equation);
    void enable_blending(bool on);
    // The clip rectangle (window pixels, y down) becomes the scissor box of a window of that
    // height; none turns the test off. An inverted rectangle clips everything away.
    void scissor(const std::optional<rect<int>>& clip, int window_height);

    unsigned program() const { return program_; }
    unsigned framebuffer() const { return framebuffer_; }
    unsigned texture(int unit) const { return textures_[unit]; }
    bool scissor_enabled() const { return scissor_on_; }
    bool blending_enabled() const { return blending_on_; }
    unsigned source_factor() const { return source_factor_; }
    unsigned destination_factor() const { return destination_factor_; }
    unsigned equation() const { return equation_; }

private:
    void activate(int unit);

    unsigned program_ = 0;
    unsigned framebuffer_ = 0;
    int active_unit_ = 0;
    std::array<unsigned, unit_count> textures_{};
    // What a new context has: GL_ONE, GL_ZERO, GL_FUNC_ADD.
    unsigned source_factor_ = 1;
    unsigned destination_factor_ = 0;
    unsigned equation_ = 0x8006;
    bool blending_on_ = false;
    bool scissor_on_ = false;
    rect<int> scissor_box_{};  // as glScissor takes it: x, y, width, height
};

}  // namespace tarvine::glimmora::opengl3_driver
