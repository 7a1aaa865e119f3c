#pragma once

// The pending draws of the OpenGL 3 driver: GL vertices (x, y in clip space with y growing
// downwards, s, t in the texture: four floats, 16 bytes) in one array, and the runs of them that
// one glDrawArrays each will draw. A draw extends the last run when everything that decides the
// GL state is equal; otherwise it opens a new one. Each run holds a counted reference to the
// pixel data it draws, so the data, and its texture, stay as they were until the runs are drawn
// (a bitmap written meanwhile detaches onto new data). Storage is kept across clears.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"

namespace tarvine::glimmora::opengl3_driver {

constexpr std::size_t floats_per_vertex = 4;

struct batch {
    render_state state;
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
    const std::vector<float>& vertices() const { return vertices_; }

    // Drops every batch with its reference, and every vertex.
    void clear();

private:
    bool extends_last(const draw_request& draw) const;

    std::vector<batch> batches_;
    std::vector<float> vertices_;
};

}  // namespace tarvine::glimmora::opengl3_driver
