#pragma once

// The display driver "opengl3": draws with OpenGL 3 through GLEW on a compatibility context
// (the shaders use attributes and varyings). Draws only queue vertices (batcher.hpp); present
// and read_pixels draw them, one glDrawArrays per batch, from a ring of vertex buffers. Bitmaps
// become textures once per pixel data; the light plane is a texture of the window's size
// attached to a frame buffer, which the light modes draw into and the lit shader variants read.
// Everything covers the whole window: vertices, viewport, scissor, light map and read-back use
// the window's size, so a larger pixel scale shows the same picture enlarged. Main thread only,
// with the driver's context current.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tarvine/glimmora/display_impl.hpp"
#include "tarvine/glimmora/native_bitmap.hpp"
#include "tarvine/glimmora/opengl3/batcher.hpp"
#include "tarvine/glimmora/opengl3/binding_cache.hpp"
#include "tarvine/glimmora/opengl3/shaders.hpp"
#include "tarvine/libs/sdl/sdl_gl.hpp"

namespace tarvine::glimmora::opengl3_driver {

class opengl3_display_impl final : public display_impl {
public:
    static constexpr std::size_t ring_size = 8;

    // Asks for an OpenGL 3.0 context, makes the window and the context, compiles and links the
    // plain shader variants (the others wait for their first draw) and makes the vertex
    // buffers; the light map waits for its first use.
    // Logs why and raises glimmora::exception when it cannot (no OpenGL 2.0: "OpenGL 2.0 not
    // supported."), having deleted every GL object it made, then the context, then the window.
    explicit opengl3_display_impl(const display_settings& settings,
                                  const shader_sources& sources = default_shader_sources());
    // Drops the pending draws and deletes every GL object with the context current, then the
    // context; then the base destroys the window.
    ~opengl3_display_impl() override;

    // Viewport and light map follow the window's size.
    void resize() override;
    // The bitmap's pixels as a texture; GL errors on the way raise glimmora::exception.
    std::unique_ptr<native_bitmap> create_native_bitmap(const bitmap& b) override;
    // An opaque fill in draw mode over, with one transform for dark and lit, changes nothing
    // when it is black and the window is black. Of whole pixels covering the whole window, with
    // nothing queued before it, it clears the window to its colour: the pixels of the drawn quad
    // without a draw call. Every other fill is drawn as the base draws it.
    void fill(const rect<float>& area, std::uint32_t color, const render_state& state) override;
    void draw_quad_clipped(const fixed_quad& vertices, native_bitmap* source,
                           const render_state& state, const rect<int>& clip) override;
    // A mesh with an index past its vertices is dropped; the first such mesh is logged.
    void draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices, std::size_t index_count,
                   const std::uint16_t* indices, native_bitmap* source, const render_state& state,
                   const rect<int>& clip) override;
    void draw_quad(const fixed_quad& vertices, native_bitmap* source,
                   const render_state& state) override;
    // Draws what is queued and swaps; with margins the new back buffer is cleared to black.
    void present() override;
    // Draws what is queued first, so that the clear comes after it as with the software driver.
    void clear(unsigned flags) override;
    // The window's picture drawn so far, 0x00RRGGBB, row 0 at the top.
    bitmap read_pixels() override;

    // Draws the queued batches: one glDrawArrays each. A GL error empties the queue, leaves the
    // scissor test and the vertex attributes off and raises glimmora::exception.
    void flush();

    // For tests and benchmarks: the queue, the glDrawArrays and glUniform calls made so far and
    // the binding cache.
    const batcher& pending() const { return batcher_; }
    std::uint64_t draw_calls() const { return draw_calls_; }
    std::uint64_t uniform_calls() const;
    const binding_cache& bindings() const { return cache_; }

private:
    void queue(const fixed_vertex* vertices, std::size_t index_count, const std::uint16_t* indices,
               native_bitmap* source, const render_state& state,
               const std::optional<rect<int>>& clip);
    bool clear_fill(const rect<float>& area, std::uint32_t color, const render_state& state);
    static std::optional<std::uint32_t> opaque_color_of(std::uint32_t color,
                                                        const render_state& state);
    void build_programs(const shader_sources& sources);
    void build_program(int variant);
    // The variant's program, built at its first use; null when it cannot be built, which is
    // logged once.
    shader_program* program_for(int variant);
    void make_light_map(point size);
    // Whether the light map of that size is there, made now if need be. One that cannot be made
    // is logged once, and the driver goes on without it: draws into it are left out.
    bool light_map_made(point size);
    void release_light_map();
    // False, binding nothing, when there is no light map.
    bool bind_light_target();
    void bind_window_target();
    void draw_batch(const batch& b);
    void end_flush();
    // Deletes every GL object, with the context made current first.
    void release_gl();

    sdl::unique_gl_context context_;
    binding_cache cache_;
    unsigned window_framebuffer_ = 0;
    bool margins_ = false;
    // Every pixel of the window is black: nothing drawn into it since it was cleared so. An
    // opaque black fill then changes no colour, and is left out: a frame that starts with one
    // over the canvas in a full screen with margins (a cutscene's) needs no fill program then.
    bool window_black_ = false;
    std::shared_ptr<shader> vertex_shader_;
    std::array<std::shared_ptr<shader>, variant_count> fragment_shaders_;
    std::array<std::shared_ptr<shader_program>, variant_count> programs_;
    std::array<std::string, variant_count> fragment_sources_;
    std::array<bool, variant_count> unbuildable_{};
    unsigned light_texture_ = 0;
    unsigned light_framebuffer_ = 0;
    point light_size_;
    bool without_lights_ = false;  // the light map could not be made
    std::array<unsigned, ring_size> buffers_{};
    std::array<std::size_t, ring_size> buffer_vertices_{};  // given to each buffer's glBufferData
    std::size_t ring_index_ = 0;
    batcher batcher_;
    bool bad_mesh_logged_ = false;
    std::uint64_t draw_calls_ = 0;
};

// The texture of one bitmap data.
class opengl3_bitmap final : public native_bitmap {
public:
    opengl3_bitmap(bitmap_data& data, opengl3_display_impl& owner, binding_cache& cache)
        : native_bitmap(data, owner), cache_(cache) {}
    // Unbinds the texture where it is bound, then deletes it.
    ~opengl3_bitmap() override;

    unsigned texture = 0;
    point size;           // what texel positions are divided by: the texture's size
    bool opaque = false;  // every pixel's transparency 0

private:
    binding_cache& cache_;
};

// The factory registered as "opengl3".
std::unique_ptr<display_impl> create_opengl3_display(const display_settings& settings);

}  // namespace tarvine::glimmora::opengl3_driver
