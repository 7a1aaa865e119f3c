/*
 * Draws rectangles of bitmap pixels or flat colours into the colour or light plane, one to one,
 * mirrored or doubled. The draw_ functions turn mode, alpha and sources or colours into a pixel
 * kind, pick the plane that kind writes, and instantiate a rectangle template with the matching
 * rule R. The template walks the rows and hands each to a row kernel. R also decides at compile
 * time which inputs are read, so pointers for the others may be null. The macro-made functions
 * enter the same templates with a fixed rule and skip the choice of kind.
 */
#include "tarvine/glimmora/software/unscaled.hpp"

#include <algorithm>
#include <type_traits>

#include "tarvine/glimmora/software/draw_sources.hpp"
#include "tarvine/glimmora/software/kinds.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

// Whether the rows of two blocks of width pixels share memory.
bool blocks_overlap(const std::uint32_t* a, std::int32_t a_pitch, const std::uint32_t* b,
                    std::int32_t b_pitch, std::uint32_t width, std::uint32_t height) {
    // Measures a block from its lowest address, which is the last row when the pitch is negative:
    // width 10, height 3 and pitch 100 or -100 both give 2 * 100 + 10 = 210 elements. The gaps
    // between rows are counted, so blocks side by side in one plane can be reported as
    // overlapping; that only selects the exact path. Height must be at least 1, as height - 1 is
    // unsigned and would wrap; both callers return early on an empty rectangle.
    auto span = [&](const std::uint32_t* p, std::int32_t pitch) {
        const std::ptrdiff_t last = std::ptrdiff_t{pitch} * (height - 1);
        const std::uint32_t* first = std::min(p, p + last);
        return std::pair{first, static_cast<std::size_t>(std::max(p, p + last) - first) + width};
    };
    const auto [a0, a_count] = span(a, a_pitch);
    const auto [b0, b_count] = span(b, b_pitch);
    return detail::overlaps(a0, a_count, b0, b_count);
}

// One-to-one rows under rule R. The target and light planes share one pitch, while both source
// copies share source_pitch. Rows run from top to bottom, so a row that reads memory written by an
// earlier row sees the new pixels, as the header promises.
template <class R>
void bitmap_rect(std::uint32_t* dst, const std::uint32_t* light, std::int32_t pitch,
                 const std::uint32_t* unlit, const std::uint32_t* lit, std::int32_t source_pitch,
                 std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return;
    // Decided once for the whole rectangle, and only against the inputs R reads. Overlap matters
    // because a later pixel may read what an earlier one wrote: copying to a target one element
    // right of its source, pixel by pixel, repeats the first pixel along the row, which a kernel
    // that loads several pixels before storing would not reproduce.
    const bool exact =
        (detail::reads_unlit<R> &&
         blocks_overlap(dst, pitch, unlit, source_pitch, width, height)) ||
        (detail::reads_lit<R> && blocks_overlap(dst, pitch, lit, source_pitch, width, height)) ||
        (detail::reads_light<R> && blocks_overlap(dst, pitch, light, pitch, width, height));
    for (std::uint32_t j = 0; j < height; ++j) {
        const std::ptrdiff_t at = std::ptrdiff_t{pitch} * j;
        const std::ptrdiff_t from = std::ptrdiff_t{source_pitch} * j;
        // An input that R does not read may have arrived as null, so it stays null here instead of
        // being offset.
        const std::uint32_t* l = detail::reads_light<R> ? light + at : nullptr;
        const std::uint32_t* u = detail::reads_unlit<R> ? unlit + from : nullptr;
        const std::uint32_t* s = detail::reads_lit<R> ? lit + from : nullptr;
        if (exact)
            detail::run_exact<R>(dst + at, l, u, s, width);
        else
            detail::run_fast<R>(dst + at, l, u, s, width);
    }
}

// Each row read backward from its first source pixel: target pixel i shows source pixel -i, as
// the walk samples a mirrored row (a step of minus one pixel from the middle of the first).
template <class R>
void mirrored_rect(std::uint32_t* dst, const std::uint32_t* light, std::int32_t pitch,
                   const std::uint32_t* unlit, const std::uint32_t* lit, std::int32_t source_pitch,
                   std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return;
    // The source pointers name the rightmost pixel read, so the overlap test has to move them to
    // the leftmost one: with width 4 the row covers offsets -3 to 0.
    const std::ptrdiff_t back = std::ptrdiff_t{width} - 1;  // the blocks read start this far left
    const bool exact =
        (detail::reads_unlit<R> &&
         blocks_overlap(dst, pitch, unlit - back, source_pitch, width, height)) ||
        (detail::reads_lit<R> &&
         blocks_overlap(dst, pitch, lit - back, source_pitch, width, height)) ||
        (detail::reads_light<R> && blocks_overlap(dst, pitch, light, pitch, width, height));
    // Positions are 16.16 fixed point, starting half a pixel in and going back one pixel at a
    // time. Target pixel 2 is at 0x8000 - 0x20000 = -0x18000, which rounds down to source pixel
    // -2. Only the first component moves; rows advance through the pointers below.
    constexpr fixed_pair start{0x8000, 0}, step{-0x10000, 0};
    for (std::uint32_t j = 0; j < height; ++j) {
        const std::ptrdiff_t at = std::ptrdiff_t{pitch} * j;
        const std::ptrdiff_t from = std::ptrdiff_t{source_pitch} * j;
        const std::uint32_t* l = detail::reads_light<R> ? light + at : nullptr;
        const std::uint32_t* u = detail::reads_unlit<R> ? unlit + from : nullptr;
        const std::uint32_t* s = detail::reads_lit<R> ? lit + from : nullptr;
        if (exact)
            detail::sample_row_exact<R>(dst + at, l, u, s, 0, start, step, width);
        else
            detail::sample_row_fast<R>(dst + at, l, u, s, 0, start, step, width);
    }
}

// The rows of one source row are made from one doubled copy of it, a chunk of columns at a
// time; a plain copy doubles straight into both its rows.
template <class R, bool Backward>
void doubled_rect(std::uint32_t* dst, const std::uint32_t* light, std::int32_t pitch,
                  const std::uint32_t* unlit, const std::uint32_t* lit, std::int32_t source_pitch,
                  std::uint32_t width, std::uint32_t height, std::uint32_t odd_x,
                  std::uint32_t odd_y) {
    constexpr std::uint32_t chunk = 2 * detail::gather_chunk;  // even: each chunk starts alike
    std::uint32_t u_buffer[chunk];
    std::uint32_t s_buffer[chunk];
    for (std::uint32_t j = 0; j < height;) {
        // An odd start leaves just one target row for the first source row, and the height may cut
        // the last pair short. With height 4 and odd_y 1 the passes take 1, 2 and 1 rows from
        // source rows 0, 1 and 2, matching (j + odd_y) / 2.
        const std::uint32_t rows = std::min(j == 0 && odd_y != 0 ? 1u : 2u, height - j);
        const std::ptrdiff_t at = std::ptrdiff_t{pitch} * j;
        if constexpr (std::is_same_v<R, rules::copy>) {
            // The second row is null when only one is left, so nothing is written below the
            // rectangle.
            detail::double_pixels<Backward>(dst + at, rows == 2 ? dst + at + pitch : nullptr, unlit,
                                            odd_x, width);
        } else {
            for (std::uint32_t c = 0; c < width; c += chunk) {
                const std::uint32_t n = std::min(width - c, chunk);
                // Because c is even, the phase odd_x can be handed on unchanged to each chunk. For
                // c = 8 and odd_x = 1, first is 4; the chunk's pixels 0 and 1 then show source
                // pixels 4 and 5, the same as (8 + 1) / 2 and (9 + 1) / 2.
                const std::ptrdiff_t first = (c + odd_x) / 2;
                if constexpr (detail::reads_unlit<R>)
                    detail::double_pixels<Backward>(
                        u_buffer, nullptr, Backward ? unlit - first : unlit + first, odd_x, n);
                if constexpr (detail::reads_lit<R>)
                    detail::double_pixels<Backward>(s_buffer, nullptr,
                                                    Backward ? lit - first : lit + first, odd_x, n);
                // Both target rows reuse the doubled buffers but read their own light row. No
                // overlap test is made for the sources: they have been copied to the stack by now,
                // and the caller must keep them apart from the planes written.
                for (std::uint32_t r = 0; r < rows; ++r) {
                    const std::ptrdiff_t to = at + std::ptrdiff_t{pitch} * r + c;
                    detail::run_fast<R>(dst + to, detail::reads_light<R> ? light + to : nullptr,
                                        u_buffer, s_buffer, n);
                }
            }
        }
        // Each pass uses up exactly one source row, whether it made one target row or two. The
        // pointers themselves move here, so one that R does not read, and that may be null, is
        // left alone.
        if constexpr (detail::reads_unlit<R>)
            unlit += source_pitch;
        if constexpr (detail::reads_lit<R>)
            lit += source_pitch;
        j += rows;
    }
}

// The flat-colour counterpart of bitmap_rect. It needs no overlap test against a source, as the
// colours are passed by value; light is offset only for rules that read it.
template <class R>
void color_rect(std::uint32_t* dst, const std::uint32_t* light, std::int32_t pitch,
                std::uint32_t color0, std::uint32_t color1, std::uint32_t width,
                std::uint32_t height) {
    for (std::uint32_t j = 0; j < height; ++j) {
        const std::ptrdiff_t at = std::ptrdiff_t{pitch} * j;
        detail::color_run<R>(dst + at, detail::reads_light<R> ? light + at : nullptr, color0,
                             color1, width);
    }
}

// Calls draw<R>(plane) with the rule of the pixel kind a rectangle of the bitmap's pixels takes
// and the plane it writes; nothing when the rectangle is empty or its pixels draw nothing.
template <class Draw>
void with_bitmap_rule(std::uint32_t* color, std::uint32_t* light, const pixel_source& source,
                      std::int32_t mode, std::uint8_t alpha, const std::uint32_t* unlit,
                      const std::uint32_t* lit, std::uint32_t width, std::uint32_t height,
                      const rect<std::int32_t>* read, Draw&& draw) {
    if (width == 0 || height == 0)
        return;
    // The relation tells the selection whether the unlit copy is absent, the same pixels as the
    // lit one, or separate. An empty result means that these pixels would change nothing, so no
    // plane is touched.
    const std::optional<kind> k =
        select_bitmap_kind(mode, alpha, source, relation_of(unlit, lit), read);
    if (!k)
        return;
    // Only the target is chosen here. The callers' lambdas still capture the light plane itself,
    // because a rule that writes colour may need to read light.
    std::uint32_t* dst = writes_light(*k) ? light : color;
    with_rule(*k, [&]<class R>() { draw.template operator()<R>(dst); });
}

}  // namespace

// Rules with a single source: it takes the unlit slot and the first colour, while light, lit and
// the second colour are filled with null or 0. A rule in this list must therefore read neither
// light nor lit.
#define TARVINE_SW_DEFINE_ONE(name, rule)                                                          \
    void bitmap_rect_##name(std::uint32_t* plane, std::int32_t pitch, const std::uint32_t* source, \
                            std::int32_t source_pitch, std::uint32_t width,                        \
                            std::uint32_t height) {                                                \
        bitmap_rect<rules::rule>(plane, nullptr, pitch, source, nullptr, source_pitch, width,      \
                                 height);                                                          \
    }                                                                                              \
    void color_rect_##name(std::uint32_t* plane, std::int32_t pitch, std::uint32_t color,          \
                           std::uint32_t width, std::uint32_t height) {                            \
        color_rect<rules::rule>(plane, nullptr, pitch, color, 0, width, height);                   \
    }
// Rules that may read light and both copies of the source, so nothing is filled in.
#define TARVINE_SW_DEFINE_MIX(name, rule)                                                         \
    void bitmap_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch, \
                            const std::uint32_t* unlit, const std::uint32_t* lit,                 \
                            std::int32_t source_pitch, std::uint32_t width,                       \
                            std::uint32_t height) {                                               \
        bitmap_rect<rules::rule>(color, light, pitch, unlit, lit, source_pitch, width, height);   \
    }                                                                                             \
    void color_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch,  \
                           std::uint32_t color0, std::uint32_t color1, std::uint32_t width,       \
                           std::uint32_t height) {                                                \
        color_rect<rules::rule>(color, light, pitch, color0, color1, width, height);              \
    }
// Rules that read the lit copy only: the unlit slot is null and the first colour 0, so a rule
// listed here must not read unlit.
#define TARVINE_SW_DEFINE_LIT(name, rule)                                                         \
    void bitmap_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch, \
                            const std::uint32_t* lit, std::int32_t source_pitch,                  \
                            std::uint32_t width, std::uint32_t height) {                          \
        bitmap_rect<rules::rule>(color, light, pitch, nullptr, lit, source_pitch, width, height); \
    }                                                                                             \
    void color_rect_##name(std::uint32_t* color, const std::uint32_t* light, std::int32_t pitch,  \
                           std::uint32_t lit_color, std::uint32_t width, std::uint32_t height) {  \
        color_rect<rules::rule>(color, light, pitch, 0, lit_color, width, height);                \
    }

// The header expands these same lists for its declarations, so adding a kind to a list both
// declares and defines its pair of functions.
TARVINE_SW_ONE_SOURCE_KINDS(TARVINE_SW_DEFINE_ONE)
TARVINE_SW_MIX_KINDS(TARVINE_SW_DEFINE_MIX)
TARVINE_SW_LIT_KINDS(TARVINE_SW_DEFINE_LIT)
#undef TARVINE_SW_DEFINE_ONE
#undef TARVINE_SW_DEFINE_MIX
#undef TARVINE_SW_DEFINE_LIT

void draw_unscaled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                   pixel_source* source, const render_state& state,
                   const rect<std::int32_t>& source_rect) {
    const auto mode = static_cast<std::int32_t>(state.mode);
    // Empty and inverted rectangles must leave before the casts below: a width of -1 would become
    // 4294967295. Leaving here also avoids preparing copies for nothing.
    if (source_rect.x1 <= source_rect.x0 || source_rect.y1 <= source_rect.y0)
        return;
    const auto width = static_cast<std::uint32_t>(source_rect.x1 - source_rect.x0);
    const auto height = static_cast<std::uint32_t>(source_rect.y1 - source_rect.y0);
    // Without a bitmap, source_rect gives only the size of the fill; its position is not used.
    if (source == nullptr) {
        const auto colors = prepare_colors(state);
        draw_color_rect(color, light, pitch, mode, colors[0], colors[1], width, height);
        return;
    }
    const std::optional<bitmap_sources> s = prepare_bitmap_sources(*source, state);
    if (!s)
        return;
    // Widened before multiplying, so that a large row offset does not overflow 32 bits. With y0 =
    // 2, a pitch of 100 and x0 = 5, the first pixel is element 205.
    const std::ptrdiff_t first = std::ptrdiff_t{source_rect.y0} * s->pitch + source_rect.x0;
    // A missing unlit copy has to stay null, since null plus an offset would pass for a real copy
    // when the kind is chosen. The read argument is left at its default, so that choice goes by
    // the whole bitmap.
    draw_bitmap_rect(color, light, pitch, *source, mode, state.alpha,
                     s->unlit ? s->unlit + first : nullptr, s->lit + first, s->pitch, width,
                     height);
}

void draw_bitmap_rect(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                      const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                      const std::uint32_t* unlit, const std::uint32_t* lit,
                      std::int32_t source_pitch, std::uint32_t width, std::uint32_t height,
                      const rect<std::int32_t>* read) {
    // The lambda is instantiated for the rule found at run time, so the row loops run with R
    // fixed. It receives the target plane as dst and takes light from the capture for reading.
    with_bitmap_rule(color, light, source, mode, alpha, unlit, lit, width, height, read,
                     [&]<class R>(std::uint32_t* dst) {
                         bitmap_rect<R>(dst, light, pitch, unlit, lit, source_pitch, width, height);
                     });
}

void draw_bitmap_rect_mirrored(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                               const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                               const std::uint32_t* unlit, const std::uint32_t* lit,
                               std::int32_t source_pitch, std::uint32_t width, std::uint32_t height,
                               const rect<std::int32_t>* read) {
    with_bitmap_rule(color, light, source, mode, alpha, unlit, lit, width, height, read,
                     [&]<class R>(std::uint32_t* dst) {
                         // The source pointers go through unchanged: they already name the
                         // rightmost pixel of the first row, and mirrored_rect steps left from
                         // there.
                         mirrored_rect<R>(dst, light, pitch, unlit, lit, source_pitch, width,
                                          height);
                     });
}

void draw_bitmap_rect_doubled(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                              const pixel_source& source, std::int32_t mode, std::uint8_t alpha,
                              const std::uint32_t* unlit, const std::uint32_t* lit,
                              std::int32_t source_pitch, std::uint32_t width, std::uint32_t height,
                              std::uint32_t odd_x, std::uint32_t odd_y, bool mirror_x,
                              const rect<std::int32_t>* read) {
    with_bitmap_rule(color, light, source, mode, alpha, unlit, lit, width, height, read,
                     [&]<class R>(std::uint32_t* dst) {
                         // The direction becomes a template argument here, so it is tested once
                         // per rectangle and not inside the loops.
                         if (mirror_x)
                             doubled_rect<R, true>(dst, light, pitch, unlit, lit, source_pitch,
                                                   width, height, odd_x, odd_y);
                         else
                             doubled_rect<R, false>(dst, light, pitch, unlit, lit, source_pitch,
                                                    width, height, odd_x, odd_y);
                     });
}

void draw_color_rect(std::uint32_t* color, std::uint32_t* light, std::int32_t pitch,
                     std::int32_t mode, std::uint32_t color0, std::uint32_t color1,
                     std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return;
    // The colours take part in the choice of kind, so a fill that would draw nothing ends here,
    // before a plane is picked.
    const std::optional<kind> k = select_color_kind(mode, color0, color1);
    if (!k)
        return;
    std::uint32_t* dst = writes_light(*k) ? light : color;
    with_color_rule(
        *k, [&]<class R>() { color_rect<R>(dst, light, pitch, color0, color1, width, height); });
}

}  // namespace tarvine::glimmora::software_driver
