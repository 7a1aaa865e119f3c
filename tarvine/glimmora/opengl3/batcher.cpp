#include "tarvine/glimmora/opengl3/batcher.hpp"

namespace tarvine::glimmora::opengl3_driver {

namespace {

constexpr double fixed_one = 65536.0;

bool valid_mode(draw_mode mode) {
    return mode >= draw_mode::over && mode <= draw_mode::light_over;
}

}  // namespace

bool batcher::extends_last(const draw_request& draw) const {
    if (batches_.empty())
        return false;
    const batch& last = batches_.back();
    // The render state's own comparison covers alpha, mode, both transforms entry by entry and
    // the three orientation flags.
    return last.state == draw.state && last.data.get() == draw.data && last.clip == draw.clip;
}

void batcher::add(const draw_request& draw, point window_size) {
    if (draw.state.alpha == 0 || !valid_mode(draw.state.mode))
        return;
    if (draw.data && (draw.texture_size.x <= 0 || draw.texture_size.y <= 0))
        return;
    if (!extends_last(draw)) {
        batch b;
        b.state = draw.state;
        b.data = draw.data;
        b.first_vertex = vertices_.size() / floats_per_vertex;
        b.clip = draw.clip;
        batches_.push_back(std::move(b));
    }
    batches_.back().vertex_count += draw.index_count;

    const double width = static_cast<std::uint32_t>(window_size.x) * fixed_one;
    const double height = static_cast<std::uint32_t>(window_size.y) * fixed_one;
    const double texture_width = draw.texture_size.x * fixed_one;
    const double texture_height = draw.texture_size.y * fixed_one;
    for (std::size_t i = 0; i < draw.index_count; ++i) {
        const fixed_vertex& v = draw.vertices[draw.indices[i]];
        vertices_.push_back(static_cast<float>(v.x / width * 2 - 1));
        vertices_.push_back(static_cast<float>(v.y / height * 2 - 1));
        vertices_.push_back(draw.data ? static_cast<float>(v.u / texture_width) : 0.0f);
        vertices_.push_back(draw.data ? static_cast<float>(v.v / texture_height) : 0.0f);
    }
}

void batcher::clear() {
    batches_.clear();
    vertices_.clear();
}

}  // namespace tarvine::glimmora::opengl3_driver
