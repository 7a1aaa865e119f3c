/*
 * Turns drawing calls in local coordinates into calls on a render target. A local point is scaled
 * by factor, has its axes swapped when swap_xy is set, and is moved by origin. Translating,
 * scaling, mirroring and rotating change this mapping at its local end, so the latest change acts
 * on a point first; they rewrite local_clip to match and leave device_clip, held in target
 * coordinates, alone, while clip narrows both. The draw methods are const: they map their geometry
 * and give the target a copy of state with the draw mode set.
 */
#include "tarvine/glimmora/render_context.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/null_render_target.hpp"
#include "tarvine/glimmora/render_target.hpp"
#include "tarvine/glimmora/software/fixed_point.hpp"
#include "tarvine/util/rounding.hpp"

namespace tarvine::glimmora {

namespace {

float to_float(const render_context::rational& r) {
    return static_cast<float>(r.numerator()) / static_cast<float>(r.denominator());
}

rect<float> to_float(const rect<render_context::rational>& r) {
    return {to_float(r.x0), to_float(r.y0), to_float(r.x1), to_float(r.y1)};
}

rect<float> ordered(float x0, float y0, float x1, float y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Rectangles that lie apart give x0 > x1 or y0 > y1, which fill and draw take as empty.
rect<float> intersect(const rect<float>& a, const rect<float>& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Nearest int, halves away from zero, saturated; none for not-a-number.
std::optional<std::int64_t> round_saturated(float value) {
    if (std::isnan(value))
        return std::nullopt;
    // Double holds both int limits exactly; float cannot hold the upper one.
    constexpr double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    return static_cast<std::int64_t>(std::clamp(static_cast<double>(std::round(value)), low, high));
}

// Shared by every mesh draw and never shrunk, so steady drawing allocates nothing.
std::vector<fixed_vertex>& mesh_vertex_buffer() {
    // One buffer serves all contexts, so two mesh draws must not overlap, whether on two threads
    // or nested inside a target's draw_mesh.
    static std::vector<fixed_vertex> buffer;
    return buffer;
}

// Supplies 0, 1, 2 and so on for meshes drawn without indices. Growing may move the storage, so a
// returned pointer holds only until a larger request. Entries have 16 bits: after 65535 the values
// start again at 0.
const std::uint16_t* default_mesh_indices(std::size_t count) {
    static std::vector<std::uint16_t> indices;
    if (indices.size() < count) {
        const std::size_t old = indices.size();
        indices.resize(count);
        for (std::size_t i = old; i < count; ++i)
            indices[i] = static_cast<std::uint16_t>(i);
    }
    return indices.data();
}

}  // namespace

// The clip is empty, so fill and draw return at once; calls that do not test it go to the null
// target.
render_context::render_context()
    : target(&null_render_target::instance()), origin{}, factor{}, local_clip{}, device_clip{} {}

render_context::render_context(render_target& t) : target(&t), origin{0, 0}, factor{1, 1} {
    const point size = t.size();
    local_clip = device_clip = {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
}

// factor belongs to the local axes, so each component is scaled by its own axis before the swap:
// with factor (2, 3) and swap_xy, (10, 1) becomes (3, 20).
float_point render_context::map_vector(float_point v) const {
    if (state.swap_xy)
        return {v.y * factor.y, v.x * factor.x};
    return {v.x * factor.x, v.y * factor.y};
}

float_point render_context::to_device(float_point p) const {
    const float_point m = map_vector(p);
    return {origin.x + m.x, origin.y + m.y};
}

// Undoes to_device in reverse order: origin, swap, then scale. Both factors must be nonzero.
float_point render_context::to_local(float_point q) const {
    float_point d{q.x - origin.x, q.y - origin.y};
    if (state.swap_xy)
        std::swap(d.x, d.y);
    return {d.x / factor.x, d.y / factor.y};
}

// Two opposite corners are enough, as the mapping keeps edges parallel to the axes; a mirror can
// reverse them, so they are put in order.
rect<float> render_context::to_device(const rect<float>& r) const {
    const float_point a = to_device(float_point{r.x0, r.y0});
    const float_point b = to_device(float_point{r.x1, r.y1});
    return ordered(a.x, a.y, b.x, b.y);
}

rect<float> render_context::to_local(const rect<float>& r) const {
    if (state.swap_xy)
        return ordered((r.y0 - origin.y) / factor.x, (r.x0 - origin.x) / factor.y,
                       (r.y1 - origin.y) / factor.x, (r.x1 - origin.x) / factor.y);
    return ordered((r.x0 - origin.x) / factor.x, (r.y0 - origin.y) / factor.y,
                   (r.x1 - origin.x) / factor.x, (r.y1 - origin.y) / factor.y);
}

fixed_vertex render_context::to_device(const fixed_vertex& v) const {
    // An arithmetic shift is the floor of the division by 65536.
    const float_point p =
        to_device(float_point{static_cast<float>(v.x >> 16), static_cast<float>(v.y >> 16)});
    // The fraction of the local position is gone before the mapping: x = 1.5 (98304) under factor
    // 2 and origin 0 gives 2, stored as 131072. u and v pass unchanged.
    return {round_to_int(p.x * 65536.0), round_to_int(p.y * 65536.0), v.u, v.v};
}

rect<int> render_context::clip_rect() const {
    return truncate_to_int(local_clip);
}

rect<int> render_context::device_clip_of_local() const {
    return truncate_to_int(to_device(local_clip));
}

void render_context::translate(int dx, int dy) {
    translate(float_point{static_cast<float>(dx), static_cast<float>(dy)});
}

void render_context::translate(point d) {
    translate(d.x, d.y);
}

// Moves the local origin by d, measured in current local units. The clip shifts the other way to
// cover the same target pixels: after a move by (10, 0), x from 0 to 640 reads -10 to 630.
void render_context::translate(float_point d) {
    local_clip = {local_clip.x0 - d.x, local_clip.y0 - d.y, local_clip.x1 - d.x,
                  local_clip.y1 - d.y};
    const float_point m = map_vector(d);
    origin = {origin.x + m.x, origin.y + m.y};
}

void render_context::translate(const rational& dx, const rational& dy) {
    translate(float_point{to_float(dx), to_float(dy)});
}

void render_context::scale(float s) {
    scale(float_point{s, s});
}

// Scales about the local origin, which stays in place. The clip is divided, so a factor of 2 turns
// a width of 640 into 320. A negative s would reverse the clip's ends and make fill and draw see
// it as empty; the mirror methods exchange the ends instead.
void render_context::scale(float_point s) {
    factor = {factor.x * s.x, factor.y * s.y};
    local_clip = {local_clip.x0 / s.x, local_clip.y0 / s.y, local_clip.x1 / s.x,
                  local_clip.y1 / s.y};
}

void render_context::scale(const rational& s) {
    scale(to_float(s));
}

void render_context::scale(const rational& sx, const rational& sy) {
    scale(float_point{to_float(sx), to_float(sy)});
}

// Flips about local x = 0. The clip's ends are negated and exchanged to stay in order, so 0 to 640
// becomes -640 to 0. The flag in state has to change along with the sign of factor, since the
// target is told of the mirror through state.
void render_context::mirror_x() {
    state.mirror_x = !state.mirror_x;
    factor.x = -factor.x;
    local_clip = {-local_clip.x1, local_clip.y0, -local_clip.x0, local_clip.y1};
}

void render_context::mirror_y() {
    state.mirror_y = !state.mirror_y;
    factor.y = -factor.y;
    local_clip = {local_clip.x0, -local_clip.y1, local_clip.x1, -local_clip.y0};
}

// Turns the local axes about the origin by quarter turns, clockwise on a target whose y runs down.
// Only the low two bits count, so 3 is a half turn plus a quarter, and -1 does the same. A single
// turn from factor (1, 1) sends local (x, y) to (-y, x), and a clip of (0, 0, 640, 480) becomes
// (0, -640, 480, 0).
void render_context::rotate(int turns) {
    const rect<float> c = local_clip;
    if (turns & 2) {
        factor = {-factor.x, -factor.y};
        local_clip = {-c.x1, -c.y1, -c.x0, -c.y0};
        state.mirror_x = !state.mirror_x;
        state.mirror_y = !state.mirror_y;
    }
    if (turns & 1) {
        const rect<float> h = local_clip;
        factor = {factor.y, -factor.x};
        local_clip = {h.y0, -h.x1, h.y1, -h.x0};
        // The blit mirrors the source, then turns it a quarter counter-clockwise when swap_xy is
        // set. This turn comes before both, so each mirror moves to the other axis, and it is
        // three of the blit's quarters: one and a half turn (both mirrors) without swap_xy; with
        // it, the two turns undo each other.
        std::swap(state.mirror_x, state.mirror_y);
        if (!state.swap_xy) {
            state.mirror_x = !state.mirror_x;
            state.mirror_y = !state.mirror_y;
        }
        state.swap_xy = !state.swap_xy;
    }
}

// Changes the mapping so that source, in the new local coordinates, lands on destination, given in
// the old ones, and then clips to it.
void render_context::map_rect(const rect<float>& destination, const rect<float>& source) {
    if (destination == source) {
        clip(destination);
        return;
    }
    const float dw = destination.x1 - destination.x0, dh = destination.y1 - destination.y0;
    const float sw = source.x1 - source.x0, sh = source.y1 - source.y0;
    // Equal sizes need no division, so a rectangle of zero width or height can pass here.
    if (dw == sw && dh == sh) {
        translate(float_point{destination.x0 - source.x0, destination.y0 - source.y0});
    } else {
        const float_point e{dw / sw, dh / sh};
        // The move comes before the scale and so is in unscaled units: for source x 10 to 20 and
        // destination x 100 to 120, e.x is 2 and the move is 100 - 10 * 2 = 80, which puts 10 at
        // 100 and 20 at 120.
        translate(float_point{destination.x0 - source.x0 * e.x, destination.y0 - source.y0 * e.y});
        scale(e);
    }
    clip(source);
}

void render_context::map_rect(const rect<int>& destination, const rect<int>& source) {
    map_rect(to_float(destination), to_float(source));
}

void render_context::map_rect(const rect<rational>& destination, const rect<rational>& source) {
    map_rect(to_float(destination), to_float(source));
}

// r is mapped with the transform in force now, so device_clip gathers clips made under different
// transforms without being recomputed.
void render_context::clip(const rect<float>& r) {
    local_clip = intersect(local_clip, r);
    device_clip = intersect(device_clip, to_device(r));
}

void render_context::clip(const rect<int>& r) {
    clip(to_float(r));
}

void render_context::clip(int x0, int y0, int x1, int y1) {
    clip(rect<int>{x0, y0, x1, y1});
}

void render_context::clip(const rect<rational>& r) {
    clip(to_float(r));
}

void render_context::transform_colors(const color_transform& t) {
    transform_colors(t, t);
}

// Slot 0 holds the unlit transform and slot 1 the lit one; each is composed with what its slot
// already holds, so successive calls accumulate.
void render_context::transform_colors(const color_transform& unlit, const color_transform& lit) {
    state.set_color_transform(0, compose_color_transforms(unlit, state.color_transform(0)));
    state.set_color_transform(1, compose_color_transforms(lit, state.color_transform(1)));
}

// Overwrites the unlit transform; a caller who needs it again must keep a copy of the context.
void render_context::use_lit_transform() {
    state.set_color_transform(0, state.color_transform(1));
}

// Only the low 8 bits of a count, so 256 acts as 0. The division drops the remainder: 128 times
// 128 gives 16384 / 255 = 64, and 255 leaves alpha as it was.
void render_context::multiply_alpha(int a) {
    state.alpha = static_cast<std::uint8_t>(state.alpha * (a & 255) / 255);
}

render_state render_context::state_with(draw_mode mode) const {
    render_state s = state;
    s.mode = mode;
    return s;
}

void render_context::fill(std::uint32_t color, draw_mode mode) const {
    // Written so that not-a-number edges count as empty.
    if (!(local_clip.x1 - local_clip.x0 > 0) || !(local_clip.y1 - local_clip.y0 > 0))
        return;
    // The target gets the clip itself as the area to fill, already in its own coordinates.
    target->fill(color, std::optional<rect<float>>(device_clip), state_with(mode));
}

void render_context::draw(const bitmap& b, draw_mode mode) const {
    const point size = b.size();
    const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    // Bitmap pixel (x, y) sits at local (x, y), so the local clip cut to the bitmap's size is
    // directly the source rectangle.
    const rect<float> source{std::max(local_clip.x0, 0.0f), std::max(local_clip.y0, 0.0f),
                             std::min(local_clip.x1, w), std::min(local_clip.y1, h)};
    if (!(source.x0 < source.x1) || !(source.y0 < source.y1))
        return;
    // Source and destination are cut by the local and target forms of the clip, which keeps them
    // paired: at origin 100 and factor 1, a bitmap 64 wide clipped to local x 16 to 64 is drawn
    // from source x 16 to 64 onto target x 116 to 164.
    target->draw(b, intersect(to_device(rect<float>{0, 0, w, h}), device_clip), source,
                 state_with(mode));
}

void render_context::draw_at_hot_spot(const bitmap& b, draw_mode mode) const {
    const point h = b.hot_spot();
    render_context moved = *this;
    // Moving a copy in local units keeps the hot spot on the local origin under any scale, mirror
    // or turn.
    moved.translate(float_point{-static_cast<float>(h.x), -static_cast<float>(h.y)});
    moved.draw(b, mode);
}

void render_context::draw_at(const bitmap& b, point p, draw_mode mode) const {
    const point h = b.hot_spot();
    render_context moved = *this;
    // Puts the hot spot on p: for p (100, 80) and hot spot (16, 16) the move is (84, 64).
    // Subtracting as floats avoids int overflow.
    moved.translate(float_point{static_cast<float>(p.x) - static_cast<float>(h.x),
                                static_cast<float>(p.y) - static_cast<float>(h.y)});
    moved.draw(b, mode);
}

void render_context::draw_quad(const std::array<float_vertex, 4>& vertices, const bitmap* b,
                               draw_mode mode) const {
    fixed_quad mapped;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const float_vertex& v = vertices[i];
        const float_point p = to_device(float_point{v.x, v.y});
        // Converted after the mapping, so fractions of the position take part in it.
        const auto fixed = to_fixed_16_16({p.x, p.y, v.u, v.v});
        mapped[i] = {fixed[0], fixed[1], fixed[2], fixed[3]};
    }
    // The vertices go out uncut; the target does the clipping, with the local clip mapped to whole
    // target pixels.
    target->draw_quad_clipped(mapped, b, state_with(mode), device_clip_of_local());
}

void render_context::draw_quad(const fixed_quad& vertices, const bitmap* b, draw_mode mode) const {
    fixed_quad mapped;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        mapped[i] = to_device(vertices[i]);
    target->draw_quad_clipped(mapped, b, state_with(mode), device_clip_of_local());
}

template <typename Vertex, typename ToFixed>
void render_context::draw_mesh_as(std::size_t count, const Vertex* vertices,
                                  std::size_t index_count, const std::uint16_t* indices,
                                  const bitmap* b, draw_mode mode, ToFixed to_fixed) const {
    // Indices with a count of 0 mean nothing to draw, whereas a null pointer means the vertices in
    // their given order, whatever index_count says.
    if (indices != nullptr && index_count == 0)
        return;
    if (indices == nullptr) {
        indices = default_mesh_indices(count);
        index_count = count;
    }
    std::vector<fixed_vertex>& mapped = mesh_vertex_buffer();
    // The buffer may be longer than this mesh and hold old vertices past count, so count is passed
    // on rather than the buffer's size.
    if (mapped.size() < count)
        mapped.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        mapped[i] = to_device(to_fixed(vertices[i]));
    target->draw_mesh(count, mapped.data(), index_count, indices, b, state_with(mode),
                      device_clip_of_local());
}

void render_context::draw_mesh(std::size_t count, const fixed_vertex* vertices,
                               std::size_t index_count, const std::uint16_t* indices,
                               const bitmap* b, draw_mode mode) const {
    draw_mesh_as(count, vertices, index_count, indices, b, mode,
                 [](const fixed_vertex& v) { return v; });
}

void render_context::draw_mesh(std::size_t count, const float_vertex* vertices,
                               std::size_t index_count, const std::uint16_t* indices,
                               const bitmap* b, draw_mode mode) const {
    // Becomes fixed point before the mapping, so a position loses its fraction in to_device,
    // unlike in the float draw_quad.
    draw_mesh_as(count, vertices, index_count, indices, b, mode, [](const float_vertex& v) {
        const auto f = to_fixed_16_16({v.x, v.y, v.u, v.v});
        return fixed_vertex{f[0], f[1], f[2], f[3]};
    });
}

void render_context::render_reflection(int y) const {
    // With swap_xy set, the local x axis runs vertically on the target, so y is measured with its
    // factor.
    const auto line =
        round_saturated(origin.y + static_cast<float>(y) * (state.swap_xy ? factor.x : factor.y));
    const auto cx0 = round_saturated(device_clip.x0), cy0 = round_saturated(device_clip.y0);
    const auto cx1 = round_saturated(device_clip.x1), cy1 = round_saturated(device_clip.y1);
    if (!line || !cx0 || !cy0 || !cx1 || !cy1)
        return;
    // The strip below the line is no taller than the clipped part above it: with clip rows 0 to
    // 480, a line at 200 ends it at 400 and a line at 300 at 480. A line at or above the clip's
    // top gives no strip. The 64-bit values keep the doubling from overflowing.
    const std::int64_t bottom = std::min(2 * *line - *cy0, *cy1);
    if (*line < bottom && *cx0 < *cx1)
        target->render_reflection({static_cast<int>(*cx0), static_cast<int>(*line),
                                   static_cast<int>(*cx1), static_cast<int>(bottom)},
                                  static_cast<int>(*line));
}

void render_context::clear_light_map() const {
    target->clear(clear_light);
}

}  // namespace tarvine::glimmora
