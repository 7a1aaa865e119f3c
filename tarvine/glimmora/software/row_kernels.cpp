/*
 * Instantiates the row loops of row_ops.hpp as named kernels, and draws single rows whose kind is
 * picked at run time. The macros differ in which sources a kernel takes; their bodies forward to
 * detail::sample_row or detail::color_run, which choose between the exact and the fast loop. The
 * two draw functions select a kind, pick the row it writes, and turn the kind into a rule type
 * before entering the same loops. No state is kept between calls.
 */
#include "tarvine/glimmora/software/row_kernels.hpp"

#include "tarvine/glimmora/software/kinds.hpp"

namespace tarvine::glimmora::software_driver {

// The rule must have shape one: the light row and the lit source are passed as null, and only that
// shape leaves both unread.
#define TARVINE_SW_DEFINE_ONE(name, rule)                                                          \
    void bitmap_row_##name(std::uint32_t* row, const std::uint32_t* source, std::int32_t pitch,    \
                           fixed_pair start, fixed_pair step, std::uint32_t count) {               \
        detail::sample_row<rules::rule>(row, nullptr, source, nullptr, pitch, start, step, count); \
    }                                                                                              \
    void color_row_##name(std::uint32_t* row, std::uint32_t color, std::uint32_t count) {          \
        detail::color_run<rules::rule>(row, nullptr, color, 0, count);                             \
    }
#define TARVINE_SW_DEFINE_MIX(name, rule)                                                     \
    void bitmap_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row,          \
                           const std::uint32_t* unlit, const std::uint32_t* lit,              \
                           std::int32_t pitch, fixed_pair start, fixed_pair step,             \
                           std::uint32_t count) {                                             \
        detail::sample_row<rules::rule>(color_row, light_row, unlit, lit, pitch, start, step, \
                                        count);                                               \
    }                                                                                         \
    void color_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row,           \
                          std::uint32_t color0, std::uint32_t color1, std::uint32_t count) {  \
        detail::color_run<rules::rule>(color_row, light_row, color0, color1, count);          \
    }
// A lit rule takes its colour from the second place, the reverse of the one-source form; with 0
// and color swapped it would paint with 0.
#define TARVINE_SW_DEFINE_LIT(name, rule)                                                       \
    void bitmap_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row,            \
                           const std::uint32_t* lit, std::int32_t pitch, fixed_pair start,      \
                           fixed_pair step, std::uint32_t count) {                              \
        detail::sample_row<rules::rule>(color_row, light_row, nullptr, lit, pitch, start, step, \
                                        count);                                                 \
    }                                                                                           \
    void color_row_##name(std::uint32_t* color_row, const std::uint32_t* light_row,             \
                          std::uint32_t color, std::uint32_t count) {                           \
        detail::color_run<rules::rule>(color_row, light_row, 0, color, count);                  \
    }

// The header declares from these same lists, so a kind added to one gets its declaration and its
// definition together.
TARVINE_SW_ONE_SOURCE_KINDS(TARVINE_SW_DEFINE_ONE)
TARVINE_SW_MIX_KINDS(TARVINE_SW_DEFINE_MIX)
TARVINE_SW_LIT_KINDS(TARVINE_SW_DEFINE_LIT)
#undef TARVINE_SW_DEFINE_ONE
#undef TARVINE_SW_DEFINE_MIX
#undef TARVINE_SW_DEFINE_LIT

void draw_bitmap_row(std::uint32_t* color_row, std::uint32_t* light_row, const pixel_source& source,
                     std::int32_t mode, std::uint8_t alpha, const std::uint32_t* unlit,
                     const std::uint32_t* lit, std::int32_t pitch, fixed_pair start,
                     fixed_pair step, std::uint32_t count) {
    const std::optional<kind> k = select_bitmap_kind(mode, alpha, source, relation_of(unlit, lit));
    // Without a kind there is no rule to run, and both rows stay unchanged.
    if (!k)
        return;
    // If dst is the light row, a rule that also reads light overlaps itself and takes the exact
    // loop; a one-source rule ignores the light argument.
    std::uint32_t* dst = writes_light(*k) ? light_row : color_row;
    // With start.x 0x20000 and step.x 0x8000 the first position is 0x24000, so four pixels sample
    // columns 2, 2, 3, 3.
    with_rule(*k, [&]<class R>() {
        detail::sample_row<R>(dst, light_row, unlit, lit, pitch, start, step, count);
    });
}

void draw_color_row(std::uint32_t* color_row, std::uint32_t* light_row, std::int32_t mode,
                    std::uint32_t color0, std::uint32_t color1, std::uint32_t count) {
    const std::optional<kind> k = select_color_kind(mode, color0, color1);
    if (!k)
        return;
    std::uint32_t* dst = writes_light(*k) ? light_row : color_row;
    // color0 stands in the unlit place and color1 in the lit one. With SSE2, an additive run of 10
    // pixels takes two steps of four, then two single pixels.
    with_color_rule(
        *k, [&]<class R>() { detail::color_run<R>(dst, light_row, color0, color1, count); });
}

}  // namespace tarvine::glimmora::software_driver
