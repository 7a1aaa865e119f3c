#pragma once

// What game code draws through: a render target with a render state and a transform from the
// drawer's local coordinates to the target's pixels (an origin, a factor per axis that is
// negative when mirrored, and quarter turns through the state's swap_xy), with the clip kept in
// both coordinate systems. A plain value: drawers copy a context, change the copy and draw, and
// copying is how a transform is saved and restored.
//
// With S the state's swap_xy, a local vector (vx, vy) maps to the target vector (vy * sy, vx * sx)
// when S is set and (vx * sx, vy * sy) otherwise; a local point p maps to origin + M(p).

#include <array>
#include <cstddef>
#include <cstdint>

#include <boost/rational.hpp>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"

namespace tarvine::glimmora {

class bitmap;
class render_target;

struct render_context {
    using rational = boost::rational<int>;

    // The null target, the default state and every other field zero: draws nothing useful until
    // a real context is assigned.
    render_context();
    // Origin (0, 0), factor (1, 1), both clips the whole target.
    explicit render_context(render_target& t);

    // --- Mapping; none changes the context.
    float_point to_device(float_point p) const;
    float_point to_local(float_point q) const;
    // The corners mapped, then ordered (x0 <= x1, y0 <= y1).
    rect<float> to_device(const rect<float>& r) const;
    rect<float> to_local(const rect<float>& r) const;
    // The 16.16 position's whole local units (rounded down: the fraction is dropped) mapped,
    // back in 16.16 rounded to nearest with halves away from zero; u and v are kept.
    fixed_vertex to_device(const fixed_vertex& v) const;
    // local_clip truncated toward zero, saturated to the int range; not-a-number values (a
    // scale by 0) give the empty rectangle.
    rect<int> clip_rect() const;
    int clip_x0() const { return clip_rect().x0; }
    int clip_y0() const { return clip_rect().y0; }
    int clip_x1() const { return clip_rect().x1; }
    int clip_y1() const { return clip_rect().y1; }

    // --- Changing the transform; device_clip stays as it is.
    void translate(int dx, int dy);
    void translate(point d);
    void translate(float_point d);
    void translate(const rational& dx, const rational& dy);
    void scale(float s);
    void scale(float_point s);
    void scale(const rational& s);
    void scale(const rational& sx, const rational& sy);
    void mirror_x();
    void mirror_y();
    // Bit value 2: a half turn; bit value 1: a quarter turn clockwise; a half turn first. The
    // state's flags turn with the positions: after a quarter turn, pixel (u, v) of a w by h
    // bitmap lands on (h - 1 - v, u) of the h by w area it covers.
    void rotate(int turns);
    // Makes local `source` cover what local `destination` covers now, then clips to it.
    void map_rect(const rect<float>& destination, const rect<float>& source);
    void map_rect(const rect<int>& destination, const rect<int>& source);
    void map_rect(const rect<rational>& destination, const rect<rational>& source);

    // --- Clipping: local_clip intersected with r, device_clip with to_device(r).
    void clip(const rect<float>& r);
    void clip(const rect<int>& r);
    void clip(int x0, int y0, int x1, int y1);
    void clip(const rect<rational>& r);

    // --- Colours and opacity of the state.
    // t applies first, then the state's transform, for each of the two.
    void transform_colors(const color_transform& t);
    void transform_colors(const color_transform& unlit, const color_transform& lit);
    // The unlit transform becomes the lit one.
    void use_lit_transform();
    // alpha * (a & 255) / 255, rounded down.
    void multiply_alpha(int a);

    // --- Drawing, each with a copy of the state whose mode is `mode`.
    // Fills device_clip; nothing when local_clip is empty.
    void fill(std::uint32_t color, draw_mode mode) const;
    // The bitmap with its top-left pixel at local (0, 0), clipped.
    void draw(const bitmap& b, draw_mode mode) const;
    // With the bitmap's hot spot on local (0, 0), or on p.
    void draw_at_hot_spot(const bitmap& b, draw_mode mode) const;
    void draw_at(const bitmap& b, point p, draw_mode mode) const;
    // The bitmap (or, with null, a filled quad) onto the four mapped corners, clipped to
    // to_device(local_clip).
    void draw_quad(const std::array<float_vertex, 4>& vertices, const bitmap* b,
                   draw_mode mode) const;
    void draw_quad(const fixed_quad& vertices, const bitmap* b, draw_mode mode) const;
    // Indexed triangles. Without an index list the vertices are taken in order (a shared list
    // 0, 1, 2, ...); with one and index_count 0 nothing is drawn. Positions are mapped into a
    // shared buffer; float positions are rounded to 16.16 first. Not reentrant.
    void draw_mesh(std::size_t count, const fixed_vertex* vertices, std::size_t index_count,
                   const std::uint16_t* indices, const bitmap* b, draw_mode mode) const;
    void draw_mesh(std::size_t count, const float_vertex* vertices, std::size_t index_count,
                   const std::uint16_t* indices, const bitmap* b, draw_mode mode) const;
    // The mirror image of what lies above local row y, reaching as far down as the clipped part
    // above the line is tall.
    void render_reflection(int y) const;
    void clear_light_map() const;

    render_target* target;  // not owned
    render_state state;
    float_point origin;
    float_point factor;
    rect<float> local_clip;
    rect<float> device_clip;

private:
    render_state state_with(draw_mode mode) const;
    float_point map_vector(float_point v) const;
    rect<int> device_clip_of_local() const;
    template <typename Vertex, typename ToFixed>
    void draw_mesh_as(std::size_t count, const Vertex* vertices, std::size_t index_count,
                      const std::uint16_t* indices, const bitmap* b, draw_mode mode,
                      ToFixed to_fixed) const;
};

}  // namespace tarvine::glimmora
