/*
 * Tests the bitmap as a handle on data that copies share until one of them writes. Sharing is
 * checked by comparing the addresses from data(), and content through pixels_of and lights_of.
 * Whether a call goes through a const bitmap matters throughout: reading keeps the data shared and
 * may allocate a plane in it, while writing first detaches the bitmap. The tests for native
 * bitmaps use a fixture that releases them all before and after, because the memory they check is
 * one total for all bitmaps.
 */
#include "tarvine/glimmora/bitmap.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/pixel_scalers.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/image/image_operations.hpp"
#include "tarvine/libs/sdl/sdl_surface.hpp"

namespace tarvine::glimmora {
namespace {

using testing::bitmap_of;
using testing::counting_native;
using testing::lights_of;
using testing::pixels_of;

// What a colour plane without elements reads as: top byte 255, fully transparent. An unwritten
// light plane reads as 0 instead.
constexpr std::uint32_t unwritten = 0xff000000u;

// Default bitmaps all refer to one data, so a temporary one is enough to get its address.
bool shares_empty_data(const bitmap& b) {
    return &b.data() == &bitmap().data();
}

// Compares identity, not content: equal pixels in separate data do not count as shared.
bool same_data(const bitmap& a, const bitmap& b) {
    return &a.data() == &b.data();
}

// A plane of the given size whose minimum corner is (x0, y0), canonical, pixels row after row.
pixel_plane plane_at(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height,
                     const std::vector<std::uint32_t>& pixels) {
    pixel_plane p(width, height);
    p.elements.assign(pixels.begin(), pixels.end());
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x0 + width;
    p.y1 = y0 + height;
    // Puts pixel (x0, y0) at element 0. With x0 = -1, y0 = 1 and width 3 the offset is -2, and -1
    // + 1 * 3 - 2 = 0.
    p.offset = -(x0 + y0 * width);
    return p;
}

// A zero side given as two numbers collapses the size to (0, 0) and yields the shared empty data.
// The same sides given as a point are kept, so (0, 7) has data of its own although it holds no
// pixels.
TEST(Bitmap, SizesAndTheSharedEmptyData) {
    const struct {
        const char* name;
        std::function<bitmap()> make;
        point size;
        bool shares_empty;
    } cases[] = {
        {"default", [] { return bitmap(); }, {0, 0}, true},
        {"sides 0 and 7", [] { return bitmap(0, 7); }, {0, 0}, true},
        {"sides 7 and 0", [] { return bitmap(7, 0); }, {0, 0}, true},
        {"size (0, 0)",
         [] {
             return bitmap(point{0, 0});
         },
         {0, 0},
         true},
        {"size (0, 7)",
         [] {
             return bitmap(point{0, 7});
         },
         {0, 7},
         false},
        {"sides 4 and 3", [] { return bitmap(4, 3); }, {4, 3}, false},
        {"image without elements", [] { return bitmap(pixel_plane()); }, {0, 0}, true},
        {"null surface", [] { return bitmap(nullptr, false); }, {0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bitmap b = c.make();
        EXPECT_EQ(b.size(), c.size);
        // Only the size (0, 0) counts as empty; (0, 7) does not.
        EXPECT_EQ(b.empty(), c.size == point{});
        EXPECT_EQ(shares_empty_data(b), c.shares_empty);
    }

    // A bitmap without pixels never allocates any, and nothing in it counts as transparent.
    const bitmap tall(point{0, 7});
    // On a const bitmap with pixels these calls would allocate the planes. Here there are 0 * 7
    // elements to allocate, so both planes stay without any.
    tall.row(3);
    tall.light_row(3);
    EXPECT_TRUE(tall.data().pixels().elements.empty());
    EXPECT_TRUE(tall.data().light_pixels().elements.empty());
    EXPECT_TRUE(tall.is_opaque());
}

// The sign is checked even when the other side is 0: (-1, 0) throws and does not pass as an empty
// bitmap.
TEST(Bitmap, NegativeSidesAreRefused) {
    const std::function<void()> calls[] = {
        [] { bitmap(-1, 2); },        [] { bitmap(2, -1); },        [] { bitmap(-1, 0); },
        [] { bitmap(point{-1, 0}); }, [] { bitmap(point{0, -3}); },
    };
    for (const auto& call : calls)
        EXPECT_THROW(call(), std::invalid_argument);
}

// Reading single pixels needs no plane, as the default value can be returned directly. The row
// forms return a pointer and so have to allocate the plane first.
TEST(Bitmap, UnwrittenPlanesReadWithoutAllocating) {
    const bitmap b(4, 4);
    const bitmap copy = b;
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(b.pixel({x, y}), unwritten);
            EXPECT_EQ(b.light({x, y}), 0u);
        }
    EXPECT_TRUE(b.data().pixels().elements.empty());
    EXPECT_TRUE(b.data().light_pixels().elements.empty());

    // The read forms allocate on the shared data, which reads the same afterwards.
    const std::uint32_t* row = b.row(2);
    EXPECT_TRUE(same_data(b, copy));
    EXPECT_EQ(b.data().pixels().elements, std::vector<std::uint32_t>(16, unwritten));
    // Row 2 of a plane 4 wide starts at element 8.
    EXPECT_EQ(row, b.data().pixels().elements.data() + 8);
    // Each plane is allocated on its own: asking for a colour row leaves the light plane without
    // elements.
    EXPECT_TRUE(b.data().light_pixels().elements.empty());
    const std::uint32_t* light_row = b.light_row(1);
    EXPECT_EQ(light_row, b.data().light_pixels().elements.data() + 4);
    EXPECT_EQ(b.data().light_pixels().elements, std::vector<std::uint32_t>(16, 0));
    EXPECT_TRUE(same_data(b, copy));
}

TEST(Bitmap, WritesCopyASharedDataAndChangeAnOwnOneInPlace) {
    bitmap a = bitmap_of(2, 2, {1, 2, 3, 4});
    const bitmap_data* own = &a.data();
    // Nobody shares the data yet, so the write happens in place and the address stays the same.
    a.row(0)[1] = 20;
    EXPECT_EQ(&a.data(), own);

    // One entry for each way to change a bitmap. Setting the mipmap flag is among them because the
    // flag belongs to the shared data: without a detach it would show up in the other bitmap as
    // well.
    const std::function<void(bitmap&)> writes[] = {
        [](bitmap& b) { b.row(1)[0] = 30; },       [](bitmap& b) { *b.pixel({1, 1}) = 40; },
        [](bitmap& b) { b.light_row(0)[0] = 50; }, [](bitmap& b) { *b.light({1, 0}) = 60; },
        [](bitmap& b) { b.fill(0x00abcdef); },     [](bitmap& b) { b.clear(clear_color); },
        [](bitmap& b) { b.clear(clear_light); },   [](bitmap& b) { b.set_mipmap(true); },
    };
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        SCOPED_TRACE(i);
        bitmap b = a;
        std::as_const(b).light_row(1);  // a light plane on the shared data, to be kept
        ASSERT_TRUE(same_data(a, b));
        writes[i](b);
        EXPECT_FALSE(same_data(a, b));
        // The 20 comes from the write in place above; nothing written through b may appear here.
        EXPECT_EQ(pixels_of(a), (std::vector<std::uint32_t>{1, 20, 3, 4}));
        EXPECT_EQ(lights_of(a), (std::vector<std::uint32_t>{0, 0, 0, 0}));
        EXPECT_FALSE(a.mipmap());
    }

    bitmap assigned;
    assigned = a;
    EXPECT_TRUE(same_data(assigned, a));
    // Assignment from itself must leave the pixels intact.
    const bitmap& itself = assigned;
    assigned = itself;
    EXPECT_EQ(pixels_of(assigned), pixels_of(a));
}

// Detaching copies the pixels, but the native bitmap, the mipmap flag and the transformed copies
// stay with the data they were made for. The new data starts without them.
TEST(Bitmap, ADetachedCopyStartsWithoutNativeCopiesAndMipmap) {
    // Counts past the bitmap, whose native copy counts into it as it goes.
    int destroyed = 0;
    bitmap a = bitmap_of(2, 1, {0x00102030, 0x80000000});
    a.set_mipmap(true);
    a.data().set_native(std::make_unique<counting_native>(destroyed));
    color_key half;
    half.alpha = 128;
    // Called only for its effect: it leaves one transformed copy in the data of a, which the
    // counts below look for.
    a.data().transformed_pixels(half);

    bitmap b = a;
    b.clear(clear_light);  // detaches without invalidating
    ASSERT_FALSE(same_data(a, b));
    EXPECT_EQ(pixels_of(b), pixels_of(a));
    EXPECT_FALSE(b.mipmap());
    EXPECT_EQ(b.data().native(), nullptr);
    EXPECT_EQ(b.data().copies().size(), 0u);
    EXPECT_TRUE(a.mipmap());
    EXPECT_NE(a.data().native(), nullptr);
    EXPECT_EQ(a.data().copies().size(), 1u);
    // The detach must not destroy the native bitmap, since a still holds it.
    EXPECT_EQ(destroyed, 0);
}

// Clearing colour releases the native bitmap, while clearing light alone keeps it. Flags that name
// neither plane change nothing.
TEST(Bitmap, ClearFlagsAreTestedOneByOne) {
    const struct {
        unsigned flags;
        bool native_kept, light_cleared, color_cleared;
    } cases[] = {
        {clear_light, true, true, false},
        {clear_color, false, false, true},
        {clear_color | clear_light, false, true, true},
        {clear_stencil, true, false, false},
        {0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        int destroyed = 0;
        bitmap b = bitmap_of(2, 1, {0x00112233, 0x00445566});
        *b.light({0, 0}) = 0x00808080;
        // Attached after the pixels are written, since a later write to them would release it.
        b.data().set_native(std::make_unique<counting_native>(destroyed));
        b.clear(c.flags);
        EXPECT_EQ(b.data().native() != nullptr, c.native_kept);
        EXPECT_EQ(destroyed, c.native_kept ? 0 : 1);
        // Clearing light drops the elements, after which light reads as 0 again.
        EXPECT_EQ(b.data().light_pixels().elements.empty(), c.light_cleared);
        EXPECT_EQ(std::as_const(b).light({0, 0}), c.light_cleared ? 0u : 0x00808080u);
        EXPECT_EQ(pixels_of(b),
                  (c.color_cleared ? std::vector<std::uint32_t>{unwritten, unwritten}
                                   : std::vector<std::uint32_t>{0x00112233, 0x00445566}));
    }

    // An unwritten colour plane stays unallocated.
    bitmap unwritten_bitmap(3, 3);
    // There is nothing to overwrite, as an unwritten plane already reads as cleared.
    unwritten_bitmap.clear(clear_color);
    EXPECT_TRUE(unwritten_bitmap.data().pixels().elements.empty());
}

// A pixel is opaque with top byte 0, invisible with 255 and translucent in between. A bitmap
// holding 0xff000000 is therefore neither opaque nor translucent, while 0xfe000000 makes it
// translucent. Without pixels nothing speaks against opaque.
TEST(Bitmap, PixelScan) {
    const struct {
        const char* name;
        std::function<bitmap()> make;
        bool opaque, translucent;
    } cases[] = {
        // Unwritten pixels read as fully transparent, so they are keyed, not opaque.
        {"never written", [] { return bitmap(2, 2); }, false, false},
        {"written, all transparent",
         [] {
             bitmap b(2, 2);
             // The writing form allocates the plane, filled with the unwritten value, so the scan
             // runs over real elements here.
             b.row(0);
             return b;
         },
         false, false},
        {"all opaque",
         [] {
             return bitmap_of(2, 1, {0x00ffffff, 0x00000000});
         },
         true, false},
        {"keyed",
         [] {
             return bitmap_of(2, 1, {0x00ffffff, 0xff000000});
         },
         false, false},
        {"translucent",
         [] {
             return bitmap_of(2, 1, {0x00ffffff, 0x01000000});
         },
         false, true},
        {"almost invisible", [] { return bitmap_of(1, 1, {0xfe000000}); }, false, true},
        {"keyed and translucent",
         [] {
             return bitmap_of(3, 1, {0xff000000, 0x80101010, 0});
         },
         false, true},
        {"empty", [] { return bitmap(); }, true, false},
        {"no pixels, one side",
         [] {
             return bitmap(point{0, 7});
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bitmap b = c.make();
        EXPECT_EQ(b.is_opaque(), c.opaque);
        EXPECT_EQ(b.has_translucent_pixels(), c.translucent);
    }

    // The scan is made again after a write.
    bitmap b = bitmap_of(1, 1, {0x00ffffff});
    // Asked before the write so that a result exists which the write has to discard.
    EXPECT_TRUE(b.is_opaque());
    *b.pixel({0, 0}) = 0x80000000;
    EXPECT_FALSE(b.is_opaque());
    EXPECT_TRUE(b.has_translucent_pixels());
}

TEST(Bitmap, AnImageIsCopiedIntoTheCanonicalLayout) {
    // A 3 x 2 view from (2, -1) with interleaved columns, a row step of 7 and an offset.
    pixel_plane view;
    view.x0 = 2;
    view.y0 = -1;
    view.x1 = 5;
    view.y1 = 1;
    view.x_step = 2;
    // Pixel (x, y) is element 4 + 2 * x + 7 * y. The top row, y = -1, uses elements 1, 3 and 5,
    // and the row below it 8, 10 and 12.
    view.y_step = 7;
    view.offset = 4;
    // Each element has its own value, so reading a wrong one shows.
    for (std::uint32_t i = 0; i < 20; ++i)
        view.elements.push_back(0x00100000 + i);

    const bitmap b(view);
    EXPECT_EQ(b.size(), (point{3, 2}));
    // The hot spot is the negated minimum corner of the image: (2, -1) gives (-2, 1). The stored
    // plane itself starts at (0, 0).
    EXPECT_EQ(b.hot_spot(), (point{-2, 1}));
    EXPECT_TRUE(b.data().pixels().is_canonical());
    EXPECT_EQ(b.data().pixels().x0, 0);
    EXPECT_EQ(b.data().pixels().y0, 0);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(b.pixel({x, y}), view(2 + x, -1 + y)) << x << ", " << y;
    EXPECT_TRUE(b.data().light_pixels().elements.empty());
}

// Both planes of a bitmap after a scaling operation equal the scalers applied in turn.
TEST(Bitmap, EnlargingWorksOffTheFactorInPasses) {
    using pass = std::function<pixel_plane(const pixel_plane&)>;
    const pass x2 = [](const pixel_plane& p) { return scale2x(p); };
    const pass x3 = [](const pixel_plane& p) { return scale3x(p); };
    const auto repeat = [](int f) -> pass {
        return [f](const pixel_plane& p) { return scale_nearest(p, f); };
    };
    // The smooth form takes out factors of 2 first, then of 3, and repeats pixels for what
    // remains: 12 is 2 * 2 * 3, 10 is 2 followed by a repetition of 5, and 7 is repetition alone.
    const struct {
        const char* name;
        void (bitmap::*operation)(std::int32_t);
        std::int32_t factor;
        std::vector<pass> passes;
    } cases[] = {
        {"smooth 6", &bitmap::enlarge_smooth, 6, {x2, x3}},
        {"smooth 12", &bitmap::enlarge_smooth, 12, {x2, x2, x3}},
        {"smooth 10", &bitmap::enlarge_smooth, 10, {x2, repeat(5)}},
        {"smooth 9", &bitmap::enlarge_smooth, 9, {x3, x3}},
        {"smooth 7", &bitmap::enlarge_smooth, 7, {repeat(7)}},
        {"repeat 3", &bitmap::enlarge, 3, {repeat(3)}},
    };
    // Edges along diagonals, where Scale2x and Scale3x differ from repetition.
    const std::vector<std::uint32_t> colors{1, 1, 2, 1, 2, 2};
    // A different pattern from the colours, so mixing up the planes would be noticed.
    const std::vector<std::uint32_t> lights{7, 8, 8, 7, 7, 8};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        // Hot spot (1, -1).
        bitmap b(plane_at(-1, 1, 3, 2, colors));
        for (std::int32_t i = 0; i < 6; ++i)
            *b.light({i % 3, i / 3}) = lights[std::size_t(i)];
        b.data().set_native(std::make_unique<counting_native>(destroyed));
        // Shares the data of b, which forces the scaling to detach and leaves the original, with
        // its native bitmap, to this copy.
        const bitmap before = b;

        (b.*c.operation)(c.factor);
        // The expected planes start at (0, 0) because the bitmap stores its pixels from there and
        // keeps the hot spot separately.
        pixel_plane color_plane = plane_at(0, 0, 3, 2, colors);
        pixel_plane light_plane = plane_at(0, 0, 3, 2, lights);
        for (const auto& p : c.passes) {
            color_plane = p(color_plane);
            light_plane = p(light_plane);
        }
        EXPECT_EQ(b.size(), (point{3 * c.factor, 2 * c.factor}));
        // The hot spot grows with the picture: (1, -1) enlarged by 6 becomes (6, -6).
        EXPECT_EQ(b.hot_spot(), (point{c.factor, -c.factor}));
        EXPECT_EQ(b.data().pixels(), color_plane);
        EXPECT_EQ(b.data().light_pixels(), light_plane);
        EXPECT_EQ(destroyed, 0);  // the original keeps its native bitmap
        EXPECT_EQ(pixels_of(before), colors);
    }
    // The smooth passes make a difference here.
    bitmap smooth(plane_at(0, 0, 3, 2, colors)), plain = smooth;
    smooth.enlarge_smooth(6);
    plain.enlarge(6);
    EXPECT_NE(pixels_of(smooth), pixels_of(plain));

    // Unwritten planes stay unallocated.
    bitmap unwritten_bitmap(2, 3);
    unwritten_bitmap.enlarge_smooth(6);
    EXPECT_EQ(unwritten_bitmap.size(), (point{12, 18}));
    EXPECT_TRUE(unwritten_bitmap.data().pixels().elements.empty());
    EXPECT_TRUE(unwritten_bitmap.data().light_pixels().elements.empty());
}

TEST(Bitmap, ShrinkingTakesBlockMeans) {
    // Columns and rows that do not fill a block are dropped, so 5 x 4 by 3 gives 1 x 1, but a side
    // never falls below 1. The hot spot is divided with rounding toward minus infinity: (-1, 5) by
    // 3 becomes (-1, 1).
    const struct {
        const char* name;
        std::int32_t width, height, x0, y0, factor;
        point size, hot_spot;
    } cases[] = {
        {"5 x 4 by 3", 5, 4, 0, 0, 3, {1, 1}, {0, 0}},
        {"2 x 2 by 3: the mean of all four", 2, 2, 0, 0, 3, {1, 1}, {0, 0}},
        {"6 x 6 by 3, hot spot floored", 6, 6, 1, -5, 3, {2, 2}, {-1, 1}},
        {"7 x 2 by 2", 7, 2, -4, 3, 2, {3, 1}, {2, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> pixels;
        // At most 35 * 0x01030507, which still fits in 32 signed bits. The remainder keeps the top
        // byte at 0, so all pixels are opaque.
        for (std::int32_t i = 0; i < c.width * c.height; ++i)
            pixels.push_back(static_cast<std::uint32_t>(i * 0x01030507 % 0x00ffffff));
        const pixel_plane image = plane_at(c.x0, c.y0, c.width, c.height, pixels);
        bitmap b(image);
        b.shrink(c.factor);
        EXPECT_EQ(b.size(), c.size);
        EXPECT_EQ(b.hot_spot(), c.hot_spot);
        EXPECT_EQ(b.data().pixels(), downscale(image, c.factor));
        EXPECT_TRUE(b.data().light_pixels().elements.empty());
    }
    const std::vector<std::uint32_t> four{0x00000004, 0x00000008, 0x00000010, 0x00000020};
    bitmap b = bitmap_of(2, 2, four);
    b.shrink(3);
    // The factor exceeds both sides, so the block is the whole bitmap: (4 + 8 + 16 + 32) / 4 = 15.
    EXPECT_EQ(pixels_of(b), (std::vector<std::uint32_t>{0x0000000f}));

    // A bitmap with pixels on one side only keeps at least one column.
    bitmap tall(point{0, 7});
    tall.shrink(2);
    // The height is 7 / 2 = 3, and the width is raised from 0 to 1.
    EXPECT_EQ(tall.size(), (point{1, 3}));
}

TEST(Bitmap, ScalingByAPairEnlargesThenShrinksAndAlwaysDetaches) {
    bitmap a(16, 16);
    bitmap b = a;
    // The first number enlarges and the second shrinks: 16 * 3 / 2 = 24, and below 24 * 2 / 3 =
    // 16.
    b.scale({3, 2});
    EXPECT_EQ(b.size(), (point{24, 24}));
    b.scale_smooth({2, 3});
    EXPECT_EQ(b.size(), (point{16, 16}));

    const bitmap c = a;
    // Unlike a single factor of 1, a pair of ones still gives the bitmap its own data.
    a.scale({1, 1});
    EXPECT_FALSE(same_data(a, c));
    EXPECT_EQ(a.size(), (point{16, 16}));

    // A single factor of 1 does nothing, not even detach.
    bitmap d = c;
    d.enlarge(1);
    d.enlarge_smooth(1);
    d.shrink(1);
    EXPECT_TRUE(same_data(d, c));
}

// A refused call must leave the bitmap as it was, so the factor or the resulting size has to be
// checked before anything is detached or changed.
TEST(Bitmap, BadFactorsAndOversizedResultsAreRefused) {
    const std::function<void(bitmap&, std::int32_t)> operations[] = {
        [](bitmap& b, std::int32_t f) { b.enlarge(f); },
        [](bitmap& b, std::int32_t f) { b.enlarge_smooth(f); },
        [](bitmap& b, std::int32_t f) { b.shrink(f); },
        [](bitmap& b, std::int32_t f) {
            b.scale({f, 1});
        },
        [](bitmap& b, std::int32_t f) {
            b.scale({1, f});
        },
        [](bitmap& b, std::int32_t f) {
            b.scale_smooth({f, 1});
        },
        [](bitmap& b, std::int32_t f) {
            b.scale_smooth({1, f});
        },
    };
    const bitmap original = bitmap_of(2, 1, {1, 2});
    for (std::size_t i = 0; i < std::size(operations); ++i)
        for (const std::int32_t factor : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
            SCOPED_TRACE(::testing::PrintToString(i) + " by " + ::testing::PrintToString(factor));
            bitmap b = original;
            EXPECT_THROW(operations[i](b, factor), std::invalid_argument);
            // Still shared after the exception: the refusal comes before the detach.
            EXPECT_TRUE(same_data(b, original));
        }

    // Each case overflows 32 signed bits in one value only: 70000 * 40000 = 2800000000 in the
    // width, 3 * 2^30 in the height, and 2 * 1500000000 in the hot spot of a bitmap that is itself
    // only 1 x 1.
    const struct {
        const char* name;
        std::function<bitmap()> make;
        std::int32_t factor;
    } oversized[] = {
        {"width", [] { return bitmap(70000, 1); }, 40000},
        {"height", [] { return bitmap(1, 3); }, 1 << 30},
        {"hot spot", [] { return bitmap(plane_at(-1500000000, 0, 1, 1, {0})); }, 2},
    };
    for (const auto& c : oversized) {
        SCOPED_TRACE(c.name);
        for (const bool smooth : {false, true}) {
            bitmap b = c.make();
            const point size = b.size(), hot_spot = b.hot_spot();
            EXPECT_THROW(smooth ? b.enlarge_smooth(c.factor) : b.enlarge(c.factor),
                         std::length_error);
            EXPECT_EQ(b.size(), size);
            EXPECT_EQ(b.hot_spot(), hot_spot);
        }
    }
}

// The memory in use is summed over all bitmaps, so native bitmaps left by another test would upset
// the exact totals. Releasing them on both sides keeps the tests independent of their order.
class NativeBitmaps : public ::testing::Test {
protected:
    void SetUp() override { release_native_bitmaps(); }
    void TearDown() override { release_native_bitmaps(); }
};

TEST_F(NativeBitmaps, LiveUntilAWriteAReleaseOrTheData) {
    int destroyed[4] = {};
    bitmap a = bitmap_of(2, 2, {1, 2, 3, 4});
    *a.light({0, 0}) = 0x00ffffff;
    bitmap b(3, 1);
    bitmap c(1, 1);
    bitmap d(5, 5);
    bitmap* all[] = {&a, &b, &c, &d};
    // Receives the count for b's first native bitmap, so that its replacement is told apart from
    // the end of the second one.
    int replaced = 0;
    for (int i = 0; i < 4; ++i)
        all[i]->data().set_native(
            std::make_unique<counting_native>(i == 1 ? replaced : destroyed[i]));
    const bitmap a_copy = a;
    EXPECT_NE(a_copy.data().native(), nullptr);  // one native bitmap serves every sharer

    // A new native bitmap replaces the old one, which is destroyed.
    b.data().set_native(std::make_unique<counting_native>(destroyed[1]));
    EXPECT_EQ(replaced, 1);

    // a: 16 bytes of colour, 16 of light, 16 of one transformed copy; b's planes are unwritten.
    color_key half;
    half.alpha = 128;
    a.data().transformed_pixels(half);
    // The planes of c and d have not been allocated yet either, so they add nothing.
    EXPECT_EQ(bitmap_memory_in_use(), 48u);

    c.row(0);  // a write releases c's
    EXPECT_EQ(destroyed[2], 1);
    EXPECT_EQ(c.data().native(), nullptr);

    // Destroys the native bitmaps still attached, and also drops the transformed copy of a.
    release_native_bitmaps();
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(destroyed[1], 1);
    // Still 1: c lost its native bitmap at the write, and the release must not count it again.
    EXPECT_EQ(destroyed[2], 1);
    EXPECT_EQ(destroyed[3], 1);
    for (const bitmap* x : all)
        EXPECT_EQ(x->data().native(), nullptr);
    EXPECT_EQ(a.data().copies().size(), 0u);
    EXPECT_EQ(bitmap_memory_in_use(), 0u);

    // The last bitmap of a data takes its native bitmap along.
    int last = 0;
    {
        bitmap e(2, 2);
        e.data().set_native(std::make_unique<counting_native>(last));
        // e has a native bitmap but no allocated planes, so the total stays 0.
        EXPECT_EQ(bitmap_memory_in_use(), 0u);
    }
    EXPECT_EQ(last, 1);
    // The data of e is gone by now, so the release must no longer reach it; the count stays at 1.
    release_native_bitmaps();
    EXPECT_EQ(last, 1);
}

TEST(Bitmap, ImportFromAnSdlSurface) {
    // SDL's alpha in the top byte: 0x80 half, 0xff opaque, 0x00 invisible.
    const std::vector<std::uint32_t> sdl_pixels{0x80402010, 0xff445566, 0x00778899, 0x12000000};
    // SDL's alpha is the opposite of the top byte used here, so it becomes 255 minus itself: 0x80
    // gives 0x7f and 0x12 gives 0xed. The colour channels are taken over unchanged, even under
    // alpha 0. With opaque set, alpha is ignored and the top byte is 0.
    const struct {
        bool opaque;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {true, {0x00402010, 0x00445566, 0x00778899, 0x00000000}},
        {false, {0x7f402010, 0x00445566, 0xff778899, 0xed000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opaque);
        const bitmap b(sdl::create_argb_surface(2, 2, sdl_pixels.data()), c.opaque);
        EXPECT_EQ(b.size(), (point{2, 2}));
        EXPECT_EQ(pixels_of(b), c.expected);
        EXPECT_TRUE(b.data().light_pixels().elements.empty());
    }
    // A surface without pixels is taken and freed too.
    EXPECT_TRUE(shares_empty_data(bitmap(sdl::create_argb_surface(0, 3, nullptr), false)));
}

}  // namespace
}  // namespace tarvine::glimmora
