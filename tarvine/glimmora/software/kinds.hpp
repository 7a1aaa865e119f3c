#pragma once

// The 21 kinds of pixel operation, the pixel rule of each, and the two rules that choose a kind
// for a whole draw: from the draw mode, the alpha, the source's pixel class and how the unlit and
// lit sources relate, or from the two colours of a draw without a bitmap.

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
constexpr std::optional<kind> select_color_kind(std::int32_t mode, std::uint32_t color0,
                                                std::uint32_t color1) {
    const bool equal = color0 == color1;
    const bool opaque = top_byte(color0) == 0;
    switch (mode) {
        case 0:
            if (equal)
                return opaque ? kind::copy : kind::over;
            return opaque ? kind::mix_copy : kind::mix_over;
        case 1:
            return equal ? kind::add : kind::mix_add;
        case 2:
            return equal ? kind::subtract : kind::mix_subtract;
        case 3:
            return kind::light_add;
        case 4:
            return kind::light_max;
        case 5:
            return kind::light_subtract;
        case 6:
            return opaque ? kind::light_store : kind::light_over;
        default:
            return std::nullopt;
    }
}

// Whether select_color_kind chooses the kind for some mode and pair of colours.
constexpr bool chosen_for_colors(kind k) {
    constexpr std::uint32_t opaque = 0x00000000, translucent = 0x80000000;
    for (std::int32_t mode = 0; mode <= 6; ++mode)
        for (const std::uint32_t color0 : {opaque, translucent})
            for (const std::uint32_t color1 : {opaque, translucent})
                if (select_color_kind(mode, color0, color1) == k)
                    return true;
    return false;
}

// The one table of the kinds' pixel rules: X(kind, rule) for each kind, by the shape of its
// rule. The light kinds that compute what add, subtract and over compute use those rules.
#define TARVINE_SW_ONE_SOURCE_KINDS(X) \
    X(copy, copy)                      \
    X(copy_keyed, copy_keyed)          \
    X(over, over)                      \
    X(add, add)                        \
    X(subtract, subtract)              \
    X(light_add, add)                  \
    X(light_max, light_max)            \
    X(light_subtract, subtract)        \
    X(light_store, light_store) X(light_store_keyed, light_store_keyed) X(light_over, over)
#define TARVINE_SW_MIX_KINDS(X)       \
    X(mix_copy, mix_copy)             \
    X(mix_copy_keyed, mix_copy_keyed) \
    X(mix_over, mix_over) X(mix_add, mix_add) X(mix_subtract, mix_subtract)
#define TARVINE_SW_LIT_KINDS(X)       \
    X(lit_copy, lit_copy)             \
    X(lit_copy_keyed, lit_copy_keyed) \
    X(lit_over, lit_over) X(lit_add, lit_add) X(lit_subtract, lit_subtract)

// Calls f.template operator()<Rule>() with the pixel rule of the kind.
template <class F>
decltype(auto) with_rule(kind k, F&& f) {
#define TARVINE_SW_RULE_CASE(name, rule) \
    case kind::name:                     \
        return f.template operator()<rules::rule>();
    switch (k) {
        TARVINE_SW_ONE_SOURCE_KINDS(TARVINE_SW_RULE_CASE)
        TARVINE_SW_MIX_KINDS(TARVINE_SW_RULE_CASE)
        TARVINE_SW_LIT_KINDS(TARVINE_SW_RULE_CASE)
    }
#undef TARVINE_SW_RULE_CASE
    return f.template operator()<rules::copy>();  // not reached: every kind is listed
}

// The same for the kinds that select_color_kind chooses; the others build no colour instance
// and draw as copy.
template <class F>
decltype(auto) with_color_rule(kind k, F&& f) {
#define TARVINE_SW_COLOR_RULE_CASE(name, rule)           \
    case kind::name:                                     \
        if constexpr (chosen_for_colors(kind::name))     \
            return f.template operator()<rules::rule>(); \
        break;
    switch (k) {
        TARVINE_SW_ONE_SOURCE_KINDS(TARVINE_SW_COLOR_RULE_CASE)
        TARVINE_SW_MIX_KINDS(TARVINE_SW_COLOR_RULE_CASE)
        TARVINE_SW_LIT_KINDS(TARVINE_SW_COLOR_RULE_CASE)
    }
#undef TARVINE_SW_COLOR_RULE_CASE
    return f.template operator()<rules::copy>();
}

}  // namespace tarvine::glimmora::software_driver
