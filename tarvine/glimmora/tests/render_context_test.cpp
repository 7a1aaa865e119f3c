/*
 * Checks how render_context maps between local and device coordinates, narrows its clips and
 * passes drawing on to its target. Most tests change a context on a context_target, then compare
 * its public fields or the calls that the target recorded. One test draws into real bitmaps
 * instead, to hold the orientation flags to the mapping of positions. Local coordinates are
 * multiplied by factor, exchanged if swap_xy is set, and then moved by origin. The local and
 * device clips describe one area in the two coordinate systems, so transforms change the first and
 * leave the second.
 */
#include "tarvine/glimmora/render_context.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/null_render_target.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/glimmora/tests/recording_target.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::glimmora {
namespace {

using rational = render_context::rational;

// A 640 x 480 target that also records clipped quads, meshes and reflections.
class context_target : public testing::recording_target {
public:
    struct clipped_quad_call {
        fixed_quad vertices;
        const bitmap* source;
        render_state state;
        // In device pixels: the context maps its local clip before the call.
        rect<int> clip;
    };
    // Holds its own copies of the vertices and indices, because the call brings only pointers and
    // counts. The bitmap is kept by address.
    struct mesh_call {
        std::vector<fixed_vertex> vertices;
        std::vector<std::uint16_t> indices;
        const bitmap* source;
        render_state state;
        rect<int> clip;
    };
    struct reflection_call {
        rect<int> area;
        int line;
        bool operator==(const reflection_call&) const = default;
    };

    // Records the quad and does not pass it on, so the inherited quads list stays empty and
    // nothing_drawn() does not count it.
    void draw_quad_clipped(const fixed_quad& vertices, const bitmap* source,
                           const render_state& state, const rect<int>& clip) override {
        clipped_quads.push_back({vertices, source, state, clip});
    }
    void draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices, std::size_t index_count,
                   const std::uint16_t* indices, const bitmap* source, const render_state& state,
                   const rect<int>& clip) override {
        meshes.push_back({{vertices, vertices + vertex_count},
                          {indices, indices + index_count},
                          source,
                          state,
                          clip});
    }
    void render_reflection(const rect<int>& area, int line) override {
        reflections.push_back({area, line});
    }

    std::vector<clipped_quad_call> clipped_quads;
    std::vector<mesh_call> meshes;
    std::vector<reflection_call> reflections;
};

// Takes the state by value, so the context's own state stays as it is. Tests use it to expect a
// state that differs from the context's in the mode alone.
render_state with_mode(render_state s, draw_mode mode) {
    s.mode = mode;
    return s;
}

// A bitmap of the size with its hot spot at `hot_spot`.
bitmap bitmap_with_hot_spot(std::int32_t width, std::int32_t height, point hot_spot) {
    multi_array<unsigned int, 2> image(width, height);
    image.x0 = -hot_spot.x;
    image.y0 = -hot_spot.y;
    image.x1 = image.x0 + width;
    image.y1 = image.y0 + height;
    // Makes the top-left pixel element 0 under the moved bounds. For 10 x 20 with the hot spot (8,
    // 16), x0 is -8 and y0 is -16, so the offset is 8 + 160 = 168. Position (0, 0) is then the hot
    // spot.
    image.offset = -(image.x0 + image.y0 * width);
    return bitmap(image);
}

TEST(RenderContext, NewContexts) {
    // A context made without a target points at the shared null target, not at null. Its factor of
    // 0 and its empty clips leave no area to draw in.
    const render_context none;
    EXPECT_EQ(none.target, &null_render_target::instance());
    EXPECT_EQ(none.state, render_state());
    EXPECT_EQ(none.origin, (float_point{0, 0}));
    EXPECT_EQ(none.factor, (float_point{0, 0}));
    EXPECT_EQ(none.local_clip, (rect<float>{}));
    EXPECT_EQ(none.device_clip, (rect<float>{}));

    context_target target;
    const render_context c(target);
    EXPECT_EQ(c.target, &target);
    EXPECT_EQ(c.origin, (float_point{0, 0}));
    EXPECT_EQ(c.factor, (float_point{1, 1}));
    EXPECT_EQ(c.clip_rect(), (rect<int>{0, 0, 640, 480}));
    EXPECT_EQ(c.device_clip, (rect<float>{0, 0, 640, 480}));
    EXPECT_EQ(c.to_device(float_point{10, 20}), (float_point{10, 20}));
}

TEST(RenderContext, TransformChanges) {
    const struct {
        const char* name;
        std::function<void(render_context&)> change;
        // Belongs to the local axes: factor.x scales local x even where swap_xy sends it along
        // device y. After a quarter turn, (10, 0) thus lands at (0, 10) with factor.x still 1.
        float_point factor;
        // The target's 0, 0, 640, 480 seen from local coordinates. A move by (100, 50) makes it
        // start at (-100, -50), and a scale by 2 halves it.
        rect<float> local_clip;
        // With swapped axes the mirror flags cannot be read off the signs of factor: a quarter
        // turn has the factor (1, -1) but sets both flags, and the turn by three has (-1, 1) and
        // sets neither.
        bool mirror_x, mirror_y, swap_xy;
        float_point local, device;  // a local point and where it lands
    } cases[] = {
        {"translate",
         [](render_context& c) { c.translate(100, 50); },
         {1, 1},
         {-100, -50, 540, 430},
         false,
         false,
         false,
         {0, 0},
         {100, 50}},
        {"translate by rationals",
         [](render_context& c) { c.translate(rational(1, 2), rational(-3, 2)); },
         {1, 1},
         {-0.5f, 1.5f, 639.5f, 481.5f},
         false,
         false,
         false,
         {0, 0},
         {0.5f, -1.5f}},
        {"scale",
         [](render_context& c) { c.scale(2.0f); },
         {2, 2},
         {0, 0, 320, 240},
         false,
         false,
         false,
         {10, 10},
         {20, 20}},
        {"scale by two rationals",
         [](render_context& c) { c.scale(rational(1, 2), rational(4)); },
         {0.5f, 4},
         {0, 0, 1280, 120},
         false,
         false,
         false,
         {10, 10},
         {5, 40}},
        {"mirror x",
         [](render_context& c) { c.mirror_x(); },
         {-1, 1},
         {-640, 0, 0, 480},
         true,
         false,
         false,
         {10, 5},
         {-10, 5}},
        {"mirror y",
         [](render_context& c) { c.mirror_y(); },
         {1, -1},
         {0, -480, 640, 0},
         false,
         true,
         false,
         {10, 5},
         {10, -5}},
        {"quarter turn",
         [](render_context& c) { c.rotate(1); },
         {1, -1},
         {0, -640, 480, 0},
         true,
         true,
         true,
         {10, 0},
         {0, 10}},
        {"half turn",
         [](render_context& c) { c.rotate(2); },
         {-1, -1},
         {-640, -480, 0, 0},
         true,
         true,
         false,
         {10, 5},
         {-10, -5}},
        {"half turn, then quarter turn",
         [](render_context& c) { c.rotate(3); },
         {-1, 1},
         {-480, 0, 0, 640},
         false,
         false,
         true,
         {10, 5},
         {5, -10}},
        {"four quarter turns",
         [](render_context& c) {
             // Four turns must restore the flags and signs exactly, not just the positions.
             for (int i = 0; i < 4; ++i)
                 c.rotate(1);
         },
         {1, 1},
         {0, 0, 640, 480},
         false,
         false,
         false,
         {10, 5},
         {10, 5}},
        {"translated, then turned",
         [](render_context& c) {
             c.translate(100, 0);
             c.rotate(1);
             // Moves along the turned axes: local (10, 20) becomes (-20, 10) on the device, so the
             // origin goes from (100, 0) to (80, 10).
             c.translate(10, 20);
         },
         {1, -1},
         {-10, -560, 470, 80},
         true,
         true,
         true,
         {0, 0},
         {80, 10}},
    };
    // One target can serve all the cases, since they change the context and draw nothing.
    context_target target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        render_context context(target);
        c.change(context);
        EXPECT_EQ(context.factor, c.factor);
        EXPECT_EQ(context.local_clip, c.local_clip);
        EXPECT_EQ(context.state.mirror_x, c.mirror_x);
        EXPECT_EQ(context.state.mirror_y, c.mirror_y);
        EXPECT_EQ(context.state.swap_xy, c.swap_xy);
        // Transforms change how the target is addressed, not which part of it may be drawn on, so
        // the device clip stays whole.
        EXPECT_EQ(context.device_clip, (rect<float>{0, 0, 640, 480}));
        EXPECT_EQ(context.to_device(c.local), c.device);
        EXPECT_EQ(context.to_local(c.device), c.local);
        // The local clip covers the whole target, seen both ways.
        EXPECT_EQ(context.to_device(context.local_clip), context.device_clip);
        EXPECT_EQ(context.to_local(context.device_clip), context.local_clip);
    }
}

// The blit draws with the orientation the state's flags tell, which must be the one the
// positions turn by.
TEST(RenderContext, TurnedBitmapsLandWhereTheirPositionsTurn) {
    // The letters differ in their low byte, so each pixel can be followed to its place. The
    // underscore is what a pixel of the new target reads where the picture does not land.
    constexpr std::uint32_t a = 0x000000a0, b = 0x000000b0, c = 0x000000c0, d = 0x000000d0,
                            e = 0x000000e0, f = 0x000000f0, _ = 0xff000000;
    const bitmap picture = testing::bitmap_of(3, 2, {a, b, c, d, e, f});
    const struct {
        const char* name;
        std::function<void(render_context&)> turn;  // leaves the picture on the target
        std::vector<std::uint32_t> expected;        // 3 x 3, row after row
    } cases[] = {
        {"quarter turn",
         [](render_context& c) {
             // Turned, the picture is 2 wide and lies left of its origin, so the origin is moved
             // right by 2 first. Pixel a then covers x from 1 to 2, and d covers x from 0 to 1.
             c.translate(2, 0);
             c.rotate(1);
         },
         {d, a, _,  //
          e, b, _,  //
          f, c, _}},
        {"half turn",
         [](render_context& c) {
             // A half turn puts the picture left of and above its origin, which therefore goes to
             // the far corner (3, 2). Pixel a lands at (2, 1).
             c.translate(3, 2);
             c.rotate(2);
         },
         {f, e, d,  //
          c, b, a,  //
          _, _, _}},
        {"two quarter turns",
         [](render_context& c) {
             // Must match the single half turn above: the flags of two quarter turns have to
             // combine just as the positions do.
             c.translate(3, 2);
             c.rotate(1);
             c.rotate(1);
         },
         {f, e, d,  //
          c, b, a,  //
          _, _, _}},
        {"three quarter turns",
         [](render_context& c) {
             // Local x now runs upwards, so the origin starts 3 down: a lands in the bottom row
             // and c in the top one.
             c.translate(0, 3);
             c.rotate(3);
         },
         {c, f, _,  //
          b, e, _,  //
          a, d, _}},
        // The mirror of a turned picture is its mirror along the other axis, turned.
        {"mirrored left to right, then a quarter turn",
         [](render_context& c) {
             // No move is needed here. The mirror and the turn together exchange x and y, so the
             // picture stays right of and below the origin, with a at (0, 0) and b under it.
             c.mirror_x();
             c.rotate(1);
         },
         {a, d, _,  //
          b, e, _,  //
          c, f, _}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each case, so no pixels are left from the one before.
        bitmap target(3, 3);
        render_context context(target);
        c.turn(context);
        context.draw(picture, draw_mode::over);
        EXPECT_EQ(testing::pixels_of(target), c.expected);
    }
}

TEST(RenderContext, RectanglesMapOrdered) {
    context_target target;
    render_context c(target);
    // With the origin at 100 and x mirrored, local 0 to 10 lands on 100 down to 90. The mapped
    // rectangle must still have its smaller edge first.
    c.origin = {100, 0};
    c.mirror_x();
    EXPECT_EQ(c.to_device(rect<float>{0, 0, 10, 10}), (rect<float>{90, 0, 100, 10}));
    EXPECT_TRUE(c.state.mirror_x);

    render_context turned(target);
    turned.rotate(1);
    turned.translate(5, 5);
    const rect<float> local{1, 2, 30, 40};
    const rect<float> device = turned.to_device(local);
    // The origin is (-5, 5). Device x is -5 minus local y, so 2 and 40 give -7 and -45; device y
    // is 5 plus local x, so 1 and 30 give 6 and 35. The x edges change places to stay ordered.
    EXPECT_EQ(device, (rect<float>{-45, 6, -7, 35}));
    EXPECT_EQ(turned.to_local(device), local);
}

TEST(RenderContext, FixedPointsDropTheirFractionBeforeMapping) {
    context_target target;
    render_context c(target);
    const fixed_vertex v{98304, 180224, 7, -9};  // (1.5, 2.75)
    // Position (1.5, 2.75) falls to (1, 2), while the last two values pass through unchanged.
    EXPECT_EQ(c.to_device(v), (fixed_vertex{65536, 131072, 7, -9}));
    // Negative positions round down to the whole unit below.
    EXPECT_EQ(c.to_device(fixed_vertex{-32768, -65536, 0, 0}),
              (fixed_vertex{-65536, -65536, 0, 0}));
    c.scale(0.5f);
    // The move is scaled too and puts the origin at x 1.5. Position (1, 2) then lands at (1.5 +
    // 0.5, 1), which is (131072, 65536); with its fraction kept, x would have been 2.25.
    c.translate(3, 0);
    EXPECT_EQ(c.to_device(v), (fixed_vertex{131072, 65536, 7, -9}));
}

TEST(RenderContext, ClipCutsBothClips) {
    context_target target;
    render_context c(target);
    c.translate(100, 50);
    c.scale(2.0f);
    // The local clip was -50, -25, 270, 215 before this call. The bottom edge 1000 lies beyond 215
    // and so changes nothing: clipping narrows but does not widen.
    c.clip(-10, 5, 100, 1000);
    EXPECT_EQ(c.local_clip, (rect<float>{-10, 5, 100, 215}));
    EXPECT_EQ(c.device_clip, (rect<float>{80, 60, 300, 480}));
    EXPECT_EQ(c.clip_rect(), (rect<int>{-10, 5, 100, 215}));
    // The top edge 0 and the right edge 100.5 lie outside the present clip, so 5 and 100 stay. The
    // left edge 0.5 maps to device x 101, the bottom edge 7 to device y 64.
    c.clip(rect<rational>{rational(1, 2), rational(0), rational(201, 2), rational(7)});
    EXPECT_EQ(c.local_clip, (rect<float>{0.5f, 5, 100, 7}));
    EXPECT_EQ(c.device_clip, (rect<float>{101, 60, 300, 64}));
    // The left edge is 0.5 here; the whole-number accessor drops the fraction.
    EXPECT_EQ(c.clip_x0(), 0);
    EXPECT_EQ(c.clip_y0(), 5);
    EXPECT_EQ(c.clip_x1(), 100);
    EXPECT_EQ(c.clip_y1(), 7);
}

// A scale by 0 makes the local clip values infinite or not a number: the clip is then empty and
// nothing is drawn.
TEST(RenderContext, AClipReachedThroughAScaleOfZeroIsEmpty) {
    const struct {
        const char* name;
        point moved;
    } cases[] = {
        {"0 / 0 is not a number", {0, 0}},
        {"x / 0 is infinite", {-5, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context_target target;
        render_context context(target);
        context.translate(c.moved);
        // Divides the local clip by 0. Unmoved, its left and top edges are 0 / 0. Moved by (-5,
        // 3), it was 5, -3, 645, 477, so both x edges become the same infinity and no width is
        // left.
        context.scale(0.0f);
        const rect<int> clip = context.clip_rect();
        // One axis without extent is enough for an empty clip, and which one it is differs between
        // the cases.
        EXPECT_TRUE(clip.x0 >= clip.x1 || clip.y0 >= clip.y1);
        const bitmap b(4, 4);
        context.fill(0x00ffffff, draw_mode::over);
        context.draw(b, draw_mode::over);
        EXPECT_TRUE(target.nothing_drawn());
        // Quads take another path than fills and bitmaps: the call still reaches the target, and
        // the empty clip it carries is what keeps pixels from being drawn.
        context.draw_quad(fixed_quad{}, &b, draw_mode::over);
        ASSERT_EQ(target.clipped_quads.size(), 1u);
        EXPECT_EQ(target.clipped_quads[0].clip, (rect<int>{}));
    }

    // Infinite values saturate.
    context_target target;
    render_context wide(target);
    // Converting a float outside int's range is undefined in C++, so the edges must be limited
    // first. 1e30 ends at INT32_MAX just as infinity does.
    wide.local_clip = {-INFINITY, 0, INFINITY, 1e30f};
    EXPECT_EQ(wide.clip_rect(), (rect<int>{INT32_MIN, 0, INT32_MAX, INT32_MAX}));
}

TEST(RenderContext, MapRect) {
    const struct {
        const char* name;
        rect<float> destination, source;
        // factor is the destination size over the source size, and origin is the destination
        // corner less the scaled source corner. In the last case 200 / 100 gives 2 and 100 - 2 *
        // 10 gives 80 for x; y gets 1 and 90.
        float_point origin, factor;
        rect<float> local_clip, device_clip;
    } cases[] = {
        {"equal: clipped only",
         {10, 20, 30, 40},
         {10, 20, 30, 40},
         {0, 0},
         {1, 1},
         {10, 20, 30, 40},
         {10, 20, 30, 40}},
        {"same size: moved",
         {10, 20, 30, 40},
         {0, 0, 20, 20},
         {10, 20},
         {1, 1},
         {0, 0, 20, 20},
         {10, 20, 30, 40}},
        {"twice the size",
         {0, 0, 200, 100},
         {0, 0, 100, 50},
         {0, 0},
         {2, 2},
         {0, 0, 100, 50},
         {0, 0, 200, 100}},
        {"scaled and moved",
         {100, 100, 300, 150},
         {10, 10, 110, 60},
         {80, 90},
         {2, 1},
         {10, 10, 110, 60},
         {100, 100, 300, 150}},
    };
    context_target target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        render_context context(target);
        context.map_rect(c.destination, c.source);
        EXPECT_EQ(context.origin, c.origin);
        EXPECT_EQ(context.factor, c.factor);
        // Both rectangles lie within the target in each case, so the clips come out as exactly the
        // source and the destination.
        EXPECT_EQ(context.local_clip, c.local_clip);
        EXPECT_EQ(context.device_clip, c.device_clip);

        render_context by_int(target);
        // The cases use whole coordinates, so truncating loses nothing and the integer overload
        // must give the same mapping.
        by_int.map_rect(truncate_to_int(c.destination), truncate_to_int(c.source));
        EXPECT_EQ(by_int.origin, c.origin);
        EXPECT_EQ(by_int.factor, c.factor);
    }
}

TEST(RenderContext, ColoursAndAlpha) {
    const struct {
        // Only the low 8 bits of a count: -128 acts as 128, 320 as 64 and -1 as 255. The result is
        // rounded down, so 1 with 128, about a half, gives 0.
        int alpha, a, expected;
    } alphas[] = {
        {255, 128, 128},  {1, 128, 0},         {255, 255, 255}, {200, 0, 0},
        {255, -128, 128}, {255, 256 + 64, 64}, {100, -1, 100},
    };
    context_target target;
    for (const auto& a : alphas) {
        render_context c(target);
        c.state.alpha = static_cast<std::uint8_t>(a.alpha);
        c.multiply_alpha(a.a);
        EXPECT_EQ(c.state.alpha, a.expected) << a.alpha << " times " << a.a;
    }

    // The given transform applies first: red kept, then greyed.
    render_context c(target);
    const color_transform grey = make_color_transform(0, 0x00ffffff, 0);
    const color_transform red = make_color_transform(0x00ff0000, 0, 0);
    // Fills slot 1 alone. Slot 0 keeps the default transform, so the two checks below show that
    // the one-argument call changes both slots, each from its own former value.
    c.state.set_color_transform(1, grey);
    c.transform_colors(red);
    EXPECT_EQ(c.state.color_transform(0), compose_color_transforms(red, color_transform()));
    EXPECT_EQ(c.state.color_transform(1), compose_color_transforms(red, grey));
    // The second argument goes to slot 1, where red was already composed, so the expected value
    // contains red twice.
    c.transform_colors(grey, red);
    EXPECT_EQ(c.state.color_transform(1),
              compose_color_transforms(red, compose_color_transforms(red, grey)));
    c.use_lit_transform();
    EXPECT_EQ(c.state.color_transform(0), c.state.color_transform(1));
}

TEST(RenderContext, FillAndDraw) {
    context_target target;
    render_context c(target);
    c.state.alpha = 77;
    // The mode given here goes into the state sent to the target; the context's own mode must stay
    // as it was.
    c.fill(0x12345678, draw_mode::light_add);
    ASSERT_EQ(target.fills.size(), 1u);
    EXPECT_EQ(target.fills[0].color, 0x12345678u);
    EXPECT_EQ(target.fills[0].area, (rect<float>{0, 0, 640, 480}));
    EXPECT_EQ(target.fills[0].state, with_mode(c.state, draw_mode::light_add));
    EXPECT_EQ(c.state.mode, draw_mode::over);

    render_context thin = c;
    // Left and right edge are both 5, so the clip has no width and the fill must not reach the
    // target.
    thin.clip(5, 0, 5, 480);
    thin.fill(0, draw_mode::over);
    EXPECT_EQ(target.fills.size(), 1u);

    const bitmap b(32, 32);
    render_context clipped = c;
    // Cuts the 32 x 32 bitmap to its lower right quarter. Source and destination must lose the
    // same part, or the picture would shift.
    clipped.clip(16, 16, 640, 480);
    clipped.draw(b, draw_mode::add);
    ASSERT_EQ(target.draws.size(), 1u);
    EXPECT_EQ(target.draws[0].source, &b);
    EXPECT_EQ(target.draws[0].source_rect, (rect<float>{16, 16, 32, 32}));
    EXPECT_EQ(target.draws[0].destination, (rect<float>{16, 16, 32, 32}));
    EXPECT_EQ(target.draws[0].state, with_mode(c.state, draw_mode::add));

    // Out of the clip: nothing.
    render_context away = c;
    away.translate(-40, 0);
    // After the move the local clip starts at x 40, so ending it at 40 leaves no width.
    away.clip(0, 0, 40, 480);
    away.draw(b, draw_mode::over);
    EXPECT_EQ(target.draws.size(), 1u);

    // With the hot spot at (100, 100) the bitmap starts at (92, 84). Drawn at the context's origin
    // it starts at (-8, -16), and the target's edge leaves 2 x 4 pixels, whose source is counted
    // from the bitmap's top-left pixel. Doubled, the corner (92, 84) becomes (184, 168).
    const bitmap spotted = bitmap_with_hot_spot(10, 20, {8, 16});
    c.draw_at(spotted, {100, 100}, draw_mode::over);
    c.draw_at_hot_spot(spotted, draw_mode::over);
    render_context doubled = c;
    doubled.scale(2.0f);
    doubled.draw_at(spotted, {100, 100}, draw_mode::over);
    ASSERT_EQ(target.draws.size(), 4u);
    EXPECT_EQ(target.draws[1].destination, (rect<float>{92, 84, 102, 104}));
    EXPECT_EQ(target.draws[2].destination, (rect<float>{0, 0, 2, 4}));
    EXPECT_EQ(target.draws[2].source_rect, (rect<float>{8, 16, 10, 20}));
    EXPECT_EQ(target.draws[3].destination, (rect<float>{184, 168, 204, 208}));
    // draw_at has to place the bitmap without moving the caller's context.
    EXPECT_EQ(c.origin, (float_point{0, 0}));

    c.clear_light_map();
    EXPECT_EQ(target.clears, (std::vector<unsigned>{clear_light}));
}

TEST(RenderContext, QuadsClipWithTheMappedLocalClip) {
    context_target target;
    render_context c(target);
    c.translate(10, 20);
    c.clip(rect<float>{0, 0, 100.5f, 50});
    // A stale device clip is not what quads use.
    c.device_clip = {0, 0, 1, 1};
    const bitmap b(2, 2);
    c.draw_quad(
        std::array<float_vertex, 4>{{{0, 0, 0, 0}, {1.5f, 0, 2, 0}, {1.5f, 1, 2, 2}, {0, 1, 0, 2}}},
        &b, draw_mode::subtract);
    c.draw_quad(
        fixed_quad{{{0, 0, 1, 2}, {98304, 0, 3, 4}, {98304, 65536, 5, 6}, {0, 65536, 7, 8}}},
        nullptr, draw_mode::over);
    ASSERT_EQ(target.clipped_quads.size(), 2u);
    const auto& floats = target.clipped_quads[0];
    // Float corners keep their fraction, unlike the 16.16 ones below: 10 + 1.5 is 11.5, times
    // 65536 is 753664. Texture coordinates are converted but not moved, so 2 becomes 131072.
    EXPECT_EQ(floats.vertices, (fixed_quad{{{655360, 1310720, 0, 0},
                                            {753664, 1310720, 131072, 0},
                                            {753664, 1376256, 131072, 131072},
                                            {655360, 1376256, 0, 131072}}}));
    EXPECT_EQ(floats.source, &b);
    EXPECT_EQ(floats.state, with_mode(c.state, draw_mode::subtract));
    // The right edge is 10 + 100.5 = 110.5 and loses its fraction in the whole-pixel clip.
    EXPECT_EQ(floats.clip, (rect<int>{10, 20, 110, 70}));
    // 16.16 corners lose their fraction.
    EXPECT_EQ(target.clipped_quads[1].vertices, (fixed_quad{{{655360, 1310720, 1, 2},
                                                             {720896, 1310720, 3, 4},
                                                             {720896, 1376256, 5, 6},
                                                             {655360, 1376256, 7, 8}}}));
    EXPECT_EQ(target.clipped_quads[1].source, nullptr);
}

TEST(RenderContext, Meshes) {
    context_target target;
    render_context c(target);
    c.translate(1, 2);
    const fixed_vertex fixed[5] = {
        {0, 0, 1, 1}, {65536, 0, 2, 2}, {65536, 98304, 3, 3}, {0, 65536, 4, 4}, {-1, 0, 5, 5}};
    const std::uint16_t indices[] = {0, 1, 2};

    // An index array with a count of 0 is an empty mesh, so nothing is sent. A null array with the
    // same count means something else, as the next call shows.
    c.draw_mesh(5, fixed, 0, indices, nullptr, draw_mode::over);
    EXPECT_TRUE(target.meshes.empty());

    // Without an index array the vertices are used in order, so the target receives the generated
    // indices 0 to 4.
    c.draw_mesh(5, fixed, 0, nullptr, nullptr, draw_mode::add);
    c.draw_mesh(3, fixed, 3, indices, nullptr, draw_mode::over);
    // Only positions lose their fraction: x 0.25 falls to 0 and y 1.75 to 1, which the move takes
    // to 1 and 3. The texture coordinate 0.5 arrives as 32768.
    const float_vertex floats[3] = {{0.25f, 0, 0.5f, 1}, {2, 0, 1, 1}, {2, 1.75f, 1, 2}};
    const bitmap b(2, 2);
    c.draw_mesh(3, floats, 0, nullptr, &b, draw_mode::over);
    ASSERT_EQ(target.meshes.size(), 3u);

    EXPECT_EQ(target.meshes[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));
    // The last vertex has x -1, a tiny step below 0. It rounds down to a whole unit of -1, and the
    // move by 1 brings it to 0.
    EXPECT_EQ(target.meshes[0].vertices, (std::vector<fixed_vertex>{{65536, 131072, 1, 1},
                                                                    {131072, 131072, 2, 2},
                                                                    {131072, 196608, 3, 3},
                                                                    {65536, 196608, 4, 4},
                                                                    {0, 131072, 5, 5}}));
    EXPECT_EQ(target.meshes[0].state, with_mode(c.state, draw_mode::add));
    EXPECT_EQ(target.meshes[0].clip, (rect<int>{0, 0, 640, 480}));
    EXPECT_EQ(target.meshes[1].indices, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(target.meshes[1].vertices.size(), 3u);
    // Float positions are rounded to 16.16 and then lose their fraction too.
    EXPECT_EQ(target.meshes[2].vertices,
              (std::vector<fixed_vertex>{{65536, 131072, 32768, 65536},
                                         {196608, 131072, 65536, 65536},
                                         {196608, 196608, 65536, 131072}}));
    EXPECT_EQ(target.meshes[2].indices, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(target.meshes[2].source, &b);
}

TEST(RenderContext, Reflection) {
    const struct {
        const char* name;
        std::function<void(render_context&)> change;
        int y;
        std::vector<context_target::reflection_call> expected;
    } cases[] = {
        {"as tall as above", [](render_context&) {}, 100, {{{0, 100, 640, 200}, 100}}},
        {"cut by the clip", [](render_context&) {}, 300, {{{0, 300, 640, 480}, 300}}},
        {"clipped above",
         [](render_context& c) { c.clip(10, 50, 600, 480); },
         100,
         {{{10, 100, 600, 150}, 100}}},
        {"scaled", [](render_context& c) { c.scale(2.0f); }, 50, {{{0, 100, 640, 200}, 100}}},
        {"turned: local y runs along x, by sx",
         [](render_context& c) {
             c.rotate(1);
             c.scale(float_point{3, 1});
         },
         10,
         {{{0, 30, 640, 60}, 30}}},
        {"line at the top", [](render_context&) {}, 0, {}},
        {"line below the clip", [](render_context&) {}, 480, {}},
        {"rounded halves away from zero",
         [](render_context& c) { c.scale(0.5f); },
         101,
         {{{0, 51, 640, 102}, 51}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each case, so its list holds the calls of this case alone.
        context_target target;
        render_context context(target);
        c.change(context);
        context.render_reflection(c.y);
        EXPECT_EQ(target.reflections, c.expected);
    }
}

}  // namespace
}  // namespace tarvine::glimmora
