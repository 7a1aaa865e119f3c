// The entity's movement against the primary map's cells, the map's edges and solid entities.
// The box is the octagon of the entity base: L, T, R, B in fine units, each corner cut by C.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/world/entities/collision_scan.hpp"
#include "game/world/entities/directions.hpp"
#include "game/world/entities/entity.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

struct fine_box {
    std::int64_t l, t, r, b, c;

    explicit fine_box(const entity& e) : fine_box(e.bounds_fine(), e.corner_cutoff()) {}
    fine_box(const entity::fine_bounds& k, std::int32_t cutoff)
        : l(k.left), t(k.top), r(k.right), b(k.bottom), c(std::int64_t{8} * cutoff) {}

    // The constants of the four cut edges: x + y for the top-left and bottom-right, x - y for the
    // others.
    std::int64_t top_left() const { return l + t + c; }
    std::int64_t top_right() const { return r - t - c; }
    std::int64_t bottom_left() const { return l - b + c; }
    std::int64_t bottom_right() const { return r + b - c; }
};

// The rectangle the box sweeps moving n in dir.
fine_rect swept_rect(const fine_box& k, std::int32_t dir, std::int64_t n) {
    switch (dir) {
        case 0:
            return {k.l, k.t - n, k.r, k.t + k.c};
        case 1:
            return {k.l + k.c, k.t - n, k.r + n, k.b - k.c};
        case 2:
            return {k.r - k.c, k.t, k.r + n, k.b};
        case 3:
            return {k.l + k.c, k.t + k.c, k.r + n, k.b + n};
        case 4:
            return {k.l, k.b - k.c, k.r, k.b + n};
        case 5:
            return {k.l - n, k.t + k.c, k.r - k.c, k.b + n};
        case 6:
            return {k.l - n, k.t, k.l + k.c, k.b};
        default:
            return {k.l - n, k.t - n, k.r - k.c, k.b - k.c};
    }
}

// The cell faces that can stop a move in each direction.
constexpr std::uint32_t examined_bits[8] = {
    collision_bit::bottom | collision_bit::falling_lower | collision_bit::rising_lower,
    collision_bit::left | collision_bit::bottom | collision_bit::falling_lower,
    collision_bit::left | collision_bit::rising_upper | collision_bit::falling_lower,
    collision_bit::top | collision_bit::left | collision_bit::rising_upper,
    collision_bit::top | collision_bit::rising_upper | collision_bit::falling_upper,
    collision_bit::top | collision_bit::right | collision_bit::falling_upper,
    collision_bit::right | collision_bit::falling_upper | collision_bit::rising_lower,
    collision_bit::bottom | collision_bit::right | collision_bit::rising_lower,
};

// The extremes of a segment's coordinates and of the sums and differences the 45-degree faces
// of the box are measured with.
struct segment_extent {
    std::int64_t min_x, max_x, min_y, max_y, min_sum, max_sum, min_diff, max_diff;

    explicit segment_extent(const collision_segment& s) {
        const std::int64_t x1 = s.end_x(), y1 = s.end_y();
        min_x = std::min(s.x, x1);
        max_x = std::max(s.x, x1);
        min_y = std::min(s.y, y1);
        max_y = std::max(s.y, y1);
        min_sum = std::min(s.x + s.y, x1 + y1);
        max_sum = std::max(s.x + s.y, x1 + y1);
        min_diff = std::min(s.x - s.y, x1 - y1);
        max_diff = std::max(s.x - s.y, x1 - y1);
    }
};

// The line behind the mover, a·x + b·y compared with `limit`: points beyond it on the `behind`
// side (+1 greater, -1 less) are removed before the distance is measured.
struct back_line {
    std::int32_t a, b;
    std::int64_t limit;
    std::int32_t behind;
};

back_line back_line_of(const fine_box& k, std::int32_t dir) {
    switch (dir) {
        case 0:
            return {0, 1, k.b, 1};
        case 1:
            return {1, -1, k.bottom_left(), -1};
        case 2:
            return {1, 0, k.l, -1};
        case 3:
            return {1, 1, k.top_left(), -1};
        case 4:
            return {0, 1, k.t, -1};
        case 5:
            return {1, -1, k.top_right(), 1};
        case 6:
            return {1, 0, k.r, 1};
        default:
            return {1, 1, k.bottom_right(), 1};
    }
}

// Floor and ceiling of p / q for q > 0.
std::int64_t floor_div(std::int64_t p, std::int64_t q) {
    return p >= 0 ? p / q : -((-p + q - 1) / q);
}
std::int64_t ceil_div(std::int64_t p, std::int64_t q) {
    return -floor_div(-p, q);
}

// The part of the segment not behind the line, or false when less than one unit is left. A
// 45-degree segment crossing a diagonal line keeps the point that lies on the line.
bool clip_behind(collision_segment& s, const back_line& line) {
    // h(t) = h0 + k·t; the points with h > 0 lie behind.
    const std::int64_t h0 = line.behind * (line.a * s.x + line.b * s.y - line.limit);
    const std::int64_t k =
        line.behind * (line.a * direction_dx[s.dir] + line.b * direction_dy[s.dir]);
    std::int64_t from = 0, to = s.length;
    if (k == 0) {
        if (h0 > 0)
            return false;
    } else if (k > 0) {
        to = std::min(to, ceil_div(-h0, k));
    } else {
        from = std::max(from, floor_div(h0, -k));
    }
    if (to - from < 1)
        return false;
    s.x += from * direction_dx[s.dir];
    s.y += from * direction_dy[s.dir];
    s.length = to - from;
    return true;
}

// Halving toward zero, as a diagonal move's diagonal term is: -1 / 2 is 0, which blocks.
std::int64_t half(std::int64_t v) {
    return v / 2;
}

// How far the box may move in dir before it meets the clipped segment; negative when the
// segment overlaps the box or lies beside it.
std::int64_t leading_distance(const fine_box& k, std::int32_t dir, const segment_extent& e) {
    std::int64_t d0 = 0, d1 = 0, d2 = 0;
    switch (dir) {
        case 0:
            d0 = k.t - e.max_y, d1 = k.top_left() - e.max_sum, d2 = e.min_diff - k.top_right();
            break;
        case 1:
            d0 = e.min_x - k.r, d1 = k.t - e.max_y, d2 = half(e.min_diff - k.top_right());
            break;
        case 2:
            d0 = e.min_x - k.r, d1 = e.min_diff - k.top_right(), d2 = e.min_sum - k.bottom_right();
            break;
        case 3:
            d0 = e.min_x - k.r, d1 = e.min_y - k.b, d2 = half(e.min_sum - k.bottom_right());
            break;
        case 4:
            d0 = e.min_y - k.b, d1 = k.bottom_left() - e.max_diff,
            d2 = e.min_sum - k.bottom_right();
            break;
        case 5:
            d0 = k.l - e.max_x, d1 = e.min_y - k.b, d2 = half(k.bottom_left() - e.max_diff);
            break;
        case 6:
            d0 = k.l - e.max_x, d1 = k.top_left() - e.max_sum, d2 = k.bottom_left() - e.max_diff;
            break;
        default:
            d0 = k.l - e.max_x, d1 = k.t - e.max_y, d2 = half(k.top_left() - e.max_sum);
            break;
    }
    return std::max({d0, d1, d2});
}

// Whether a segment lies exactly against side or cut edge dir of the box.
bool lies_against(const fine_box& k, std::int32_t dir, const collision_segment& s) {
    const segment_extent e(s);
    switch (dir) {
        case 0:
            return e.max_y == k.t;
        case 1:
            return s.x - s.y == k.top_right();
        case 2:
            return e.min_x == k.r;
        case 3:
            return s.x + s.y == k.bottom_right();
        case 4:
            return e.min_y == k.b;
        case 5:
            return s.x - s.y == k.bottom_left();
        case 6:
            return e.max_x == k.l;
        default:
            return s.x + s.y == k.top_left();
    }
}

// The one cell face each side and cut edge is touched by.
constexpr std::uint32_t touched_bits[8] = {
    collision_bit::bottom,       collision_bit::falling_lower, collision_bit::left,
    collision_bit::rising_upper, collision_bit::top,           collision_bit::falling_upper,
    collision_bit::right,        collision_bit::rising_lower,
};

// Whether something lies against side or cut edge dir within the probe rectangle. Straight
// sides meet cells, map edges and entities; cut edges only the cells' diagonal faces.
bool touches_in(const entity& e, std::int32_t dir, const fine_rect& probe) {
    if (probe.empty())
        return false;
    const fine_box box(e);
    const collision_scan scan(e, dir);
    // An existence test: the first face found against the side ends it.
    const auto check = [&](const collision_segment& s) { return lies_against(box, dir, s); };
    return scan.cells(probe, touched_bits[dir], check) ||
           (dir % 2 == 0 && scan.edges_and_entities(probe, check));
}

// Steps one unit at a time in `step` while something lies against `side` within the probe made of
// the box, up to `wanted`; the distance walked. A single move of the whole rest would carry the
// box past the end of its ground: off a ledge, or on up past a slope's top into the air.
template <typename Probe>
std::int32_t walk_while_touching(entity& e, std::int32_t side, std::int32_t step,
                                 std::int32_t wanted, Probe probe) {
    std::int32_t walked = 0;
    while (walked < wanted && touches_in(e, side, probe(fine_box(e))) && e.move(step, 1) == 1)
        ++walked;
    return walked;
}

// Along flat ground while the ground goes on under the leading strip of the bottom side (just
// inside its right end walking right, just outside its left end walking left), up to `wanted`;
// the distance walked. Each stride goes as far as the ground found under the strip reaches, so
// a long flat walk takes a few moves, not one per unit.
std::int32_t walk_on_flat_ground(entity& e, bool right, std::int32_t wanted) {
    std::int32_t walked = 0;
    while (walked < wanted) {
        const fine_box box(e);
        const fine_rect strip = right
                                    ? fine_rect{box.r - box.c - 1, box.b, box.r - box.c, box.b + 1}
                                    : fine_rect{box.l + box.c - 1, box.b, box.l + box.c, box.b + 1};
        // How many unit steps the strip can take and still lie over a face it lies over now.
        std::int64_t reach = 0;
        const auto measure = [&](const collision_segment& s) {
            if (!lies_against(box, 4, s))
                return;
            reach = std::max(reach, right ? std::max(s.x, s.end_x()) - strip.x0
                                          : strip.x0 + 1 - std::min(s.x, s.end_x()));
        };
        const collision_scan scan(e, 4);
        scan.cells(strip, touched_bits[4], measure);
        scan.edges_and_entities(strip, measure);
        if (reach <= 0)
            break;
        const std::int32_t stride =
            static_cast<std::int32_t>(std::min<std::int64_t>(reach, wanted - walked));
        const std::int32_t moved = e.move(right ? direction_right : direction_left, stride);
        walked += moved;
        if (moved < stride)
            break;
    }
    return walked;
}

// A scripted move of any size, of a mover nothing stops, ends at the edge of the position's
// range instead of overflowing it.
std::int32_t step_position(std::int32_t v, std::int32_t d, std::int32_t unit) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{v} + std::int64_t{d} * unit, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

std::int32_t wanted_distance(std::int32_t& dir, std::int32_t n) {
    if (n >= 0)
        return n;
    dir = opposite_direction(dir);
    // -INT_MIN does not exist; the largest distance there is will do.
    return n == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                         : -n;
}

}  // namespace

std::int32_t entity::free_distance(std::int32_t dir, std::int32_t n) const {
    n = wanted_distance(dir, n);
    if (n == 0)
        return 0;
    if (passes_walls())
        return n;
    if (!is_direction(dir)) {
        log_message(4, "Invalid dir: %s", dir);
        return 0;
    }
    const collision_scan scan(*this, dir);
    // Outside any level there is no world to move in.
    if (!scan.has_map())
        return 0;
    const fine_box box(*this);
    const fine_rect swept = swept_rect(box, dir, n);
    if (swept.empty())
        return n;
    const back_line line = back_line_of(box, dir);
    std::int64_t result = n;
    const auto measure = [&](collision_segment s) {
        if (!clip_behind(s, line))
            return;
        const std::int64_t d = leading_distance(box, dir, segment_extent(s));
        if (d >= 0)
            result = std::min(result, d);
    };
    scan.cells(swept, examined_bits[dir], measure);
    scan.edges_and_entities(swept, measure);
    return static_cast<std::int32_t>(result);
}

std::int32_t entity::move(std::int32_t dir, std::int32_t n) {
    n = wanted_distance(dir, n);
    if (n == 0)
        return 0;
    // A wall-passing mover is free in any direction, even one that has no step to take.
    if (!is_direction(dir)) {
        log_message(4, "Invalid dir: %s", dir);
        return 0;
    }
    const std::int32_t d = free_distance(dir, n);
    x_ = step_position(x_, d, direction_dx[dir]);
    y_ = step_position(y_, d, direction_dy[dir]);
    moved();
    return d;
}

bool entity::touches(std::int32_t dir) const {
    if (!is_direction(dir))
        return false;
    const fine_box k(*this);
    fine_rect probe;
    switch (dir) {
        case 0:
            probe = {k.l + k.c, k.t - 1, k.r - k.c, k.t};
            break;
        case 1:
            probe = {k.r - k.c, k.t, k.r, k.t + k.c};
            break;
        case 2:
            probe = {k.r, k.t + k.c, k.r + 1, k.b - k.c};
            break;
        case 3:
            probe = {k.r - k.c, k.b - k.c, k.r, k.b};
            break;
        case 4:
            probe = {k.l + k.c, k.b, k.r - k.c, k.b + 1};
            break;
        case 5:
            probe = {k.l, k.b - k.c, k.l + k.c, k.b};
            break;
        case 6:
            probe = {k.l - 1, k.t + k.c, k.l, k.b - k.c};
            break;
        default:
            probe = {k.l, k.t, k.l + k.c, k.t + k.c};
            break;
    }
    return touches_in(*this, dir, probe);
}

bool entity::touches_beyond(std::int32_t dir, std::int32_t n) const {
    if (n == 0)
        return true;
    if (!is_direction(dir))
        return false;
    const fine_box k(*this);
    const std::int64_t m = n > 0 ? std::int64_t{n} : -std::int64_t{n};
    fine_rect probe;
    if (n > 0) {
        switch (dir) {
            case 0:
                probe = {k.l + k.c - m, k.t - 1, k.l + k.c, k.t};
                break;
            case 1:
                probe = {k.r - k.c - m, k.t - m, k.r - k.c, k.t};
                break;
            case 2:
                probe = {k.r, k.t + k.c - m, k.r + 1, k.t + k.c};
                break;
            case 3:
                probe = {k.r, k.b - k.c - m, k.r + m, k.b - k.c};
                break;
            case 4:
                probe = {k.r - k.c - m, k.b, k.r - k.c, k.b + 1};
                break;
            case 5:
                probe = {k.l + k.c, k.b, k.l + k.c + m, k.b + m};
                break;
            case 6:
                probe = {k.l - 1, k.b - k.c, k.l, k.b - k.c + m};
                break;
            default:
                probe = {k.l - m, k.t + k.c, k.l, k.t + k.c + m};
                break;
        }
    } else {
        switch (dir) {
            case 0:
                probe = {k.r - k.c, k.t - 1, k.r - k.c + m, k.t};
                break;
            case 1:
                probe = {k.r, k.t + k.c, k.r + m, k.t + k.c + m};
                break;
            case 2:
                probe = {k.r, k.b - k.c, k.r + 1, k.b - k.c + m};
                break;
            case 3:
                probe = {k.r - k.c - m, k.b, k.r - k.c, k.b + m};
                break;
            case 4:
                probe = {k.l + k.c - m, k.b, k.l + k.c, k.b + 1};
                break;
            case 5:
                probe = {k.l - m, k.b - k.c - m, k.l, k.b - k.c};
                break;
            case 6:
                probe = {k.l - 1, k.t + k.c - m, k.l, k.t + k.c};
                break;
            default:
                probe = {k.l + k.c, k.t - m, k.l + k.c + m, k.t};
                break;
        }
    }
    return touches_in(*this, dir, probe);
}

std::int32_t entity::walk_without_falling(std::int32_t dir, std::int32_t n) {
    const std::int32_t m = wanted_distance(dir, n);
    if (dir != direction_right && dir != direction_left)
        return 0;
    const bool right = dir == direction_right;
    std::int32_t left = m;
    // Down a slope under the trailing cut edge, along flat ground, then up a slope under the
    // leading cut edge.
    left -= walk_while_touching(
        *this, right ? direction_down_left : direction_down_right,
        right ? direction_down_right : direction_down_left, left, [right](const fine_box& k) {
            return right ? fine_rect{k.l + k.c, k.b, k.l + k.c + 1, k.b + 1}
                         : fine_rect{k.r - k.c - 1, k.b, k.r - k.c, k.b + 1};
        });
    left -= walk_on_flat_ground(*this, right, left);
    left -= walk_while_touching(*this, right ? direction_down_right : direction_down_left,
                                right ? direction_up_right : direction_up_left, left,
                                [right](const fine_box& k) {
                                    return right ? fine_rect{k.r - k.c, k.b - k.c, k.r, k.b}
                                                 : fine_rect{k.l, k.b - k.c, k.l + k.c, k.b};
                                });
    return m - left;
}

std::int32_t entity::walk_on_slopes(std::int32_t dir, std::int32_t n) {
    n = wanted_distance(dir, n);
    if (dir != direction_right && dir != direction_left)
        return 0;
    const bool right = dir == direction_right;
    std::int32_t moved = move(right ? direction_down_right : direction_down_left, n);
    moved += move(dir, n - moved);
    moved += move(right ? direction_up_right : direction_up_left, n - moved);
    return moved;
}

bool entity::is_airborne(bool check_moves) const {
    const fine_box k(*this);
    const fine_rect probe{k.l + k.c, k.b, k.r - k.c, k.b + 1};
    bool ground = false;
    if (!probe.empty()) {
        const collision_scan scan(*this, 4);
        // An existence test: the first piece of ground under the feet ends it.
        const auto check = [&](const collision_segment& s) {
            // Only the part under the flat bottom side counts; a slope's face is met where the
            // cut edge ends.
            const std::int64_t x0 = std::max(std::min(s.x, s.end_x()), probe.x0);
            const std::int64_t x1 = std::min(std::max(s.x, s.end_x()), probe.x1);
            if (x1 < x0)
                return false;
            const std::int64_t slope = direction_dx[s.dir] * direction_dy[s.dir];
            const auto y_at = [&](std::int64_t x) { return s.y + (x - s.x) * slope; };
            return std::min(y_at(x0), y_at(x1)) == k.b;
        };
        ground = scan.cells(probe,
                            collision_bit::top | collision_bit::rising_upper |
                                collision_bit::falling_upper,
                            check) ||
                 scan.edges_and_entities(probe, check);
    }
    if (ground)
        return false;
    if (!check_moves)
        return true;
    return free_distance(direction_down, 1) != 0 || free_distance(direction_down_left, 1) != 0 ||
           free_distance(direction_down_right, 1) != 0;
}

}  // namespace tarvine::corvel
