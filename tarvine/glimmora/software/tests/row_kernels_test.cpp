#include "tarvine/glimmora/software/row_kernels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/software/kinds.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using u32 = std::uint32_t;

// Every kernel under one signature: the arguments its shape does not take are dropped.
using bitmap_fn = void (*)(u32* dst, const u32* light, const u32* unlit, const u32* lit,
                           std::int32_t pitch, fixed_pair start, fixed_pair step, u32 count);
using color_fn = void (*)(u32* dst, const u32* light, u32 color0, u32 color1, u32 count);
using row_kernels_rule_fn = u32 (*)(u32 d, u32 l, u32 u, u32 s);

struct kernel {
    const char* name;
    shape form;
    bitmap_fn bitmap;
    color_fn color;
    row_kernels_rule_fn rule;
};

#define ONE(name, rule)                                                                           \
    {#name, shape::one,                                                                           \
     [](u32* d, const u32*, const u32* u, const u32*, std::int32_t p, fixed_pair a, fixed_pair b, \
        u32 n) { bitmap_row_##name(d, u, p, a, b, n); },                                          \
     [](u32* d, const u32*, u32 c0, u32, u32 n) { color_row_##name(d, c0, n); },                  \
     detail::apply<rules::rule>},
#define MIX(name, rule)                                                                      \
    {#name, shape::mix,                                                                      \
     [](u32* d, const u32* l, const u32* u, const u32* s, std::int32_t p, fixed_pair a,      \
        fixed_pair b, u32 n) { bitmap_row_##name(d, l, u, s, p, a, b, n); },                 \
     [](u32* d, const u32* l, u32 c0, u32 c1, u32 n) { color_row_##name(d, l, c0, c1, n); }, \
     detail::apply<rules::rule>},
#define LIT(name, rule)                                                               \
    {#name, shape::lit,                                                               \
     [](u32* d, const u32* l, const u32*, const u32* s, std::int32_t p, fixed_pair a, \
        fixed_pair b, u32 n) { bitmap_row_##name(d, l, s, p, a, b, n); },             \
     [](u32* d, const u32* l, u32, u32 c1, u32 n) { color_row_##name(d, l, c1, n); }, \
     detail::apply<rules::rule>},

const kernel kernels[] = {TARVINE_SW_ONE_SOURCE_KINDS(ONE) TARVINE_SW_MIX_KINDS(MIX)
                              TARVINE_SW_LIT_KINDS(LIT)};

#undef ONE
#undef MIX
#undef LIT

TEST(RowKernels, SamplePositions) {
    std::vector<u32> source(64);
    for (u32 i = 0; i < source.size(); ++i)
        source[i] = i;
    const struct {
        fixed_pair start, step;
        std::int32_t pitch;
        std::vector<u32> expected;
    } cases[] = {
        {{0, 0}, {0x18000, 0}, 8, {0, 2, 3, 5, 6, 8, 9, 11}},
        // The half step of -0x10001 is -0x8001, not -0x8000.
        {{0x38000, 0}, {-0x10001, 0}, 8, {2, 1, 0}},
        {{0, 0}, {0x10000, 0x10000}, 8, {0, 9, 18, 27}},
        {{0, 0x18000}, {0x10000, 0}, 8, {8, 9, 10}},
        {{0x8000, 0}, {0x8000, 0}, 8, {0, 1, 1, 2, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<u32> row(c.expected.size(), 0xdeadbeef);
        bitmap_row_copy(row.data(), source.data(), c.pitch, c.start, c.step,
                        static_cast<u32>(row.size()));
        EXPECT_EQ(row, c.expected) << c.start.x << " " << c.step.x;
    }
}

// Pixels that reach every branch of the rules: invisible, opaque, translucent, the key, full
// and no light, and plain random values that need not be premultiplied.
u32 random_pixel(std::mt19937& rng) {
    switch (rng() % 8) {
        case 0:
            return 0xff000000;
        case 1:
            return 0x00ffffff;
        case 2:
            return 0;
        case 3:
            return rng() & 0x00ffffff;
        case 4:
            return (rng() & 0x00ffffff) | 0xff000000;
        default:
            return rng();
    }
}

// Samples one at a time with positions in 64 bits: the plain reading of the sampling rule.
void oracle_row(const kernel& k, u32* dst, const u32* light, const u32* unlit, const u32* lit,
                std::int32_t pitch, fixed_pair start, fixed_pair step, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const std::int64_t x = std::int64_t{start.x} + (step.x >> 1) + std::int64_t{i} * step.x;
        const std::int64_t y = std::int64_t{start.y} + (step.y >> 1) + std::int64_t{i} * step.y;
        const std::int64_t index = (x >> 16) + std::int64_t{pitch} * (y >> 16);
        dst[i] =
            k.rule(dst[i], k.form == shape::one ? 0 : light[i],
                   k.form == shape::lit ? 0 : unlit[index], k.form == shape::one ? 0 : lit[index]);
    }
}

struct row_kernels_layout {
    std::size_t dst, light, unlit, lit;  // element offsets into one buffer
};

// Random rows of every kernel, fast and exact paths alike, against the oracle: counts 0 to 67,
// every alignment, steps that read consecutive, doubled, skipped, reversed and slanted samples,
// and rows that write over the samples they read or over the light they read.
TEST(RowKernels, EqualOneAtATimeOracle) {
    constexpr std::int32_t width = 160, height = 16, pitch = width;
    constexpr std::size_t area = std::size_t{width} * height;
    const fixed_pair steps[] = {{0x10000, 0}, {0x8000, 0},   {0x18000, 0},    {-0x10000, 0},
                                {12345, 0},   {-0x10001, 0}, {0x10000, 3000}, {-7000, -9000}};
    std::mt19937 rng(18);
    for (const kernel& k : kernels) {
        for (int round = 0; round < 300; ++round) {
            const fixed_pair step = steps[round % std::size(steps)];
            const u32 count = rng() % 68;
            fixed_pair start;
            for (;;) {  // a start that keeps every sample inside the source
                start = {static_cast<std::int32_t>(rng() % (width << 16)),
                         static_cast<std::int32_t>(rng() % (height << 16))};
                const std::int64_t n = count == 0 ? 0 : count - 1;
                const std::int64_t x0 = std::int64_t{start.x} + (step.x >> 1), x1 = x0 + n * step.x;
                const std::int64_t y0 = std::int64_t{start.y} + (step.y >> 1), y1 = y0 + n * step.y;
                if (std::min(x0, x1) >= 0 && std::max(x0, x1) < (width << 16) &&
                    std::min(y0, y1) >= 0 && std::max(y0, y1) < (height << 16))
                    break;
            }
            // Separate planes at odd offsets, or the destination row laid over the sources
            // (or the light row over the destination) a few pixels apart.
            const std::size_t sample0 = std::size_t(pitch) * (start.y >> 16) + (start.x >> 16);
            row_kernels_layout at{3 * area + rng() % 4, 4 * area + rng() % 4, 1 + rng() % 4,
                                  area + 1 + rng() % 4};
            switch (round % 5) {
                case 0:
                    at.dst = at.unlit + sample0 - 3 + rng() % 7;
                    break;
                case 1:
                    at.dst = at.lit + sample0 - 3 + rng() % 7;
                    break;
                case 2:
                    at.light = at.dst - 3 + rng() % 7;
                    break;
            }
            std::vector<u32> memory(5 * area + 8);
            for (u32& p : memory)
                p = random_pixel(rng);
            std::vector<u32> expected = memory;
            std::vector<u32> actual = memory;
            oracle_row(k, expected.data() + at.dst, expected.data() + at.light,
                       expected.data() + at.unlit, expected.data() + at.lit, pitch, start, step,
                       count);
            k.bitmap(actual.data() + at.dst, actual.data() + at.light, actual.data() + at.unlit,
                     actual.data() + at.lit, pitch, start, step, count);
            ASSERT_EQ(actual, expected) << k.name << " round " << round << " count " << count;

            const u32 color0 = random_pixel(rng), color1 = random_pixel(rng);
            expected = memory;
            actual = memory;
            for (u32 i = 0; i < count; ++i)
                expected[at.dst + i] =
                    k.rule(expected[at.dst + i], expected[at.light + i], color0, color1);
            k.color(actual.data() + at.dst, actual.data() + at.light, color0, color1, count);
            ASSERT_EQ(actual, expected) << k.name << " colour, round " << round;
        }
    }
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver

namespace tarvine::glimmora::software_driver {
namespace {

TEST(KindSelection, Tables) {
    const bitmap opaque_bitmap = glimmora::testing::bitmap_of(1, 1, {0x00102030});
    const bitmap keyed_bitmap = glimmora::testing::bitmap_of(2, 1, {0xff000000, 0x00102030});
    const bitmap translucent_bitmap = glimmora::testing::bitmap_of(1, 1, {0x80102030});
    const pixel_source &opaque = opaque_bitmap.data(), &keyed = keyed_bitmap.data(),
                       &translucent = translucent_bitmap.data();
    constexpr auto absent = source_relation::unlit_absent, same = source_relation::same,
                   differ = source_relation::differ;
    const struct {
        std::int32_t mode;
        std::uint8_t alpha;
        const pixel_source& source;
        source_relation relation;
        std::optional<kind> expected;
    } bitmap_cases[] = {
        {0, 255, opaque, same, kind::copy},
        {0, 255, keyed, same, kind::copy_keyed},
        {0, 255, translucent, same, kind::over},
        {0, 254, opaque, same, kind::over},
        {0, 255, opaque, differ, kind::mix_copy},
        {0, 255, keyed, differ, kind::mix_copy_keyed},
        {0, 254, opaque, differ, kind::mix_over},
        {0, 255, opaque, absent, kind::lit_copy},
        {0, 255, keyed, absent, kind::lit_copy_keyed},
        {0, 255, translucent, absent, kind::lit_over},
        {1, 255, opaque, absent, kind::lit_add},
        {1, 255, opaque, same, kind::add},
        {1, 17, keyed, differ, kind::mix_add},
        {2, 255, opaque, absent, kind::lit_subtract},
        {2, 255, opaque, same, kind::subtract},
        {2, 255, opaque, differ, kind::mix_subtract},
        {3, 255, opaque, differ, kind::light_add},
        {4, 0, translucent, same, kind::light_max},
        {5, 255, opaque, same, kind::light_subtract},
        {6, 255, opaque, same, kind::light_store},
        {6, 255, keyed, differ, kind::light_store_keyed},
        {6, 200, opaque, same, kind::light_over},
        {3, 255, opaque, absent, std::nullopt},
        {7, 255, opaque, same, std::nullopt},
        {-1, 255, opaque, same, std::nullopt},
    };
    for (const auto& c : bitmap_cases)
        EXPECT_EQ(select_bitmap_kind(c.mode, c.alpha, c.source, c.relation), c.expected)
            << "mode " << c.mode << ", alpha " << int(c.alpha);
    const struct {
        std::int32_t mode;
        std::uint32_t color0, color1;
        std::optional<kind> expected;
    } color_cases[] = {
        {0, 0x00ffffff, 0x00ffffff, kind::copy},
        {0, 0x7f808080, 0x7f808080, kind::over},
        {0, 0x00000000, 0x00ffffff, kind::mix_copy},
        {0, 0x7f000000, 0x7f808080, kind::mix_over},
        {1, 0x00ffffff, 0x00ffffff, kind::add},
        {1, 0x00000000, 0x00ffffff, kind::mix_add},
        {2, 0x00ffffff, 0x00ffffff, kind::subtract},
        {2, 0x00000000, 0x00ffffff, kind::mix_subtract},
        {3, 0x00000000, 0x00ffffff, kind::light_add},
        {4, 0x7f808080, 0x7f808080, kind::light_max},
        {5, 0x00ffffff, 0x00ffffff, kind::light_subtract},
        {6, 0x00ffffff, 0x00000000, kind::light_store},
        {6, 0x7f808080, 0x7f808080, kind::light_over},
        {7, 0x00ffffff, 0x00ffffff, std::nullopt},
    };
    for (const auto& c : color_cases)
        EXPECT_EQ(select_color_kind(c.mode, c.color0, c.color1), c.expected)
            << "mode " << c.mode << ", colours " << std::hex << c.color0 << " " << c.color1;
}

// An atlas with translucent pixels in one column: the parts a draw reads that hold none draw as
// an opaque or keyed source would. A pixel with the top byte 255 and some colour is not the
// invisible pixel, so a part holding one keeps the kind of the whole.
TEST(KindSelection, ByThePartOfTheSourceRead) {
    constexpr u32 o = 0x00102030, i = 0xff000000, t = 0x80102030, odd = 0xff102030;
    bitmap atlas = glimmora::testing::bitmap_of(5, 2,
                                                {o, o, i, t, odd,  //
                                                 o, o, o, t, o});
    const bitmap keyed_bitmap = glimmora::testing::bitmap_of(2, 1, {i, o});
    const pixel_source &translucent = atlas.data(), &keyed = keyed_bitmap.data();
    constexpr auto same = source_relation::same, differ = source_relation::differ,
                   absent = source_relation::unlit_absent;
    const struct {
        std::int32_t mode;
        std::uint8_t alpha;
        const pixel_source& source;
        source_relation relation;
        rect<std::int32_t> read;
        kind expected;
    } cases[] = {
        {0, 255, translucent, same, {0, 0, 2, 2}, kind::copy},
        {0, 255, translucent, same, {0, 0, 3, 2}, kind::copy_keyed},
        {0, 255, translucent, same, {2, 0, 4, 1}, kind::over},
        {0, 255, translucent, same, {4, 0, 5, 2}, kind::over},
        {0, 255, translucent, same, {4, 1, 5, 2}, kind::copy},
        {0, 254, translucent, same, {0, 0, 2, 2}, kind::over},
        {0, 255, translucent, differ, {0, 0, 2, 2}, kind::mix_copy},
        {0, 255, translucent, differ, {1, 0, 3, 2}, kind::mix_copy_keyed},
        {0, 255, translucent, absent, {0, 1, 3, 2}, kind::lit_copy},
        {6, 255, translucent, same, {0, 0, 2, 2}, kind::light_store},
        {6, 255, translucent, same, {3, 0, 4, 2}, kind::light_over},
        {1, 255, translucent, same, {0, 0, 2, 2}, kind::add},
        {0, 255, keyed, same, {1, 0, 2, 1}, kind::copy},
        {0, 255, keyed, same, {0, 0, 2, 1}, kind::copy_keyed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(select_bitmap_kind(c.mode, c.alpha, c.source, c.relation, &c.read), c.expected)
            << "mode " << c.mode << ", alpha " << int(c.alpha) << ", read " << c.read;

    // A part asked about before is scanned again once the pixels change.
    const rect<std::int32_t> left{0, 0, 2, 2};
    ASSERT_EQ(select_bitmap_kind(0, 255, atlas.data(), same, &left), kind::copy);
    atlas.row(1)[1] = t;
    EXPECT_EQ(select_bitmap_kind(0, 255, atlas.data(), same, &left), kind::over);
}

std::string row_kernels_hex(const std::vector<u32>& pixels) {
    std::ostringstream out;
    out << std::hex;
    for (const u32 p : pixels)
        out << " 0x" << p;
    return out.str();
}

// Each kind that only a bitmap draw chooses, drawn through the dispatch by kind, against pixels
// worked out by hand, so that a kind run by another kind's rule shows; the kernels' own tests
// take the rule from the same table. Two pixels: the first sampled from the key (invisible)
// pixel of the sources, the second from an opaque (or half translucent) one; the unlit and the
// lit pixels differ.
TEST(KindSelection, BitmapOnlyKindsDrawTheirOwnRule) {
    constexpr u32 key = 0xff000000, unlit_pixel = 0x00204060, lit_pixel = 0x00a0c0e0;
    // The light row: lit weighs 255 in red, 128 in green and 0 in blue.
    constexpr u32 half = 0x80402010, dst = 0x00406080, lamp = 0x00ff8000;
    const bitmap keyed = glimmora::testing::bitmap_of(2, 1, {key, lit_pixel});
    const bitmap solid = glimmora::testing::bitmap_of(2, 1, {0x00102030, lit_pixel});
    const bitmap faint = glimmora::testing::bitmap_of(2, 1, {key, half});
    const std::vector<u32> unlit{key, unlit_pixel}, lit{key, lit_pixel};
    const std::vector<u32> solid_lit{0x00102030, lit_pixel}, half_lit{key, half};
    const struct {
        kind chosen;
        const char* name;
        std::int32_t mode;
        const bitmap& source;
        const std::vector<u32>* unlit;  // null: no unlit source
        const std::vector<u32>& lit;
        std::vector<u32> after;  // the colour row's two pixels, then the light row's
    } cases[] = {
#define ROW_KERNELS_KIND(name) kind::name, #name
        {ROW_KERNELS_KIND(copy_keyed), 0, keyed, &lit, lit, {dst, lit_pixel, lamp, lamp}},
        // Green: (0x40 * 127 + 0xc0 * 128) / 255.
        {ROW_KERNELS_KIND(mix_copy_keyed), 0, keyed, &unlit, lit, {dst, 0x00a08060, lamp, lamp}},
        // Green: 0x20 * 128 / 255 and 0xc0 * 128 / 255.
        {ROW_KERNELS_KIND(lit_copy),
         0,
         solid,
         nullptr,
         solid_lit,
         {0x00101000, 0x00a06000, lamp, lamp}},
        {ROW_KERNELS_KIND(lit_copy_keyed), 0, keyed, nullptr, lit, {dst, 0x00a06000, lamp, lamp}},
        // Through transparency 128: red (0x40 * 128 + 0x40 * 255) / 255, green
        // (0x60 + 0x20) * 128 / 255, blue 0x80 * 128 / 255.
        {ROW_KERNELS_KIND(lit_over), 0, faint, nullptr, half_lit, {dst, 0x00604040, lamp, lamp}},
        {ROW_KERNELS_KIND(lit_add), 1, keyed, nullptr, lit, {dst, 0x00e0c080, lamp, lamp}},
        {ROW_KERNELS_KIND(lit_subtract), 2, keyed, nullptr, lit, {dst, 0x00000080, lamp, lamp}},
        // The light row from the unlit source, without its transparency.
        {ROW_KERNELS_KIND(light_store_keyed), 6, keyed, &unlit, lit, {dst, dst, lamp, unlit_pixel}},
#undef ROW_KERNELS_KIND
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const u32* u = c.unlit ? c.unlit->data() : nullptr;
        ASSERT_EQ(select_bitmap_kind(c.mode, 255, c.source.data(), relation_of(u, c.lit.data())),
                  c.chosen);
        EXPECT_FALSE(chosen_for_colors(c.chosen));
        std::vector<u32> rows{dst, dst, lamp, lamp};
        draw_bitmap_row(rows.data(), rows.data() + 2, c.source.data(), c.mode, 255, u, c.lit.data(),
                        2, {0, 0}, {0x10000, 0}, 2);
        EXPECT_EQ(rows, c.after) << "the kind draws with another kind's rule: "
                                 << row_kernels_hex(rows) << " instead of "
                                 << row_kernels_hex(c.after);
    }
}

TEST(KindSelection, RowsDrawnByTheChosenKind) {
    std::vector<u32> row(4, 0x00123456), light(4, 0);
    draw_color_row(row.data(), light.data(), 0, 0x00abcdef, 0x00abcdef, 4);
    EXPECT_EQ(row, std::vector<u32>(4, 0x00abcdef));
    draw_color_row(row.data(), light.data(), 0, 0xff000000, 0xff000000, 4);
    EXPECT_EQ(row, std::vector<u32>(4, 0x00abcdef));  // invisible over leaves the row

    const bitmap keyed = glimmora::testing::bitmap_of(2, 1, {0xff000000, 0x00102030});
    const std::vector<u32> keyed_pixels{0xff000000, 0x00102030};
    row.assign(4, 0x00123456);
    draw_bitmap_row(row.data(), light.data(), keyed.data(), 0, 255, keyed_pixels.data(),
                    keyed_pixels.data(), 2, {0, 0}, {0x8000, 0}, 4);
    EXPECT_EQ(row, (std::vector<u32>{0x00123456, 0x00123456, 0x00102030, 0x00102030}));

    // An opaque bitmap at alpha 254 is drawn over, not copied: its copy is translucent.
    const bitmap opaque = glimmora::testing::bitmap_of(1, 1, {0x00102030});
    const std::vector<u32> faded{scale_color(0x00102030, 254)};
    row.assign(1, 0x00ffffff);
    draw_bitmap_row(row.data(), light.data(), opaque.data(), 0, 254, faded.data(), faded.data(), 1,
                    {0, 0}, {0x10000, 0}, 1);
    EXPECT_EQ(row[0], rules::over::apply(0x00ffffff, faded[0]));
    EXPECT_NE(row[0], faded[0]);
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
