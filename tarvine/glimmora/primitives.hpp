#pragma once

// The geometric records and flags that cross the drawing interface. Coordinates are the
// target's unless said otherwise.

#include <array>
#include <cstdint>
#include <iosfwd>

namespace tarvine::glimmora {

struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const point&) const = default;
};

// A position or a vector in float coordinates.
struct float_point {
    float x = 0;
    float y = 0;
    bool operator==(const float_point&) const = default;
};

// An integer rectangle covers the pixels x0 <= x < x1, y0 <= y < y1. Rectangles handed to render
// targets are ordered (x0 <= x1, y0 <= y1) by their producers.
template <typename T>
struct rect {
    T x0{}, y0{}, x1{}, y1{};
    bool operator==(const rect&) const = default;
};

// Text forms in log lines: a point "(640, 480)"; a rectangle (x0, y0, x1, y1) pairs each axis's
// ends, "(x0:x1, y0:y1)", so (8, 16, 40, 48) reads "(8:40, 16:48)".
std::ostream& operator<<(std::ostream& out, const point& p);
std::ostream& operator<<(std::ostream& out, const rect<int>& r);

// The float rectangle of the same values.
rect<float> to_float(const rect<int>& r);

// Each value truncated toward zero, saturated to the int range. A rectangle with a value that is
// not a number (a clip scaled by 0) becomes the empty rectangle (0, 0, 0, 0).
rect<int> truncate_to_int(const rect<float>& r);

// 16.16 fixed point (value * 65536): x, y on the target; u, v in the source bitmap, in source
// pixels, not normalised.
struct fixed_vertex {
    std::int32_t x = 0, y = 0, u = 0, v = 0;
    bool operator==(const fixed_vertex&) const = default;
};

struct float_vertex {
    float x = 0, y = 0, u = 0, v = 0;
    bool operator==(const float_vertex&) const = default;
};

// Drawn as the triangles (0, 1, 2) and (0, 2, 3). Quads made from rectangles list the
// destination's top-left, top-right, bottom-right and bottom-left corners in this order.
using fixed_quad = std::array<fixed_vertex, 4>;

// The bits of render_target::clear; other bits are ignored.
enum clear_flags : unsigned {
    clear_color = 1,
    clear_stencil = 2,  // only targets with a stencil buffer have one to clear
    clear_light = 4,
};

}  // namespace tarvine::glimmora
