/*
 * Turns a render state into what the drawing loops read. For a bitmap, prepare_bitmap_sources
 * first decides whether each colour transform can be applied as a tint while reading, then fetches
 * the planes for the keys that remain and checks their layout. Without a bitmap, prepare_colors
 * gives two constant colours.
 */
#include "tarvine/glimmora/software/draw_sources.hpp"

#include "tarvine/glimmora/software/pixel_rules.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"
#include "tarvine/glimmora/software/row_ops.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

// Null unless pixel (x, y) lies at y * width + x from the returned pointer, because the callers
// use the source's width as the pitch.
const std::uint32_t* first_pixel(const multi_array<unsigned int, 2>& plane,
                                 const pixel_source& source) {
    if (plane.x0 != 0 || plane.y0 != 0 || plane.width() != source.width() ||
        plane.height() != source.height() || !plane.is_canonical())
        return nullptr;
    return plane.elements.data() + plane.offset;
}

color_key key_of(const color_transform& transform, std::uint8_t alpha) {
    color_key key;
    key.transform = transform;
    key.alpha = alpha;
    return key;
}

}  // namespace

bitmap_sources plain_sources(const std::uint32_t* unlit, const std::uint32_t* lit,
                             std::int32_t pitch) {
    return {unlit, lit, relation_of(unlit, lit), pitch};
}

bool rows_overlap(const std::uint32_t* plane, std::int32_t pitch, const rect<std::int32_t>& clip,
                  const std::uint32_t* other, std::size_t count) {
    // An empty clip writes nothing. Testing it first also keeps the element count below from going
    // negative and wrapping when made unsigned.
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1)
        return false;
    if (pitch < 0)
        return true;
    // One range from the first written pixel to the last, gaps between rows included: with pitch
    // 100 and clip (10, 2) to (20, 5) it starts at 210 and holds 2 * 100 + 10 = 210 elements.
    // Memory lying just in the gaps therefore counts as shared.
    const std::ptrdiff_t first = std::ptrdiff_t{clip.y0} * pitch + clip.x0;
    const auto written =
        static_cast<std::size_t>(std::ptrdiff_t{clip.y1 - 1 - clip.y0} * pitch + clip.x1 - clip.x0);
    return detail::overlaps(plane + first, written, other, count);
}

std::optional<bitmap_sources> prepare_bitmap_sources(pixel_source& source,
                                                     const render_state& state,
                                                     const written_rows* written) {
    if (source.width() <= 0 || source.height() <= 0)
        return std::nullopt;
    bitmap_sources s{nullptr, nullptr, source_relation::differ, source.width()};
    const color_transform& unlit = state.color_transform(0);
    const color_transform& lit = state.color_transform(1);
    const bool same = unlit == lit;
    const bool black_unlit = unlit.entries == std::array<std::int16_t, 12>{};
    const bool unlit_absent =
        black_unlit && (state.mode == draw_mode::over || state.mode == draw_mode::add);
    color_key unlit_key = key_of(unlit, state.alpha), lit_key = key_of(lit, state.alpha);
    if (written != nullptr) {
        s.lit_tint = row_tint_of(lit_key);
        if (!unlit_absent)
            s.unlit_tint = same ? s.lit_tint : row_tint_of(unlit_key);
        if (s.lit_tint || s.unlit_tint) {
            // Samples read from the own plane while the draw writes it would see the draw's own
            // pixels, where a copy keeps the picture as it was.
            const std::uint32_t* own = first_pixel(source.transformed_pixels(color_key{}), source);
            const auto size = static_cast<std::size_t>(source.width()) * source.height();
            // Both tints go together, leaving the full keys in place so that copies are fetched
            // below. This comes before asked_before, so a draw that overlaps its source does not
            // ask about its keys.
            if (own == nullptr ||
                rows_overlap(written->color, written->pitch, written->clip, own, size) ||
                rows_overlap(written->light, written->pitch, written->clip, own, size))
                s.unlit_tint = s.lit_tint = std::nullopt;
        }
        // Equal keys are asked about once: the second question would find the first.
        if (s.lit_tint && source.asked_before(lit_key))
            s.lit_tint = std::nullopt;
        if (same)
            s.unlit_tint = unlit_absent ? std::nullopt : s.lit_tint;
        else if (s.unlit_tint && source.asked_before(unlit_key))
            s.unlit_tint = std::nullopt;
        // The tint now carries both transform and alpha, so the default key fetches the own plane;
        // keeping the full key would apply them twice.
        if (s.unlit_tint)
            unlit_key = color_key{};
        if (s.lit_tint)
            lit_key = color_key{};
    }
    if (unlit_absent) {
        s.relation = source_relation::unlit_absent;
        s.lit = first_pixel(source.transformed_pixels(lit_key), source);
    } else {
        // Equal keys give the same plane.
        const auto planes = source.transformed_pixels(unlit_key, lit_key);
        s.unlit = first_pixel(*planes[0], source);
        s.lit = first_pixel(*planes[1], source);
        if (s.unlit == nullptr)
            return std::nullopt;
        // Judged by the transforms, not the pointers: two different tints over the own plane have
        // equal pointers but give different colours, and must stay marked as differing.
        if (same)
            s.relation = source_relation::same;
    }
    if (s.lit == nullptr)
        return std::nullopt;
    return s;
}

// White goes in with top byte 0, which is opaque; an alpha of 200 brings it out with top byte 55.
std::array<std::uint32_t, 2> prepare_colors(const render_state& state) {
    return {scale_color(state.color_transform(0).apply(0x00ffffff), state.alpha),
            scale_color(state.color_transform(1).apply(0x00ffffff), state.alpha)};
}

}  // namespace tarvine::glimmora::software_driver
