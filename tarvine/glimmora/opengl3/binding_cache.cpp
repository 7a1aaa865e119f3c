/*
 * Remembers the GL state last set and skips calls that would not change it. The remembered values
 * hold only while these states are changed through this class, on one context. Textures are
 * tracked per unit, and binding one switches the active unit first.
 */
#include "tarvine/glimmora/opengl3/binding_cache.hpp"

#include <GL/glew.h>

#include <algorithm>

namespace tarvine::glimmora::opengl3_driver {

void binding_cache::use_program(unsigned program) {
    if (program_ == program)
        return;
    glUseProgram(program);
    program_ = program;
}

void binding_cache::activate(int unit) {
    if (active_unit_ == unit)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    active_unit_ = unit;
}

void binding_cache::bind_texture(int unit, unsigned texture) {
    // An early return leaves the active unit alone, so a caller that needs this unit active must
    // call activate itself.
    if (textures_[unit] == texture)
        return;
    activate(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    textures_[unit] = texture;
}

void binding_cache::forget_texture(unsigned texture) {
    // GL may hand out a deleted texture's name again; a stale entry would then make bind_texture
    // skip a bind that is needed.
    for (int unit = 0; unit < unit_count; ++unit)
        if (texture != 0 && textures_[unit] == texture)
            bind_texture(unit, 0);
}

bool binding_cache::bind_framebuffer(unsigned framebuffer) {
    if (framebuffer_ == framebuffer)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebuffer_ = framebuffer;
    return true;
}

void binding_cache::blend(unsigned source_factor, unsigned destination_factor, unsigned equation) {
    // Both factors go through one GL call, so a change in either sends the pair.
    if (source_factor_ != source_factor || destination_factor_ != destination_factor) {
        glBlendFunc(source_factor, destination_factor);
        source_factor_ = source_factor;
        destination_factor_ = destination_factor;
    }
    if (equation_ != equation) {
        glBlendEquation(equation);
        equation_ = equation;
    }
}

void binding_cache::enable_blending(bool on) {
    if (blending_on_ == on)
        return;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    blending_on_ = on;
}

void binding_cache::scissor(const std::optional<rect<int>>& clip, int window_height) {
    // Switching the test off keeps the remembered box, so the same clip later needs only the
    // enable.
    if (!clip) {
        if (scissor_on_) {
            glDisable(GL_SCISSOR_TEST);
            scissor_on_ = false;
        }
        return;
    }
    // GL counts rows from the bottom; a negative size would be an error, and an empty box
    // draws nothing, as an inverted clip should.
    const rect<int> box{clip->x0, window_height - clip->y1, std::max(clip->x1 - clip->x0, 0),
                        std::max(clip->y1 - clip->y0, 0)};
    // The box holds width and height in x1 and y1: rows 10 to 30 of a 100-row window give y0 = 70
    // and a height of 20.
    if (!scissor_on_ || scissor_box_ != box) {
        glScissor(box.x0, box.y0, box.x1, box.y1);
        scissor_box_ = box;
    }
    if (!scissor_on_) {
        glEnable(GL_SCISSOR_TEST);
        scissor_on_ = true;
    }
}

}  // namespace tarvine::glimmora::opengl3_driver
