/*
 * Checks what the render target base class does with calls before they reach a backend, and the
 * values of the state that travels with them. A recording target keeps the calls it receives, so
 * the tests call the public integer, colour and clipped forms and then compare the recorded float
 * rectangles, quads and states. Calls with no real implementation are judged through the captured
 * log instead, as is the null target. The capture has to exist before the calls whose lines it
 * should hold.
 */
#include "tarvine/glimmora/render_target.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/exception/get_error_info.hpp>

#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/null_render_target.hpp"
#include "tarvine/glimmora/tests/recording_target.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::glimmora {
namespace {

using testing::recording_target;

// Stands for a bitmap and is never read: the targets here only pass source pointers on.
const bitmap& some_bitmap() {
    // Static storage gives the same address on every call, which the later comparisons with
    // &some_bitmap() depend on. The strictest standard alignment keeps the cast from forming a
    // misaligned reference.
    alignas(std::max_align_t) static const unsigned char storage[1] = {};
    return *reinterpret_cast<const bitmap*>(storage);
}

// Level and text of every captured line.
std::vector<std::pair<int, std::string>> levels_and_texts(const log_capture& capture) {
    std::vector<std::pair<int, std::string>> result;
    for (const auto& line : capture.lines())
        result.emplace_back(line.level, line.text);
    return result;
}

// Coordinates are 16.16 fixed point, so 65536 is 1.0. The corners run around the square, which
// lets the indices 0, 1, 2 and 0, 2, 3 further down split it into two triangles.
const fixed_quad unit_quad{
    {{0, 0, 0, 0}, {65536, 0, 65536, 0}, {65536, 65536, 65536, 65536}, {0, 65536, 0, 65536}}};

TEST(RenderState, DefaultsAndTransformSetters) {
    render_state state;
    EXPECT_EQ(state.alpha, 255);
    EXPECT_EQ(state.mode, draw_mode::over);
    EXPECT_EQ(state.color_transform(0), color_transform());
    EXPECT_EQ(state.color_transform(1), color_transform());
    EXPECT_FALSE(state.mirror_x || state.mirror_y || state.swap_xy);

    const color_transform grey = make_color_transform(0, 0x00ffffff, 0);
    const color_transform paint = make_color_transform(0, 0, 0x00ff0000);
    // Without an index the setter writes both slots; with one, as below, it replaces that slot and
    // must leave the other alone.
    state.set_color_transform(grey);
    EXPECT_EQ(state.transforms, (std::array<color_transform, 2>{grey, grey}));
    state.set_color_transform(1, paint);
    EXPECT_EQ(state.color_transform(0), grey);
    EXPECT_EQ(state.color_transform(1), paint);
}

TEST(DrawMode, ValuesAreFixed) {
    const draw_mode modes[] = {draw_mode::over,          draw_mode::add,
                               draw_mode::subtract,      draw_mode::light_add,
                               draw_mode::light_maximum, draw_mode::light_subtract,
                               draw_mode::light_over};
    // The numbers are part of the contract, since other code converts plain integers to modes: the
    // OpenGL 3 tests cast 0 to 6. Reordering the enumerators would silently change what those
    // integers mean.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(static_cast<int>(modes[i]), i);
    // The flags are combined with a bitwise or. With colour at 1 and light at 4, a total of 7
    // means the stencil flag has to supply bit 2.
    EXPECT_EQ(clear_color | clear_stencil | clear_light, 7u);
    EXPECT_EQ(clear_color, 1u);
    EXPECT_EQ(clear_light, 4u);
}

TEST(RenderTarget, IntegerFormsArriveAsFloats) {
    recording_target target;
    render_state state;
    // Alpha and mode differ from their defaults, so a state lost on the way and replaced by a
    // fresh one would fail the comparison.
    state.alpha = 9;
    state.mode = draw_mode::light_over;

    target.draw(some_bitmap(), rect<int>{-1, 2, 300, 4}, rect<int>{5, 6, 7, 8}, state);
    ASSERT_EQ(target.draws.size(), 1u);
    EXPECT_EQ(target.draws[0].source, &some_bitmap());
    EXPECT_EQ(target.draws[0].destination, (rect<float>{-1.0f, 2.0f, 300.0f, 4.0f}));
    EXPECT_EQ(target.draws[0].source_rect, (rect<float>{5.0f, 6.0f, 7.0f, 8.0f}));
    EXPECT_EQ(target.draws[0].state, state);

    // The four calls cover an area given or absent, each with and without a state. A missing area
    // must arrive as an empty optional, not as a rectangle of zeros, and a missing state as the
    // default one.
    target.fill(0x12345678, std::optional<rect<int>>(rect<int>{2, 3, 5, 7}), state);
    target.fill(0x80ff0000, rect<int>{2, 3, 5, 7});
    target.fill(0xff000000, std::optional<rect<int>>(), state);
    target.fill(0x00ffffff);
    const struct {
        std::uint32_t color;
        std::optional<rect<float>> area;
        render_state state;
    } expected[] = {
        {0x12345678, rect<float>{2.0f, 3.0f, 5.0f, 7.0f}, state},
        {0x80ff0000, rect<float>{2.0f, 3.0f, 5.0f, 7.0f}, render_state()},
        {0xff000000, std::nullopt, state},
        {0x00ffffff, std::nullopt, render_state()},
    };
    // A fatal check, because the loop below indexes fills by the expected count.
    ASSERT_EQ(target.fills.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(target.fills[i].color, expected[i].color);
        EXPECT_EQ(target.fills[i].area, expected[i].area);
        EXPECT_EQ(target.fills[i].state, expected[i].state);
    }
}

TEST(RenderTarget, FillQuadTintsByTheColour) {
    const color_transform grey = make_color_transform(0, 0x00ffffff, 0);
    render_state grey_state;
    // Only slot 1 greys, so the third case can tell the slots apart: slot 0 shows the tint alone,
    // slot 1 the tint followed by grey.
    grey_state.set_color_transform(1, grey);
    grey_state.alpha = 200;
    const struct {
        const char* name;
        std::uint32_t color;
        render_state state;
        // The colour's top byte counts transparency, so opacity is 255 minus it: 0x80 gives 127
        // and 0xff gives 0. It scales the state's own alpha, rounding down: 200 * 127 / 255 is 99.
        std::uint8_t alpha;
        // What each of the resulting transforms makes of white and of red.
        std::uint32_t white[2], red[2];
    } cases[] = {
        {"half transparent white",
         0x80ffffff,
         render_state(),
         127,
         {0x00ffffff, 0x00ffffff},
         {0x00ff0000, 0x00ff0000}},
        {"invisible", 0xff000000, render_state(), 0, {0, 0}, {0, 0}},
        // The colour keeps red only, then the state's transform 1 greys: red first, grey second.
        {"red under a grey transform",
         0x80ff0000,
         grey_state,
         200 * 127 / 255,
         {0x00ff0000, 0x004c4c4c},
         {0x00ff0000, 0x004c4c4c}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recording_target target;
        target.fill_quad(unit_quad, c.color, &some_bitmap(), c.state);
        ASSERT_EQ(target.quads.size(), 1u);
        const auto& call = target.quads[0];
        EXPECT_EQ(call.vertices, unit_quad);
        EXPECT_EQ(call.source, &some_bitmap());
        EXPECT_EQ(call.state.alpha, c.alpha);
        // The two probes pin the order in slot 1. Tinting first turns white into red and then into
        // 0x4c4c4c; greying first would leave white as white and end at 0xff0000.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(call.state.color_transform(i).apply(0x00ffffff), c.white[i]) << i;
            EXPECT_EQ(call.state.color_transform(i).apply(0x00ff0000), c.red[i]) << i;
        }
        // Puts back the two fields a tint may change, so that one comparison proves the mode,
        // mirrors and swap came through untouched.
        render_state rest = call.state;
        rest.alpha = c.state.alpha;
        rest.transforms = c.state.transforms;
        EXPECT_EQ(rest, c.state);
    }
}

TEST(RenderTarget, UnimplementedClippingAndMeshesWarn) {
    log_capture capture;
    recording_target target;
    render_state state;
    state.mirror_y = true;
    const rect<int> clip{1, 1, 2, 2};

    // The clip is dropped, not applied: the whole quad is still drawn once, with its state, and a
    // warning is logged.
    target.draw_quad_clipped(unit_quad, &some_bitmap(), state, clip);
    ASSERT_EQ(target.quads.size(), 1u);
    EXPECT_EQ(target.quads[0].vertices, unit_quad);
    EXPECT_EQ(target.quads[0].source, &some_bitmap());
    EXPECT_EQ(target.quads[0].state, state);

    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    target.draw_mesh(4, unit_quad.data(), 6, indices, nullptr, state, clip);
    target.render_reflection(clip, 1);
    // Still the one quad from the clipped call, so neither the mesh nor the reflection drew
    // anything through fill_quad.
    EXPECT_EQ(target.quads.size(), 1u);

    // The exact list also shows that render_reflection logs nothing, unlike the mesh call before
    // it.
    EXPECT_EQ(levels_and_texts(capture),
              (std::vector<std::pair<int, std::string>>{{3, "Clipping not implemented"},
                                                        {3, "Mesh rendering not implemented"}}));
}

TEST(NullRenderTarget, OneInstanceOfSizeZeroThatOnlyWarns) {
    log_capture capture;
    null_render_target& target = null_render_target::instance();
    // Compares addresses, since callers must all share a single object.
    EXPECT_EQ(&target, &null_render_target::instance());
    EXPECT_EQ(target.size(), (point{0, 0}));
    const render_state state;
    target.clear(clear_color | clear_light);
    target.draw(some_bitmap(), rect<int>{0, 0, 4, 4}, rect<int>{0, 0, 4, 4}, state);
    target.fill(0xff0000ff, rect<int>{0, 0, 4, 4});
    target.fill_quad(unit_quad, 0x00ffffff, nullptr, state);
    target.render_reflection({0, 0, 4, 4}, 2);
    target.present();
    // Has to come before the next two calls, which do log. Up to here even a fill_quad with a null
    // source stays silent.
    EXPECT_TRUE(capture.texts().empty());
    target.draw_quad_clipped(unit_quad, nullptr, state, {0, 0, 1, 1});
    // The warning does not depend on there being something to draw: no vertices, no indices and
    // null pointers still produce it.
    target.draw_mesh(0, nullptr, 0, nullptr, nullptr, state, {0, 0, 1, 1});
    EXPECT_EQ(levels_and_texts(capture),
              (std::vector<std::pair<int, std::string>>{{3, "Clipping not implemented"},
                                                        {3, "Mesh rendering not implemented"}}));
}

TEST(GlimmoraException, FixedTextAndTheThrowLocation) {
    try {
        // The macro attaches the throw location that is looked up below; a plain throw would leave
        // throw_file unset. Catching by the base type also proves that callers handling
        // tarvine::error see this exception.
        BOOST_THROW_EXCEPTION(exception());
    } catch (const tarvine::error& e) {
        EXPECT_STREQ(e.what(), "glimmora::exception");
        EXPECT_NE(boost::get_error_info<boost::throw_file>(e), nullptr);
        // No description was attached, so what() has to be the fixed text rather than one built
        // from error details.
        EXPECT_EQ(boost::get_error_info<error_description>(e), nullptr);
        // Leaves on the passing path, which would otherwise run on into the FAIL.
        return;
    }
    FAIL() << "not raised as a tarvine::error";
}

}  // namespace
}  // namespace tarvine::glimmora
