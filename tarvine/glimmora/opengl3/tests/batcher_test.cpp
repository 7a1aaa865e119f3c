/*
 * Checks how the batcher turns draw requests into vertices and batches: which neighbouring draws
 * share a batch, which shading and blending a batch gets, and what its vertices hold. Each test
 * builds requests with quad_of, passes them to add in drawing order and reads back batches() and
 * vertices(). A batch is a range of the one vertex array, so the tests compare both batch counts
 * and vertex counts. The tests make no GL calls of their own.
 */
#include "tarvine/glimmora/opengl3/batcher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"

namespace tarvine::glimmora::opengl3_driver {
namespace {

// Two triangles over four corners. The batcher writes one vertex per index, so a quad adds 6
// vertices and two quads add 12, the counts expected throughout.
constexpr std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
constexpr point window{640, 480};

// Coordinates are 16.16 fixed point: 320 becomes 20971520. Whole values have to stay within -32768
// .. 32767, or the product overflows.
fixed_vertex at(std::int32_t x, std::int32_t y, std::int32_t u = 0, std::int32_t v = 0) {
    return {x * 65536, y * 65536, u * 65536, v * 65536};
}

// The quad covers the top left quarter of the 640 by 480 window and the whole of a 64 by 32
// texture, so its far corner lands on round values in both spaces.
const std::array<fixed_vertex, 4> corners{at(0, 0, 0, 0), at(320, 0, 64, 0), at(320, 240, 64, 32),
                                          at(0, 240, 0, 32)};

// The request points at the shared corner and index arrays and at the caller's pixel data, so a
// bitmap has to be alive when the request is added. Null data makes the draw a fill, which still
// carries the texture size and coordinates.
draw_request quad_of(bitmap_data* data, const render_state& state = {},
                     std::optional<rect<int>> clip = std::nullopt) {
    draw_request d;
    d.vertices = corners.data();
    d.index_count = 6;
    d.indices = quad;
    d.data = data;
    d.texture_size = {64, 32};
    d.state = state;
    d.clip = clip;
    return d;
}

// Takes the transform by value, so a case can pass {} and get the identity with one entry changed.
color_transform with_entry(color_transform t, std::size_t entry, std::int16_t value) {
    t.entries[entry] = value;
    return t;
}

// Adds a plain textured quad and then the same quad with one property changed. One batch means the
// vertices can carry the change; two mean it needs other GL state or other uniforms.
TEST(Opengl3Batcher, OnlyTextureModeClipAndUniformShadingSplit) {
    bitmap a(64, 32), b(64, 32);
    const color_transform tint = make_color_transform(0x8040ff, 0, 0);
    const color_transform offset = make_color_transform(0xffffff, 0, 0x100000);
    struct change {
        std::string what;
        std::function<void(draw_request&)> apply;
        std::size_t batches;
    };
    // A lit case sets one transform and leaves the other as it was, so the two differ. The entry
    // cases sit just past what a vertex colour can hold: entry 1 is a cross term, 256 is one above
    // the full weight of 255, and -1 is one below zero.
    const std::vector<change> cases{
        {"nothing", [](draw_request&) {}, 1},
        {"alpha", [](draw_request& d) { d.state.alpha = 128; }, 1},
        {"a tint", [&](draw_request& d) { d.state.set_color_transform(tint); }, 1},
        {"mirror_x", [](draw_request& d) { d.state.mirror_x = true; }, 1},
        {"mirror_y", [](draw_request& d) { d.state.mirror_y = true; }, 1},
        {"swap_xy", [](draw_request& d) { d.state.swap_xy = true; }, 1},
        {"mode", [](draw_request& d) { d.state.mode = draw_mode::add; }, 2},
        {"lit by transform 0", [&](draw_request& d) { d.state.transforms[0] = tint; }, 2},
        {"lit by transform 1", [&](draw_request& d) { d.state.transforms[1] = tint; }, 2},
        {"an offset", [&](draw_request& d) { d.state.set_color_transform(offset); }, 2},
        {"a cross term",
         [&](draw_request& d) { d.state.set_color_transform(with_entry({}, 1, 20)); }, 2},
        {"a weight above one",
         [&](draw_request& d) { d.state.set_color_transform(with_entry({}, 5, 256)); }, 2},
        {"a negative weight",
         [&](draw_request& d) { d.state.set_color_transform(with_entry({}, 10, -1)); }, 2},
        {"other data", [&](draw_request& d) { d.data = &b.data(); }, 2},
        {"an opaque texture", [](draw_request& d) { d.opaque_texture = true; }, 2},
        {"a clip",
         [](draw_request& d) {
             d.clip = rect<int>{0, 0, 10, 10};
         },
         2},
    };
    for (const change& c : cases) {
        batcher q;
        q.add(quad_of(&a.data()), window);
        draw_request second = quad_of(&a.data());
        c.apply(second);
        q.add(second, window);
        // Stops the test here on a wrong count, since the checks below index the second batch.
        ASSERT_EQ(q.batches().size(), c.batches) << c.what;
        EXPECT_EQ(q.vertices().size(), 12u) << c.what;
        // A merged batch grows to all 12 vertices; a split one starts right after the first quad's
        // 6.
        if (c.batches == 1)
            EXPECT_EQ(q.batches()[0].vertex_count, 12u);
        else
            EXPECT_EQ(q.batches()[1].first_vertex, 6u) << c.what;
    }
}

TEST(Opengl3Batcher, UniformShadingsMergeOnlyWithEqualTransforms) {
    bitmap a(64, 32);
    const color_transform offset = make_color_transform(0xffffff, 0, 0x100000);
    // Differs from the offset above only in blue, by 0x10, so a merge that compared just part of
    // the transform would show up.
    const color_transform other = make_color_transform(0xffffff, 0, 0x100010);
    render_state transformed, lit, light;
    transformed.set_color_transform(offset);
    // Only transform 1 changes, which makes the two unequal and the draw lit.
    lit.transforms[1] = offset;
    light = lit;
    light.mode = draw_mode::light_add;
    struct run {
        render_state first, second;
        shading shade;
        std::size_t batches;
    };
    render_state transformed_other = transformed, lit_other = lit;
    transformed_other.set_color_transform(other);
    lit_other.transforms[1] = other;
    const std::vector<run> runs{
        {transformed, transformed, shading::transformed, 1},
        {transformed, transformed_other, shading::transformed, 2},
        {lit, lit, shading::lit, 1},
        {lit, lit_other, shading::lit, 2},
        // The light plane is never lit, so only transform 0 counts, and it is the identity.
        {light, light, shading::vertex_color, 1},
    };
    for (const run& r : runs) {
        batcher q;
        q.add(quad_of(&a.data(), r.first), window);
        q.add(quad_of(&a.data(), r.second), window);
        EXPECT_EQ(q.batches().size(), r.batches);
        EXPECT_EQ(q.batches()[0].shade, r.shade);
    }
    // A fill's colour is worked out before it is queued, whatever its transform holds.
    batcher fills;
    // The first fill has an offset and the second has none, yet neither needs uniforms, so they
    // share one batch.
    fills.add(quad_of(nullptr, transformed), window);
    fills.add(quad_of(nullptr), window);
    ASSERT_EQ(fills.batches().size(), 1u);
    EXPECT_EQ(fills.batches()[0].shade, shading::vertex_color);
}

TEST(Opengl3Batcher, OnlyOpaqueDrawsOverTheTargetSkipBlending) {
    bitmap a(64, 32);
    struct blending {
        std::string what;
        bool textured;
        bool opaque_texture;
        draw_mode mode;
        std::uint8_t alpha;
        bool blended;
    };
    // An alpha of 254 is the nearest to opaque that still needs blending. The plain fill leaves
    // opaque_texture false and is expected unblended all the same: without a texture, alpha and
    // mode decide.
    const std::vector<blending> cases{
        {"opaque texture over", true, true, draw_mode::over, 255, false},
        {"opaque texture into the light plane", true, true, draw_mode::light_over, 255, false},
        {"opaque texture faded", true, true, draw_mode::over, 254, true},
        {"opaque texture added", true, true, draw_mode::add, 255, true},
        {"opaque texture at the light maximum", true, true, draw_mode::light_maximum, 255, true},
        {"texture with transparent texels", true, false, draw_mode::over, 255, true},
        {"fill over", false, false, draw_mode::over, 255, false},
        {"fill faded", false, false, draw_mode::over, 128, true},
    };
    for (const blending& c : cases) {
        render_state s;
        s.mode = c.mode;
        s.alpha = c.alpha;
        // Shading makes no difference: every shader keeps the texel's opacity.
        s.transforms[1] = make_color_transform(0x808080, 0, 0x101010);
        draw_request d = quad_of(c.textured ? &a.data() : nullptr, s);
        d.opaque_texture = c.opaque_texture;
        batcher q;
        q.add(d, window);
        ASSERT_EQ(q.batches().size(), 1u) << c.what;
        EXPECT_EQ(q.batches()[0].blended, c.blended) << c.what;
    }
}

TEST(Opengl3Batcher, VerticesCarryTheColourPremultipliedByAlpha) {
    bitmap a(64, 32);
    using color = std::array<std::uint8_t, 4>;
    struct colored {
        std::string what;
        bool textured;
        render_state state;
        color expected;
    };
    const auto state = [](std::uint8_t alpha, const color_transform& t0,
                          const color_transform& t1) {
        render_state s;
        s.alpha = alpha;
        s.transforms = {t0, t1};
        return s;
    };
    const color_transform tint = make_color_transform(0x80ff00, 0, 0);
    const color_transform offset = make_color_transform(0x80ff00, 0, 0x400000);
    // Expected colours are red, green, blue, alpha. For the tint 0x80ff00 at alpha 128, red is 128
    // * 128 / 255 = 64, green 255 * 128 / 255 = 128 and blue 0. The fill with an offset adds 0x40
    // to red: 128 + 64 = 192.
    const std::vector<colored> cases{
        {"plain", true, {}, {255, 255, 255, 255}},
        {"tint and alpha", true, state(128, tint, tint), {64, 128, 0, 128}},
        // The uniforms carry the transform; the vertices only the alpha.
        {"offset", true, state(128, offset, offset), {128, 128, 128, 128}},
        {"lit", true, state(200, color_transform{}, tint), {200, 200, 200, 200}},
        {"fill", false, state(128, tint, tint), {64, 128, 0, 128}},
        // White under the transform, offset included.
        {"fill with an offset", false, state(255, offset, offset), {192, 255, 0, 255}},
        {"lit fill", false, state(64, tint, color_transform{}), {64, 64, 64, 64}},
    };
    for (const colored& c : cases) {
        batcher q;
        q.add(quad_of(c.textured ? &a.data() : nullptr, c.state), window);
        ASSERT_EQ(q.vertices().size(), 6u) << c.what;
        for (const gl_vertex& v : q.vertices())
            EXPECT_EQ(v.color, c.expected) << c.what;
    }
}

// The third clip differs from the first two only in its bottom edge, 41 against 40. The five fills
// therefore fall into batches of two, one and two.
TEST(Opengl3Batcher, ClipsMergeOnlyWhenEqualAndFillsOnlyWithFills) {
    batcher q;
    const rect<int> clip{1, 2, 30, 40};
    q.add(quad_of(nullptr, {}, clip), window);
    q.add(quad_of(nullptr, {}, clip), window);
    q.add(quad_of(nullptr, {}, rect<int>{1, 2, 30, 41}), window);
    q.add(quad_of(nullptr), window);
    q.add(quad_of(nullptr), window);
    ASSERT_EQ(q.batches().size(), 3u);
    EXPECT_EQ(q.batches()[0].vertex_count, 12u);
    EXPECT_EQ(q.batches()[1].clip, (rect<int>{1, 2, 30, 41}));
    EXPECT_EQ(q.batches()[2].clip, std::nullopt);
    EXPECT_EQ(q.batches()[2].vertex_count, 12u);
}

TEST(Opengl3Batcher, InvisibleAndUnknownDrawsQueueNothingAndKeepTheLastBatchOpen) {
    bitmap a(64, 32), empty_texture(0, 7);
    batcher q;
    q.add(quad_of(&a.data()), window);
    render_state invisible;
    invisible.alpha = 0;
    q.add(quad_of(&a.data(), invisible), window);
    // The casts give values the batcher is expected to skip as unknown modes, both below zero and
    // above.
    for (std::int32_t mode : {-1, 7, 100}) {
        render_state unknown;
        unknown.mode = static_cast<draw_mode>(mode);
        q.add(quad_of(&a.data(), unknown), window);
    }
    // A texture without width has no texels to show and would leave the texture coordinates
    // nothing to be divided by.
    draw_request no_pixels = quad_of(&empty_texture.data());
    no_pixels.texture_size = {0, 7};
    q.add(no_pixels, window);
    q.add(quad_of(&a.data()), window);
    // The first and last quads merge across everything skipped between them. Exactly 12 vertices
    // also shows that no skipped draw left vertices behind.
    ASSERT_EQ(q.batches().size(), 1u);
    EXPECT_EQ(q.batches()[0].vertex_count, 12u);
}

// Positions map to x * 2 / width - 1, so 0 gives -1 and 320 of 640 gives 0; y follows the same
// rule and still grows downwards. Texture coordinates are divided by the texture size, so 64 of 64
// gives 1.
TEST(Opengl3Batcher, VerticesSpanTheWindowAndTheTexture) {
    bitmap a(64, 32);
    batcher q;
    q.add(quad_of(&a.data()), window);
    q.add(quad_of(nullptr), window);
    const std::vector<gl_vertex>& v = q.vertices();
    ASSERT_EQ(v.size(), 12u);
    // Corner order 0, 1, 2, 0, 2, 3: the first triangle reaches the window's middle.
    std::vector<float> textured;
    for (std::size_t i = 0; i < 6; ++i)
        textured.insert(textured.end(), {v[i].x, v[i].y, v[i].s, v[i].t});
    EXPECT_EQ(textured, (std::vector<float>{-1, -1, 0, 0, 0, -1, 1, 0, 0,  0, 1, 1,  //
                                            -1, -1, 0, 0, 0, 0,  1, 1, -1, 0, 0, 1}));
    // The fill's corners carry texture coordinates too, but its vertices are expected to hold
    // zeros.
    for (std::size_t i = 6; i < v.size(); ++i) {
        EXPECT_EQ(v[i].s, 0.0f);
        EXPECT_EQ(v[i].t, 0.0f);
    }
    // Half a pixel lands between the two.
    batcher fine;
    // 32768 is half a unit in 16.16. In a window of 2 by 2 it maps to 0.5 * 2 / 2 - 1 = -0.5.
    const std::array<fixed_vertex, 1> half{fixed_vertex{32768, 32768, 32768, 32768}};
    const std::uint16_t first = 0;
    draw_request d = quad_of(&a.data());
    d.vertices = half.data();
    d.index_count = 1;
    d.indices = &first;
    fine.add(d, {2, 2});
    EXPECT_EQ(fine.vertices(),
              (std::vector<gl_vertex>{{-0.5f, -0.5f, 0.5f / 64, 0.5f / 32, {255, 255, 255, 255}}}));
}

TEST(Opengl3Batcher, ABatchKeepsItsPixelDataUntilCleared) {
    batcher q;
    bitmap a(64, 32);
    // Holds its own reference, so the pixel data can still be counted after the bitmap has moved
    // on to other data.
    boost::intrusive_ptr<bitmap_data> watched(&a.data());
    const long before = watched->use_count();
    q.add(quad_of(&a.data()), window);
    q.add(quad_of(&a.data()), window);
    // Two draws merged into one batch add a single reference, not one each.
    EXPECT_EQ(watched->use_count(), before + 1);
    *a.pixel({0, 0}) = 0x00123456;  // the bitmap detaches; the queued draw keeps its pixels
    EXPECT_NE(&a.data(), watched.get());
    EXPECT_EQ(q.batches()[0].data, watched);
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_TRUE(q.vertices().empty());
    // The bitmap has detached and the batch is gone, so the test's own reference is the last.
    EXPECT_EQ(watched->use_count(), 1);
}

}  // namespace
}  // namespace tarvine::glimmora::opengl3_driver
