/*
 * Writes points and rectangles as log text and converts rectangles between int and float, with the
 * float-to-int direction held inside the int range.
 */
#include "tarvine/glimmora/primitives.hpp"

#include <cmath>
#include <limits>
#include <ostream>

namespace tarvine::glimmora {

namespace {

// Past 2^31 (the first float above INT32_MAX) a float cast to int is undefined.
int truncate_saturated(float value) {
    constexpr float limit = 2147483648.0f;
    if (value >= limit)
        return std::numeric_limits<int>::max();
    // -2^31 is itself an int, so the equal case loses nothing.
    if (value <= -limit)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const point& p) {
    return out << '(' << p.x << ", " << p.y << ')';
}

std::ostream& operator<<(std::ostream& out, const rect<int>& r) {
    return out << '(' << r.x0 << ':' << r.x1 << ", " << r.y0 << ':' << r.y1 << ')';
}

rect<float> to_float(const rect<int>& r) {
    return {static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
            static_cast<float>(r.y1)};
}

rect<int> truncate_to_int(const rect<float>& r) {
    // Tested before the casts, since not-a-number fails both comparisons in truncate_saturated and
    // would reach its cast; one such value empties the whole rectangle.
    if (std::isnan(r.x0) || std::isnan(r.y0) || std::isnan(r.x1) || std::isnan(r.y1))
        return {};
    return {truncate_saturated(r.x0), truncate_saturated(r.y0), truncate_saturated(r.x1),
            truncate_saturated(r.y1)};
}

}  // namespace tarvine::glimmora
