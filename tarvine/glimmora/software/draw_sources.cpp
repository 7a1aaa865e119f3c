#include "tarvine/glimmora/software/draw_sources.hpp"

#include "tarvine/glimmora/software/pixel_rules.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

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

std::optional<bitmap_sources> prepare_bitmap_sources(pixel_source& source,
                                                     const render_state& state) {
    if (source.width() <= 0 || source.height() <= 0)
        return std::nullopt;
    bitmap_sources s{nullptr, nullptr, source_relation::differ, source.width()};
    const color_transform& unlit = state.color_transform(0);
    const color_transform& lit = state.color_transform(1);
    const bool black_unlit = unlit.entries == std::array<std::int16_t, 12>{};
    if (black_unlit && (state.mode == draw_mode::over || state.mode == draw_mode::add)) {
        s.relation = source_relation::unlit_absent;
        s.lit = first_pixel(source.transformed_pixels(key_of(lit, state.alpha)), source);
    } else {
        // Equal keys give the same plane.
        const auto planes =
            source.transformed_pixels(key_of(unlit, state.alpha), key_of(lit, state.alpha));
        s.unlit = first_pixel(*planes[0], source);
        s.lit = first_pixel(*planes[1], source);
        if (s.unlit == nullptr)
            return std::nullopt;
        if (unlit == lit)
            s.relation = source_relation::same;
    }
    if (s.lit == nullptr)
        return std::nullopt;
    return s;
}

std::array<std::uint32_t, 2> prepare_colors(const render_state& state) {
    return {scale_color(state.color_transform(0).apply(0x00ffffff), state.alpha),
            scale_color(state.color_transform(1).apply(0x00ffffff), state.alpha)};
}

}  // namespace tarvine::glimmora::software_driver
