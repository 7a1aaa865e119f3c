#pragma once

// The 21 kinds of pixel operation and the two rules that choose one for a whole draw: from the
// draw mode, the alpha, the source's pixel class and how the unlit and lit sources relate, or
// from the two colours of a draw without a bitmap.

#include <cstdint>
#include <optional>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/software/pixel_rules.hpp"

namespace tarvine::glimmora::software_driver {

class pixel_source;

enum class kind : std::uint8_t {
    copy = 1,
    copy_keyed,
    over,
    add,
    subtract,
    mix_copy,
    mix_copy_keyed,
    mix_over,
    mix_add,
    mix_subtract,
    lit_copy,
    lit_copy_keyed,
    lit_over,
    lit_add,
    lit_subtract,
    light_add,
    light_max,
    light_subtract,
    light_store,
    light_store_keyed,
    light_over,
};

// Kinds from light_add on write the light plane, the others the colour plane.
constexpr bool writes_light(kind k) {
    return k >= kind::light_add;
}

// The unlit source is absent (lit-only drawing: the unlit version is black), the very pixels of
// the lit source (equal colour transforms), or other pixels.
enum class source_relation { unlit_absent, same, differ };

// Of an unlit source that is null when absent.
constexpr source_relation relation_of(const std::uint32_t* unlit, const std::uint32_t* lit) {
    return unlit == nullptr ? source_relation::unlit_absent
           : unlit == lit   ? source_relation::same
                            : source_relation::differ;
}

enum class pixel_class { opaque, keyed, translucent };

// An alpha below 255 makes every draw translucent without asking the source. Given the part
// of the source a draw reads, a part that holds only opaque pixels (or only opaque and exactly
// invisible ones) of a source that holds others draws as an opaque (keyed) source: the kinds
// give the same pixels there, and copying is faster than blending.
pixel_class classify(std::uint8_t alpha, const pixel_source& source,
                     const rect<std::int32_t>* read = nullptr);

// Nothing for a mode outside 0 to 6, or for a light mode (3 to 6) without an unlit source.
// `read`, when given, is the part of the source the draw reads (classify).
std::optional<kind> select_bitmap_kind(std::int32_t mode, std::uint8_t alpha,
                                       const pixel_source& source, source_relation relation,
                                       const rect<std::int32_t>* read = nullptr);

// Colours are equal when all 32 bits agree; only colour0 decides opacity.
std::optional<kind> select_color_kind(std::int32_t mode, std::uint32_t color0,
                                      std::uint32_t color1);

// Calls f.template operator()<Rule>() with the pixel rule of the kind; the light kinds that
// compute what add, subtract and over compute use those rules.
template <class F>
decltype(auto) with_rule(kind k, F&& f) {
    switch (k) {
        case kind::copy:
            return f.template operator()<rules::copy>();
        case kind::copy_keyed:
            return f.template operator()<rules::copy_keyed>();
        case kind::over:
        case kind::light_over:
            return f.template operator()<rules::over>();
        case kind::add:
        case kind::light_add:
            return f.template operator()<rules::add>();
        case kind::subtract:
        case kind::light_subtract:
            return f.template operator()<rules::subtract>();
        case kind::mix_copy:
            return f.template operator()<rules::mix_copy>();
        case kind::mix_copy_keyed:
            return f.template operator()<rules::mix_copy_keyed>();
        case kind::mix_over:
            return f.template operator()<rules::mix_over>();
        case kind::mix_add:
            return f.template operator()<rules::mix_add>();
        case kind::mix_subtract:
            return f.template operator()<rules::mix_subtract>();
        case kind::lit_copy:
            return f.template operator()<rules::lit_copy>();
        case kind::lit_copy_keyed:
            return f.template operator()<rules::lit_copy_keyed>();
        case kind::lit_over:
            return f.template operator()<rules::lit_over>();
        case kind::lit_add:
            return f.template operator()<rules::lit_add>();
        case kind::lit_subtract:
            return f.template operator()<rules::lit_subtract>();
        case kind::light_max:
            return f.template operator()<rules::light_max>();
        case kind::light_store:
            return f.template operator()<rules::light_store>();
        case kind::light_store_keyed:
            return f.template operator()<rules::light_store_keyed>();
    }
    return f.template operator()<rules::copy>();  // not reached: every kind is listed
}

// The same for the kinds that select_color_kind chooses; the others build no colour instance.
template <class F>
decltype(auto) with_color_rule(kind k, F&& f) {
    switch (k) {
        case kind::over:
        case kind::light_over:
            return f.template operator()<rules::over>();
        case kind::add:
        case kind::light_add:
            return f.template operator()<rules::add>();
        case kind::subtract:
        case kind::light_subtract:
            return f.template operator()<rules::subtract>();
        case kind::mix_copy:
            return f.template operator()<rules::mix_copy>();
        case kind::mix_over:
            return f.template operator()<rules::mix_over>();
        case kind::mix_add:
            return f.template operator()<rules::mix_add>();
        case kind::mix_subtract:
            return f.template operator()<rules::mix_subtract>();
        case kind::light_max:
            return f.template operator()<rules::light_max>();
        case kind::light_store:
            return f.template operator()<rules::light_store>();
        default:
            return f.template operator()<rules::copy>();
    }
}

}  // namespace tarvine::glimmora::software_driver
