/*
 * Checks transforms that turn one colour pixel into another through three rows of four 16-bit
 * entries, one row each for red, green and blue. A row holds three weights, of which 255 counts as
 * one, and then an offset. The tests build transforms from colours or raw entries, apply them,
 * chain two, blend two, and last use them inside a hashed key. Expected entries are written out as
 * whole numbers, so they pin down where fractions are cut off as well as the formula.
 */
#include "tarvine/glimmora/color_transform.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <unordered_set>

#include <gtest/gtest.h>

namespace tarvine::glimmora {
namespace {

using entries = std::array<std::int16_t, 12>;

// Sets the entries directly, for values the three colours do not give, such as negative weights
// and offsets.
color_transform from_entries(const entries& e) {
    color_transform t;
    t.entries = e;
    return t;
}

const entries identity_entries{255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
// The weights add up to 254, not 255: shares of 0.3, 0.6 and 0.1 of 255 are 76.5, 153 and 25.5,
// and the fractions are dropped. White therefore turns into 0xfe in each channel.
const entries grey_entries{76, 153, 25, 0, 76, 153, 25, 0, 76, 153, 25, 0};

TEST(ColorTransform, DefaultIsTheIdentityAndKeepsEveryPixel) {
    const color_transform identity;
    EXPECT_EQ(identity.entries, identity_entries);
    // The fixed seed gives the same pixels on every run, and they fill all 32 bits, so the top
    // byte is varied too.
    std::mt19937 random(17);
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t pixel = random();
        ASSERT_EQ(identity.apply(pixel), pixel) << std::hex << pixel;
    }
}

// Multiply fills the diagonal, tint adds its 0.3, 0.6 and 0.1 shares across a row, and add becomes
// the offset. The shares are cut off, not rounded: tint blue 33 gives 9.9, 19.8 and 3.3, hence 9,
// 19 and 3.
TEST(ColorTransform, MadeFromThreeColours) {
    const struct {
        const char* name;
        std::uint32_t multiply, tint, add;
        entries expected;
    } cases[] = {
        {"multiply white", 0x00ffffff, 0, 0, identity_entries},
        {"top bytes ignored", 0x7fffffff, 0xab000000, 0xcd000000, identity_entries},
        {"tint white: grey", 0, 0x00ffffff, 0, grey_entries},
        {"all zero", 0, 0, 0, {}},
        {"add only", 0, 0, 0x00123456, {0, 0, 0, 0x12, 0, 0, 0, 0x34, 0, 0, 0, 0x56}},
        // Tint 10, 20, 33 spreads to 3/6/1, 6/12/2, 9/19/3; multiply lands on the diagonal.
        {"all three",
         0x00010203,
         0x000a1421,
         0x00040506,
         {1 + 3, 6, 1, 4, 6, 2 + 12, 2, 5, 9, 19, 3 + 3, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make_color_transform(c.multiply, c.tint, c.add).entries, c.expected);
    }
}

TEST(ColorTransform, ApplyClampsAndKeepsTheTopByte) {
    const color_transform grey = make_color_transform(0, 0x00ffffff, 0);
    const color_transform paint = make_color_transform(0, 0, 0x00123456);
    // Red 100 plus 200 is 300, which must stop at 255: unclamped, the extra bit would carry into
    // the top byte.
    const color_transform red_offset_200 =
        from_entries({255, 0, 0, 200, 0, 255, 0, 0, 0, 0, 255, 0});
    // For the pixel 0x00206480, red 32 - 50 clamps to 0, green 100 - 50 gives 50 (0x32) and blue
    // 128 - 50 gives 78 (0x4e).
    const color_transform minus_50 = from_entries({255, 0, 0, -50, 0, 255, 0, -50, 0, 0, 255, -50});
    const struct {
        const char* name;
        const color_transform& transform;
        std::uint32_t pixel, expected;
    } cases[] = {
        {"grey of white: 76 + 153 + 25 = 254", grey, 0x00ffffff, 0x00fefefe},
        {"grey of red", grey, 0x00ff0000, 0x004c4c4c},
        {"grey keeps transparency", grey, 0x80ffffff, 0x80fefefe},
        {"add colour paints", paint, 0xc0abcdef, 0xc0123456},
        {"offset 200 clamps red 100", red_offset_200, 0x00644020, 0x00ff4020},
        {"negative clamps to 0", minus_50, 0x00206480, 0x0000324e},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.transform.apply(c.pixel), c.expected);
    }
}

// The second transform works on the result of the first, so its weights also scale the first one's
// offsets. That is why the blue offset survives in one order and vanishes in the other.
TEST(ColorTransform, ComposesFirstThenSecond) {
    const color_transform identity;
    const color_transform grey = make_color_transform(0, 0x00ffffff, 0);
    // Keeps red only, then adds full blue.
    const color_transform red_only = make_color_transform(0x00ff0000, 0, 0);
    const color_transform add_blue = make_color_transform(0x00ffffff, 0, 0x000000ff);
    // Has negative entries and weights beyond 255. Composing with the identity must return them
    // unchanged, so composition may not clamp entries; only applied pixels are clamped.
    const color_transform odd = from_entries({-3, 500, 7, -20, 1000, -1000, 2, 9, 0, 1, 254, 300});
    const struct {
        const char* name;
        color_transform first, second;
        entries expected;
    } cases[] = {
        {"grey then identity", grey, identity, grey_entries},
        {"identity then grey", identity, grey, grey_entries},
        {"odd then identity", odd, identity, odd.entries},
        {"identity then odd", identity, odd, odd.entries},
        // Each weight times 254 / 255, truncated.
        {"grey twice", grey, grey, {75, 152, 24, 0, 75, 152, 24, 0, 75, 152, 24, 0}},
        {"red only, then add blue", red_only, add_blue, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
        // The add comes first and the multiply removes its blue.
        {"add blue, then red only", add_blue, red_only, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compose_color_transforms(c.first, c.second).entries, c.expected);
        // Appending in place must agree with composing, with the appended transform as the second.
        color_transform appended = c.first;
        appended.append(c.second);
        EXPECT_EQ(appended, compose_color_transforms(c.first, c.second));
    }
    // Red 0x80 passes, green is dropped, blue becomes 0 + 255, and the top byte stays 0xff.
    EXPECT_EQ(compose_color_transforms(red_only, add_blue).apply(0xff808080), 0xff8000ff);
}

// The fraction t weighs the first transform and 1 - t the second, so t = 1 gives the first. At
// 3/4, the weight 255 becomes 191.25 and the offsets 255 and 100 become 63.75 and 25, cut to 191,
// 63 and 25.
TEST(ColorTransform, Interpolates) {
    const color_transform identity;
    const color_transform zero = make_color_transform(0, 0, 0);
    const color_transform paint = make_color_transform(0, 0, 0x00ff6400);
    using rational = boost::rational<int>;
    const struct {
        const char* name;
        color_transform first, second;
        rational t;
        entries expected;
    } cases[] = {
        {"halfway", identity, zero, rational(1, 2), {127, 0, 0, 0, 0, 127, 0, 0, 0, 0, 127, 0}},
        {"t = 1", identity, paint, rational(1), identity_entries},
        {"t = 0", identity, paint, rational(0), paint.entries},
        {"a quarter of the way",
         identity,
         paint,
         rational(3, 4),
         {191, 0, 0, 63, 0, 191, 0, 25, 0, 0, 191, 0}},
        // Negative weights extrapolate; the division truncates toward zero.
        {"t = -1", zero, paint, rational(-1), {0, 0, 0, 510, 0, 0, 0, 200, 0, 0, 0, 0}},
        {"t = -1/3", zero, paint, rational(-1, 3), {0, 0, 0, 340, 0, 0, 0, 133, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(interpolate_color_transforms(c.first, c.second, c.t).entries, c.expected);
    }
}

// Transforms also come from streams, so entries may be anything 16 bits hold; 32-bit products
// would overflow here (UBSan reports that), so the arithmetic is 64-bit and keeps the low 16 bits.
TEST(ColorTransform, ExtremeEntriesKeepTheLowSixteenBits) {
    color_transform high, low;
    high.entries.fill(32767);
    low.entries.fill(-32767);
    const auto all = [](std::int16_t v) {
        entries e;
        e.fill(v);
        return e;
    };
    // 3 * -32767 * 32767 / 255 = -12631485, low 16 bits 16963; offsets add -32767 more.
    EXPECT_EQ(compose_color_transforms(high, low).entries,
              (entries{16963, 16963, 16963, -15804, 16963, 16963, 16963, -15804, 16963, 16963,
                       16963, -15804}));
    using rational = boost::rational<int>;
    // The exact value lies just above -32767, so cutting toward zero gives -32766. With the sign
    // of t turned it lies just below, and the cut gives -32767.
    EXPECT_EQ(interpolate_color_transforms(high, low, rational(1, 1 << 30)).entries, all(-32766));
    EXPECT_EQ(interpolate_color_transforms(high, low, rational(-1, 1 << 30)).entries, all(-32767));
    // 32767 * (3 * 2^30 - 2) / 2^30 = 98300 (truncated), low 16 bits 32764.
    EXPECT_EQ(interpolate_color_transforms(high, low, rational(0x7fffffff, 1 << 30)).entries,
              all(32764));
}

TEST(ColorKey, DefaultAndEqualityOverEveryField) {
    const color_key key;
    EXPECT_EQ(key.transform, color_transform());
    EXPECT_EQ(key.alpha, 255);
    // The OR is 0 only if all three flags are 0.
    EXPECT_EQ(key.mirror_x | key.mirror_y | key.swap_xy, 0);
    EXPECT_EQ(key.factors, (std::array<std::int32_t, 4>{1, 1, 1, 1}));

    // Each of the ten keys differs from the default in one field, so a field left out of equality
    // or of the hash shows up here. A new field needs its own entry.
    color_key changed[10];
    changed[0].transform.entries[11] = 1;
    changed[1].alpha = 254;
    changed[2].mirror_x = 1;
    changed[3].mirror_y = 1;
    changed[4].swap_xy = 1;
    for (int i = 0; i < 4; ++i)
        changed[5 + i].factors[i] = 2;
    changed[9].transform = make_color_transform(0, 0x00ffffff, 0);

    std::unordered_set<color_key> keys{key};
    for (const auto& k : changed) {
        EXPECT_NE(k, key);
        // Equality alone would not require different hashes; this asks that every field reach the
        // hash.
        EXPECT_NE(k.hash(), key.hash());
        keys.insert(k);
    }
    // The default key plus ten changed ones: the changed keys must also differ from each other,
    // such as the four with a 2 in different factors.
    EXPECT_EQ(keys.size(), 11u);

    // Multiplying by white gives the identity entries, so a key built this way must be found as
    // the default one.
    color_key same;
    same.transform = make_color_transform(0x00ffffff, 0, 0);
    EXPECT_EQ(same, key);
    EXPECT_EQ(same.hash(), key.hash());
    EXPECT_EQ(keys.count(same), 1u);
}

}  // namespace
}  // namespace tarvine::glimmora
