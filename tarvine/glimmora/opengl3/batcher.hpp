#pragma once

// The pending draws of the OpenGL 3 driver: GL vertices in one array, and the runs of them that
// one glDrawArrays each will draw. A draw extends the last run when everything that decides the
// GL state is equal: the pixel data, the draw mode and whether it blends, the clip and the
// shading, with the colour
// transforms only where the shading sends them as uniforms. Colour and alpha that are a plain
// multiply travel in the vertices instead, and the orientation flags are already in the
// texture positions, so a frame of sprites from one atlas draws as one run whatever their tints
// and mirrors. Each run holds a counted reference to the pixel data it draws, so the data, and its
// texture, stay as they were until the runs are drawn (a bitmap written meanwhile detaches onto
// new data). Storage is kept across clears.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/opengl3/shaders.hpp"
#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"

namespace tarvine::glimmora::opengl3_driver {

// One GL vertex, 20 bytes: x, y in clip space with y growing downwards; s, t in the texture;
// the colour the texel is multiplied by, as normalised bytes red, green, blue (premultiplied by
// opacity) and opacity.
struct gl_vertex {
    float x = 0, y = 0, s = 0, t = 0;
    std::array<std::uint8_t, 4> color{};

    bool operator==(const gl_vertex&) const = default;
};

static_assert(sizeof(gl_vertex) == 20);

// Modes 3 to 6 draw into the light map.
bool is_light_mode(draw_mode mode);

// How a draw is shaded, and so which program and uniforms its run needs.
shading shading_of(const render_state& state, bool textured);

struct batch {
    draw_mode mode = draw_mode::over;
    // Off where blending would give the source itself: an opaque draw over what is there.
    bool blended = true;
    shading shade = shading::vertex_color;
    // What the uniforms carry: transform 0 when transformed, both when lit, else identities.
    std::array<color_transform, 2> transforms{};
    boost::intrusive_ptr<bitmap_data> data;  // null for an untextured draw
    std::size_t first_vertex = 0;
    std::size_t vertex_count = 0;
    std::optional<rect<int>> clip;  // window pixels, maximum edges excluded
};

// What one draw brings: the corners and the order in which triangles take them (each index one
// GL vertex), the pixel data with the size of its texture, or none.
struct draw_request {
    const fixed_vertex* vertices = nullptr;
    std::size_t index_count = 0;
    const std::uint16_t* indices = nullptr;
    bitmap_data* data = nullptr;
    point texture_size;
    bool opaque_texture = false;  // no texel lets anything through
    render_state state;
    std::optional<rect<int>> clip;
};

class batcher {
public:
    // Queues the draw for a window of that size: nothing for alpha 0, for a draw mode outside
    // 0 to 6, or for a texture without pixels. The indices must name vertices of the draw.
    void add(const draw_request& draw, point window_size);

    bool empty() const { return batches_.empty(); }
    const std::vector<batch>& batches() const { return batches_; }
    const std::vector<gl_vertex>& vertices() const { return vertices_; }

    // Drops every batch with its reference, and every vertex.
    void clear();

private:
    std::vector<batch> batches_;
    std::vector<gl_vertex> vertices_;
};

}  // namespace tarvine::glimmora::opengl3_driver
