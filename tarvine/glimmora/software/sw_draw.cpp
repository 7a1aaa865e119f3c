/*
 * Turns rectangle, fill and four-corner draws into calls of the pixel routines, cutting to the
 * target on the way. An unscaled, unturned bitmap rectangle goes straight to draw_unscaled, and
 * other bitmap rectangles become 16.16 corners in setup_blit for draw_scaled. Four-corner draws go
 * to the polygon walk, or through draw_quad_by_shape first to two shortcuts that answer whether
 * they have dealt with the draw. Rectangles are half-open and are intersected in 64 bits before a
 * plane offset is taken from them. No state is kept between calls: target, source and render state
 * arrive with each one.
 */
#include "tarvine/glimmora/software/sw_draw.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "tarvine/glimmora/software/draw_sources.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"
#include "tarvine/glimmora/software/polygon.hpp"
#include "tarvine/glimmora/software/scaled_blit.hpp"
#include "tarvine/glimmora/software/unscaled.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

// Inverted rectangles count as empty too. sw_draw_intersect relies on this, since two rectangles
// that do not meet give it a left edge beyond the right one.
bool sw_draw_empty(const rect<std::int64_t>& r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

// In 64 bits, the differences and shifted edges of extreme 32-bit rectangles cannot overflow.
rect<std::int64_t> widen(const rect<std::int32_t>& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

rect<std::int64_t> sw_draw_intersect(const rect<std::int64_t>& a, const rect<std::int64_t>& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

rect<std::int64_t> bounds(const pixel_target& t) {
    return {0, 0, t.width, t.height};
}

// Does no range check, so callers pass edges already cut to the target or the bitmap, or taken
// from 32-bit values.
rect<std::int32_t> narrow(const rect<std::int64_t>& r) {
    return {static_cast<std::int32_t>(r.x0), static_cast<std::int32_t>(r.y0),
            static_cast<std::int32_t>(r.x1), static_cast<std::int32_t>(r.y1)};
}

// y is 64-bit, so the product with the pitch is formed in 64 bits even for large planes.
std::ptrdiff_t offset_of(const pixel_target& t, std::int64_t x, std::int64_t y) {
    return static_cast<std::ptrdiff_t>(y * t.pitch + x);
}

bool to_fixed(float value, std::int32_t& fixed) {
    const float scaled = value * 65536.0f;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well. The cast below is undefined for a value that does not fit. 32768 scales to 2147483648
    // and fails, while -32768 still passes.
    if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f))
        return false;
    // Truncates toward zero: 1.5 gives 98304, and a tiny negative value gives 0, not -1.
    fixed = static_cast<std::int32_t>(scaled);
    return true;
}

}  // namespace

bool setup_blit(std::array<quad_corner, 4>& corners, const rect<float>& destination,
                const rect<float>& source, const render_state& state) {
    // The mirrors exchange the source edges before the corners are laid out, so with swap_xy set
    // they act on the source's own axes, ahead of the turn.
    float u_left = source.x0, u_right = source.x1, v_top = source.y0, v_bottom = source.y1;
    if (state.mirror_x)
        std::swap(u_left, u_right);
    if (state.mirror_y)
        std::swap(v_top, v_bottom);
    const float x[] = {destination.x0, destination.x1, destination.x1, destination.x0};
    const float y[] = {destination.y0, destination.y0, destination.y1, destination.y1};
    float u[] = {u_left, u_right, u_right, u_left};
    float v[] = {v_top, v_top, v_bottom, v_bottom};
    // Moves each source position one corner back around the rectangle. For a source of 8 x 4 from
    // (0, 0), the corners (0, 0), (8, 0), (8, 4), (0, 4) become (8, 0), (8, 4), (0, 4), (0, 0), so
    // v runs along the destination's top edge.
    if (state.swap_xy) {
        std::rotate(std::begin(u), std::begin(u) + 1, std::end(u));
        std::rotate(std::begin(v), std::begin(v) + 1, std::end(v));
    }
    // Filled apart from the result, so that a value failing halfway leaves the caller's corners
    // untouched.
    std::array<quad_corner, 4> made;
    for (int i = 0; i < 4; ++i)
        if (!to_fixed(x[i], made[i].x) || !to_fixed(y[i], made[i].y) ||
            !to_fixed(u[i], made[i].u) || !to_fixed(v[i], made[i].v))
            return false;
    corners = made;
    return true;
}

void draw_bitmap(const pixel_target& target, pixel_source& source,
                 const rect<std::int32_t>& destination, const rect<std::int32_t>& source_rect,
                 const render_state& state) {
    const rect<std::int64_t> dst = widen(destination), src = widen(source_rect);
    if (sw_draw_empty(dst) || sw_draw_empty(src) || source.empty())
        return;
    const rect<std::int64_t> pixels{0, 0, source.width(), source.height()};
    // A mirror or swap needs the corner path even at equal size, because draw_unscaled is handed
    // only a plain source rectangle.
    if (!state.mirror_x && !state.mirror_y && !state.swap_xy &&
        dst.x1 - dst.x0 == src.x1 - src.x0 && dst.y1 - dst.y0 == src.y1 - src.y0) {
        // Source pixel (x, y) lands on (x + dx, y + dy): keep what lies in the target and comes
        // from the bitmap.
        const std::int64_t dx = dst.x0 - src.x0, dy = dst.y0 - src.y0;
        // For a destination x of -4 to 6 from source x 0 to 10, dx is -4. In a bitmap 10 wide,
        // columns 0 to 6 are drawn, and taking dx off again gives source columns 4 to 10.
        const rect<std::int64_t> drawn = sw_draw_intersect(
            sw_draw_intersect(sw_draw_intersect(dst, bounds(target)),
                              {src.x0 + dx, src.y0 + dy, src.x1 + dx, src.y1 + dy}),
            {pixels.x0 + dx, pixels.y0 + dy, pixels.x1 + dx, pixels.y1 + dy});
        if (sw_draw_empty(drawn))
            return;
        const std::ptrdiff_t at = offset_of(target, drawn.x0, drawn.y0);
        draw_unscaled(target.color + at, target.light + at, target.pitch, &source, state,
                      narrow({drawn.x0 - dx, drawn.y0 - dy, drawn.x1 - dx, drawn.y1 - dy}));
        return;
    }
    // A source rectangle wholly off the bitmap draws nothing. One that only overlaps it goes on
    // uncut, since cutting it here would change the scale.
    if (sw_draw_empty(sw_draw_intersect(src, pixels)))
        return;
    std::array<quad_corner, 4> corners;
    const auto to_float = [](const rect<std::int32_t>& r) {
        return rect<float>{static_cast<float>(r.x0), static_cast<float>(r.y0),
                           static_cast<float>(r.x1), static_cast<float>(r.y1)};
    };
    // Coordinates of 32768 and more, or below -32768, do not fit 16.16, and the draw is then
    // dropped. The one to one path above has no such limit.
    if (!setup_blit(corners, to_float(destination), to_float(source_rect), state))
        return;
    // The scaled blit takes its corners as top-left, top-right, bottom-left, bottom-right.
    std::swap(corners[2], corners[3]);
    draw_scaled(target.color, target.light, target.pitch, source, state, corners,
                narrow(bounds(target)));
}

void fill(const pixel_target& target, std::uint32_t color, const rect<std::int32_t>& area,
          const render_state& state) {
    const rect<std::int64_t> r = sw_draw_intersect(widen(area), bounds(target));
    if (sw_draw_empty(r))
        return;
    // A copy, so the caller's render state keeps its own transforms.
    render_state filled = state;
    const color_transform multiply = make_color_transform(color, 0, 0);
    for (int i = 0; i < 2; ++i)
        filled.set_color_transform(i, compose_color_transforms(multiply, state.color_transform(i)));
    const std::ptrdiff_t at = offset_of(target, r.x0, r.y0);
    // The plane pointers carry the position. With no source to read, the rectangle gives just the
    // size, counted from (0, 0).
    draw_unscaled(target.color + at, target.light + at, target.pitch, nullptr, filled,
                  narrow({0, 0, r.x1 - r.x0, r.y1 - r.y0}));
}

void draw_quad(const pixel_target& target, const std::array<quad_corner, 4>& corners,
               pixel_source* source, const render_state& state) {
    draw_polygon_clipped(target.color, target.light, target.pitch, source, state, corners.data(), 4,
                         narrow(bounds(target)));
}

void draw_quad_clipped(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                       pixel_source* source, const render_state& state,
                       const rect<std::int32_t>& clip) {
    // The caller's clip may reach beyond the planes, so it is cut to the target before the walk
    // takes it as its limit.
    const rect<std::int64_t> r = sw_draw_intersect(widen(clip), bounds(target));
    if (!sw_draw_empty(r))
        draw_polygon_clipped(target.color, target.light, target.pitch, source, state,
                             corners.data(), 4, narrow(r));
}

namespace {

// The sources the walk would take for a rectangle drawn within `cut`, so that copies are made and
// tints chosen alike; none when there is nothing to draw or when a tint leaves the drawing to the
// walk, which has then drawn it.
std::optional<bitmap_sources> untinted_sources(const pixel_target& target,
                                               const std::array<quad_corner, 4>& corners,
                                               pixel_source& source, const render_state& state,
                                               const rect<std::int64_t>& cut) {
    // Describes the whole cut area, not just the part the rectangle covers, as the walk would.
    const written_rows written{target.color, target.light, target.pitch, narrow(cut)};
    std::optional<bitmap_sources> s = prepare_bitmap_sources(source, state, &written);
    // The walk is given the sources already prepared here, so they are not prepared a second time.
    if (s && (s->unlit_tint || s->lit_tint)) {
        draw_prepared_polygon_clipped(target.color, target.light, target.pitch, source, state, *s,
                                      corners.data(), 4, narrow(cut));
        // Means "finished", just as an empty result from the preparation does. Callers must answer
        // true for it: on false, draw_quad_by_shape would go on and blend the same quad twice.
        return std::nullopt;
    }
    return s;
}

}  // namespace

bool draw_quad_one_to_one(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                          pixel_source* source, const render_state& state,
                          const rect<std::int32_t>& clip) {
    const quad_corner &a = corners[0], &b = corners[1], &c = corners[2], &d = corners[3];
    // Testing the fractions of the first and third corners is enough, as the equalities carry them
    // over to the other two. The order tests refuse empty rectangles and ones whose corners run
    // the other way round.
    if (((a.x | a.y | c.x | c.y) & 0xffff) != 0 || a.y != b.y || c.y != d.y || a.x != d.x ||
        b.x != c.x || a.x >= b.x || a.y >= d.y)
        return false;
    const rect<std::int64_t> dst{a.x >> 16, a.y >> 16, c.x >> 16, c.y >> 16};
    const rect<std::int64_t> cut = sw_draw_intersect(widen(clip), bounds(target));
    if (source == nullptr) {
        const rect<std::int64_t> drawn = sw_draw_intersect(dst, cut);
        if (!sw_draw_empty(drawn)) {
            const std::ptrdiff_t at = offset_of(target, drawn.x0, drawn.y0);
            draw_unscaled(target.color + at, target.light + at, target.pitch, nullptr, state,
                          narrow({0, 0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0}));
        }
        // True even when the clip leaves nothing, so that the caller does not start the walk for
        // it.
        return true;
    }
    // The walk samples each source pixel at its centre, once, also mirrored (the corners'
    // sources in the other order); outside the bitmap it would repeat the edge pixels.
    if (((a.u | a.v | c.u | c.v) & 0xffff) != 0 || a.v != b.v || c.v != d.v || a.u != d.u ||
        b.u != c.u)
        return false;
    // A mirror shows as source positions that fall from the first corner to the third. The
    // rectangle to read is then put back in rising order.
    const bool mirror_x = a.u > c.u, mirror_y = a.v > c.v;
    const rect<std::int32_t> read{std::min(a.u, c.u) >> 16, std::min(a.v, c.v) >> 16,
                                  std::max(a.u, c.u) >> 16, std::max(a.v, c.v) >> 16};
    // A source of zero width or height fails here too, since the destination has at least one
    // pixel each way.
    if (read.x1 - read.x0 != dst.x1 - dst.x0 || read.y1 - read.y0 != dst.y1 - dst.y0 ||
        read.x0 < 0 || read.y0 < 0 || read.x1 > source->width() || read.y1 > source->height())
        return false;
    if (sw_draw_empty(cut))
        return true;
    // Prepared before testing whether the rectangle meets the cut, so that one lying outside it
    // still fetches the copies the walk would fetch.
    const std::optional<bitmap_sources> s = untinted_sources(target, corners, *source, state, cut);
    if (!s)
        return true;
    const rect<std::int64_t> drawn = sw_draw_intersect(dst, cut);
    if (sw_draw_empty(drawn))
        return true;
    // The source pixel of the first drawn pixel, counted from the rectangle's first corner.
    const std::int64_t skipped_x = drawn.x0 - dst.x0, skipped_y = drawn.y0 - dst.y0;
    // With source columns 0 to 8 drawn at x 10 to 18 and a cut starting at 12, two columns are
    // skipped: reading starts at column 2, or at column 5 when mirrored.
    const std::int64_t column = mirror_x ? read.x1 - 1 - skipped_x : read.x0 + skipped_x;
    const std::int64_t row = mirror_y ? read.y1 - 1 - skipped_y : read.y0 + skipped_y;
    const std::ptrdiff_t at = offset_of(target, drawn.x0, drawn.y0);
    // Points at the source pixel for the top-left drawn pixel. Under a vertical mirror that is in
    // the lowest row read, and the negated pitch below steps upwards from it.
    const std::ptrdiff_t first = row * s->pitch + column;
    const auto width = static_cast<std::uint32_t>(drawn.x1 - drawn.x0);
    const auto height = static_cast<std::uint32_t>(drawn.y1 - drawn.y0);
    (mirror_x ? draw_bitmap_rect_mirrored : draw_bitmap_rect)(
        target.color + at, target.light + at, target.pitch, *source,
        static_cast<std::int32_t>(state.mode), state.alpha, s->unlit ? s->unlit + first : nullptr,
        s->lit + first, mirror_y ? -s->pitch : s->pitch, width, height, &read);
    return true;
}

bool draw_quad_doubled(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                       pixel_source* source, const render_state& state,
                       const rect<std::int32_t>& clip) {
    const quad_corner &a = corners[0], &b = corners[1], &c = corners[2], &d = corners[3];
    if (source == nullptr || a.y != b.y || c.y != d.y || a.x != d.x || b.x != c.x || a.x >= b.x ||
        a.y >= d.y)
        return false;
    // The walk steps its samples by the source's size over the whole pixels the rectangle
    // covers, from half a step in: exactly half a source pixel here, whatever the corners'
    // fractions, so each source pixel makes two columns and two rows from the first ones.
    if (((a.u | a.v | c.u | c.v) & 0xffff) != 0 || a.v != b.v || c.v != d.v || a.u != d.u ||
        b.u != c.u || a.u == c.u || a.v == c.v)
        return false;
    const bool mirror_x = a.u > c.u, mirror_y = a.v > c.v;
    // The shift rounds down, also below zero: -0.5 is -32768 and gives pixel -1. Corners at 10.5
    // and 26.5 cover pixels 10 to 26, sixteen columns for a source eight wide.
    const rect<std::int64_t> dst{a.x >> 16, a.y >> 16, c.x >> 16, c.y >> 16};
    const rect<std::int32_t> read{std::min(a.u, c.u) >> 16, std::min(a.v, c.v) >> 16,
                                  std::max(a.u, c.u) >> 16, std::max(a.v, c.v) >> 16};
    // The zero-size sources refused above would otherwise match a rectangle lying within a single
    // pixel column or row, as 0 equals twice 0.
    if (dst.x1 - dst.x0 != 2 * std::int64_t{read.x1 - read.x0} ||
        dst.y1 - dst.y0 != 2 * std::int64_t{read.y1 - read.y0} || read.x0 < 0 || read.y0 < 0 ||
        read.x1 > source->width() || read.y1 > source->height())
        return false;
    const rect<std::int64_t> cut = sw_draw_intersect(widen(clip), bounds(target));
    if (sw_draw_empty(cut))
        return true;
    const std::optional<bitmap_sources> s = untinted_sources(target, corners, *source, state, cut);
    if (!s)
        return true;
    const rect<std::int64_t> drawn = sw_draw_intersect(dst, cut);
    if (sw_draw_empty(drawn))
        return true;
    // The source pixel of the first drawn pixel, counted from the rectangle's first corner.
    const std::int64_t skipped_x = drawn.x0 - dst.x0, skipped_y = drawn.y0 - dst.y0;
    // Two drawn columns share a source column, hence the halving. With source columns 0 to 8 at x
    // 10 to 26 and a cut from 13, three are skipped: reading starts at column 1, or 6 when
    // mirrored.
    const std::int64_t column = mirror_x ? read.x1 - 1 - skipped_x / 2 : read.x0 + skipped_x / 2;
    const std::int64_t row = mirror_y ? read.y1 - 1 - skipped_y / 2 : read.y0 + skipped_y / 2;
    const std::ptrdiff_t at = offset_of(target, drawn.x0, drawn.y0);
    const std::ptrdiff_t first = row * s->pitch + column;
    // The remainders of the skipped counts tell whether the cut starts on the second half of a
    // doubled pixel. In the example above 3 % 2 is 1, so column 1 is drawn once before column 2
    // begins.
    draw_bitmap_rect_doubled(
        target.color + at, target.light + at, target.pitch, *source,
        static_cast<std::int32_t>(state.mode), state.alpha, s->unlit ? s->unlit + first : nullptr,
        s->lit + first, mirror_y ? -s->pitch : s->pitch,
        static_cast<std::uint32_t>(drawn.x1 - drawn.x0),
        static_cast<std::uint32_t>(drawn.y1 - drawn.y0), static_cast<std::uint32_t>(skipped_x % 2),
        static_cast<std::uint32_t>(skipped_y % 2), mirror_x, &read);
    return true;
}

// The order is safe to chain because a shortcut that answers false has drawn nothing, so a quad is
// drawn by one way only.
void draw_quad_by_shape(const pixel_target& target, const std::array<quad_corner, 4>& corners,
                        pixel_source* source, const render_state& state,
                        const rect<std::int32_t>& clip) {
    // Most draws are sprites and tiles at whole pixels, or at any position at a pixel scale of
    // 2, which need no walk.
    if (!draw_quad_one_to_one(target, corners, source, state, clip) &&
        !draw_quad_doubled(target, corners, source, state, clip))
        draw_quad_clipped(target, corners, source, state, clip);
}

}  // namespace tarvine::glimmora::software_driver
