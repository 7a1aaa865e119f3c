/*
 * Turns draw requests into clip-space vertices and gathers neighbouring requests with equal GL
 * state into batches. add settles the shading first, because that decides which transforms enter
 * the batch key and which colour enters the vertices. It compares a request with the last batch
 * alone, so merging never changes the drawing order.
 */
#include "tarvine/glimmora/opengl3/batcher.hpp"

namespace tarvine::glimmora::opengl3_driver {

namespace {

constexpr double fixed_one = 65536.0;

bool valid_mode(draw_mode mode) {
    return mode >= draw_mode::over && mode <= draw_mode::light_over;
}

// Weights of 0 to 255 on the diagonal and nothing else: what a normalised vertex colour can
// carry. A weight above 255 would need the shader's clamp to the texel's opacity.
bool plain_multiply(const color_transform& t) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            const std::int16_t e = t.entries[std::size_t(row * 4 + column)];
            // The fourth column must be zero too, since a multiply cannot add an offset.
            if (row == column ? e < 0 || e > 255 : e != 0)
                return false;
        }
    return true;
}

// Both in units of 1/255, rounded to the nearest.
std::uint8_t times(std::uint32_t value, std::uint32_t alpha) {
    // Adding 127 before dividing rounds: 128 * 128 = 16384 becomes 16511 / 255 = 64.
    return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}

std::array<std::uint8_t, 4> vertex_color(const render_state& state, shading shade, bool textured) {
    const std::uint8_t a = state.alpha;
    // The other shadings apply their transforms from uniforms, so the vertex carries just the
    // alpha, in all four bytes because colours are premultiplied.
    if (shade != shading::vertex_color)
        return {a, a, a, a};
    const auto& e = state.transforms[0].entries;
    std::uint32_t r = 0, g = 0, b = 0;
    if (textured) {
        // shading_of grants this shading to a textured draw only after plain_multiply, so the
        // diagonal is within 0 to 255 and the casts lose nothing.
        r = std::uint32_t(e[0]);
        g = std::uint32_t(e[5]);
        b = std::uint32_t(e[10]);
    } else {
        // A fill's colour is white under its transform, whatever the transform holds.
        const std::uint32_t white = state.transforms[0].apply(0x00ffffffu);
        r = (white >> 16) & 0xff;
        g = (white >> 8) & 0xff;
        b = white & 0xff;
    }
    return {times(r, a), times(g, a), times(b, a), a};
}

}  // namespace

bool is_light_mode(draw_mode mode) {
    return mode >= draw_mode::light_add && mode <= draw_mode::light_over;
}

shading shading_of(const render_state& state, bool textured) {
    // Outside the light modes, two differing transforms are both needed; otherwise transform 0 is
    // enough.
    if (!is_light_mode(state.mode) && state.transforms[0] != state.transforms[1])
        return shading::lit;
    if (textured && !plain_multiply(state.transforms[0]))
        return shading::transformed;
    return shading::vertex_color;
}

void batcher::add(const draw_request& draw, point window_size) {
    if (draw.state.alpha == 0 || !valid_mode(draw.state.mode))
        return;
    // Besides skipping empty textures, this keeps the divisions by the texture size below from
    // dividing by zero.
    if (draw.data && (draw.texture_size.x <= 0 || draw.texture_size.y <= 0))
        return;
    const bool textured = draw.data != nullptr;
    const shading shade = shading_of(draw.state, textured);
    batch key;
    key.mode = draw.state.mode;
    // Every shading keeps the texel's opacity times the alpha, so an opaque texture at full
    // alpha covers the target whatever its colours.
    key.blended =
        !(draw.state.mode == draw_mode::over || draw.state.mode == draw_mode::light_over) ||
        draw.state.alpha != 255 || (textured && !draw.opaque_texture);
    key.shade = shade;
    // For vertex colours the key keeps identity transforms, so differently tinted sprites still
    // compare equal.
    if (shade == shading::transformed)
        key.transforms[0] = draw.state.transforms[0];
    else if (shade == shading::lit)
        key.transforms = draw.state.transforms;
    // Comparing the data by address is sound because the batch's reference keeps that object
    // alive, so its address cannot be reused.
    const bool extends = !batches_.empty() && [&] {
        const batch& last = batches_.back();
        return last.mode == key.mode && last.blended == key.blended && last.shade == key.shade &&
               last.transforms == key.transforms && last.data.get() == draw.data &&
               last.clip == draw.clip;
    }();
    if (!extends) {
        key.data = draw.data;
        // Taken before this draw's vertices are appended, so it is the index of the first of them.
        key.first_vertex = vertices_.size();
        key.clip = draw.clip;
        batches_.push_back(std::move(key));
    }
    batches_.back().vertex_count += draw.index_count;

    const std::array<std::uint8_t, 4> color = vertex_color(draw.state, shade, textured);
    // The window size is scaled to 16.16 like the vertices: x = 400 in an 800-wide window gives
    // 26214400 / 52428800 * 2 - 1 = 0.
    const double width = static_cast<std::uint32_t>(window_size.x) * fixed_one;
    const double height = static_cast<std::uint32_t>(window_size.y) * fixed_one;
    const double texture_width = draw.texture_size.x * fixed_one;
    const double texture_height = draw.texture_size.y * fixed_one;
    // Indices are expanded here, so a quad drawn with six indices adds six vertices.
    for (std::size_t i = 0; i < draw.index_count; ++i) {
        const fixed_vertex& v = draw.vertices[draw.indices[i]];
        gl_vertex& out = vertices_.emplace_back();
        out.x = static_cast<float>(v.x / width * 2 - 1);
        out.y = static_cast<float>(v.y / height * 2 - 1);
        if (textured) {
            out.s = static_cast<float>(v.u / texture_width);
            out.t = static_cast<float>(v.v / texture_height);
        }
        out.color = color;
    }
}

void batcher::clear() {
    batches_.clear();
    vertices_.clear();
}

}  // namespace tarvine::glimmora::opengl3_driver
