#include "tarvine/util/geometry.hpp"

#include <limits>
#include <numeric>

#include <boost/throw_exception.hpp>

#include "tarvine/core/log.hpp"

namespace tarvine {

namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr i32 min_coordinate = std::numeric_limits<i32>::min();

// The 32-bit arithmetic of these algorithms wraps like the machine's instead of being undefined
// when out-of-domain input overflows: values are formed modulo 2^64 and cut to 32 bits.
i32 wrap(u64 v) {
    return static_cast<i32>(static_cast<std::uint32_t>(v));
}
u64 wide(i32 v) {
    return static_cast<u64>(static_cast<i64>(v));
}

int_vec2 sub(int_vec2 a, int_vec2 b) {
    return {wrap(wide(a.x) - wide(b.x)), wrap(wide(a.y) - wide(b.y))};
}
i32 dot(int_vec2 a, int_vec2 b) {
    return wrap(wide(a.x) * wide(b.x) + wide(a.y) * wide(b.y));
}
i32 cross(int_vec2 a, int_vec2 b) {
    return wrap(wide(a.x) * wide(b.y) - wide(a.y) * wide(b.x));
}

// Rounds toward negative infinity; b is never 0.
i64 floor_div(i64 a, i64 b) {
    i64 q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool valid(int_vec2 v) {
    return v.x != min_coordinate && v.y != min_coordinate;
}
bool valid(const int_segment& s) {
    return valid(int_vec2{s.x0, s.y0}) && valid(int_vec2{s.x1, s.y1});
}

// The vector divided by the greatest common divisor of its components' magnitudes; an axis
// vector becomes a unit vector. Keeps the later products small. A zero vector or a component of
// -2^31 (whose magnitude does not fit) has no reduced form.
std::optional<int_vec2> reduce(int_vec2 v) {
    if ((v.x == 0 && v.y == 0) || !valid(v))
        return std::nullopt;
    const i32 g = std::gcd(v.x, v.y);
    return int_vec2{v.x / g, v.y / g};
}

int_vec2 start(const int_segment& s) {
    return {s.x0, s.y0};
}
int_vec2 end(const int_segment& s) {
    return {s.x1, s.y1};
}

bool faces(const int_segment& world, int_vec2 d) {
    return cross(d, sub(end(world), start(world))) < 0;
}

// Steps shared by the rounded and the exact contact test: the offsets across the motion and the
// distances from the moving segment's line. Empty when the segments cannot meet.
struct contact_terms {
    int_vec2 normal;  // of the moving segment, reduced
    i32 a, h, k, l, f;
};

std::optional<contact_terms> contact_setup(const int_segment& moving, const int_segment& obstacle,
                                           int_vec2 d) {
    if (!valid(moving) || !valid(obstacle) || !valid(d))
        return std::nullopt;
    const int_vec2 a0 = start(moving), a1 = end(moving);
    const auto na = reduce({wrap(wide(a1.y) - wide(a0.y)), wrap(wide(a0.x) - wide(a1.x))});
    const auto nd = reduce({wrap(-wide(d.y)), d.x});
    if (!na || !nd)
        return std::nullopt;
    contact_terms t{*na,
                    dot(*nd, sub(a1, a0)),
                    dot(*nd, sub(end(obstacle), a0)),
                    dot(*nd, sub(start(obstacle), a0)),
                    0,
                    0};
    if (!(t.h < t.a && t.k > 0))
        return std::nullopt;
    t.l = dot(t.normal, sub(start(obstacle), a0));
    t.f = dot(t.normal, sub(end(obstacle), a0));
    return t;
}

// Which end of the obstacle or of the moving segment touches first, and the numerator factor
// x - k of the correction for the two cases that interpolate (x is a or 0).
struct contact_case {
    i32 kind;
    bool corrects;
    i32 x;
};

contact_case classify(const contact_terms& t) {
    if (t.l < t.f)
        return t.a < t.k ? contact_case{1, true, t.a} : contact_case{2, false, 0};
    return t.h < 0 ? contact_case{0, true, 0} : contact_case{3, false, 0};
}

}  // namespace

rect_packer::rect_packer(int_vec2 size)
    : total_area(wrap(wide(size.x) * wide(size.y))),
      free_area(total_area),
      free_rects{{0, 0, size.x, size.y}} {}

int_rect rect_packer::allocate(int_vec2 size) {
    const i32 w = size.x, h = size.y;
    std::size_t best = free_rects.size();
    int best_score = -1;
    i32 best_area = 0;
    for (std::size_t i = 0; i < free_rects.size(); ++i) {
        const int_rect& r = free_rects[i];
        const i32 rw = wrap(wide(r.x1) - wide(r.x0)), rh = wrap(wide(r.y1) - wide(r.y0));
        if (rw < w || rh < h)
            continue;
        const int score = (rw == w) + (rh == h);
        const i32 area = wrap(wide(rw) * wide(rh));
        // Among equal scores the last of the smallest area wins.
        if (score > best_score || (score == best_score && area <= best_area)) {
            best = i;
            best_score = score;
            best_area = area;
        }
    }
    if (best == free_rects.size())
        return {};

    const int_rect r = free_rects[best];
    free_rects.erase(free_rects.begin() + static_cast<std::ptrdiff_t>(best));
    const i32 right = wrap(wide(r.x0) + wide(w)), bottom = wrap(wide(r.y0) + wide(h));
    if (w < wrap(wide(r.x1) - wide(r.x0)))
        free_rects.push_back({right, r.y0, r.x1, r.y1});
    if (h < wrap(wide(r.y1) - wide(r.y0)))
        free_rects.push_back({r.x0, bottom, right, r.y1});
    free_area = wrap(wide(free_area) - wide(w) * wide(h));
    return {r.x0, r.y0, right, bottom};
}

void rect_packer::release(const int_rect& rect) {
    free_area =
        wrap(wide(free_area) + (wide(rect.x1) - wide(rect.x0)) * (wide(rect.y1) - wide(rect.y0)));
    free_rects.push_back(rect);
}

contact segment_contact(const int_segment& moving, const int_segment& obstacle, int_vec2 d) {
    const contact none{d.x, d.y, -1};
    if (d.x == 0 && d.y == 0)
        return none;
    const auto t = contact_setup(moving, obstacle, d);
    if (!t)
        return none;
    const contact_case c = classify(*t);
    i32 l = c.kind == 3 ? t->f : t->l;
    if (c.corrects) {
        // The product is formed in 64 bits, the quotient truncated toward zero.
        const i64 product = static_cast<i64>(wrap(wide(t->f) - wide(t->l))) *
                            static_cast<i64>(wrap(wide(c.x) - wide(t->k)));
        const i64 quotient = product / static_cast<i64>(wrap(wide(t->h) - wide(t->k)));
        l = wrap(wide(l) + static_cast<u64>(quotient));
    }
    const i32 n = dot(t->normal, d);
    if (l < 0 || l >= n)
        return none;
    return {static_cast<i32>(floor_div(wrap(wide(d.x) * wide(l)), n)),
            static_cast<i32>(floor_div(wrap(wide(d.y) * wide(l)), n)), c.kind};
}

std::optional<boost::rational<int>> segment_contact_exact(const int_segment& moving,
                                                          const int_segment& obstacle, int_vec2 d) {
    const auto t = contact_setup(moving, obstacle, d);
    if (!t)
        return std::nullopt;
    const contact_case c = classify(*t);
    if (!c.corrects)
        return boost::rational<int>(c.kind == 3 ? t->f : t->l);

    // l + (f - l)(x - k) / (h - k) in lowest terms; 128 bits hold every intermediate.
    // h - k is never 0: both correcting cases have h < k.
    using i128 = __int128;
    i128 den = static_cast<i128>(static_cast<i64>(t->h) - t->k);
    i128 num = static_cast<i128>(static_cast<i64>(t->f) - t->l) * (static_cast<i64>(c.x) - t->k) +
               static_cast<i128>(t->l) * den;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 a = num < 0 ? -num : num, b = den;
    while (b != 0) {
        const i128 r = a % b;
        a = b;
        b = r;
    }
    num /= a;
    den /= a;
    constexpr i128 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (num < lo || num > hi || den > hi)
        BOOST_THROW_EXCEPTION(boost::bad_rational());
    return boost::rational<int>(static_cast<int>(num), static_cast<int>(den));
}

sweep_result sweep_segments(const std::vector<int_segment>& self,
                            const std::vector<int_segment>& world, int_vec2 d) {
    // The masks have one bit per segment; beyond 64 the bit numbers wrap and contacts alias.
    if (self.size() > 64)
        log_message(4, "Unable to report all collisions: self bounds > 64");
    if (world.size() > 64)
        log_message(4, "Unable to report all collisions: world bounds > 64");

    sweep_result result{d, 0, 0};
    for (std::size_t i = 0; i < world.size(); ++i) {
        if (!faces(world[i], d))
            continue;
        for (std::size_t j = 0; j < self.size(); ++j) {
            const contact c = segment_contact(self[j], world[i], d);
            const int_vec2 m{c.x, c.y};
            if (m == d)
                continue;
            const i32 length = dot(m, m), best = dot(result.motion, result.motion);
            if (length > best)
                continue;
            const u64 self_bit = u64{1} << (j % 64), world_bit = u64{1} << (i % 64);
            if (length < best) {
                result = {m, self_bit, world_bit};
            } else {
                result.self_mask |= self_bit;
                result.world_mask |= world_bit;
            }
        }
    }
    return result;
}

int_vec2 slide_segments(const std::vector<int_segment>& self, const std::vector<int_segment>& world,
                        int_vec2 d) {
    if (d.x == 0 && d.y == 0)
        return d;
    int_vec2 t_best = d, u_best = d;
    for (const int_segment& b : world) {
        if (!faces(b, d))
            continue;
        const int_vec2 b0 = start(b), b1 = end(b);
        for (const int_segment& a : self) {
            const contact c = segment_contact(a, b, d);
            if (c.x != 0 || c.y != 0)
                continue;
            const int_vec2 a0 = start(a), a1 = end(a);
            int_vec2 t = sub(b1, a1), u = sub(b0, a0);
            if (cross(sub(a1, a0), sub(b1, b0)) != 0 && !(b1 == a0) && !(b0 == a1)) {
                switch (c.kind) {
                    case 0:
                        t = sub(b1, a0);
                        break;
                    case 1:
                        u = sub(b0, a1);
                        break;
                    case 2:
                        t = sub(b0, a1);
                        break;
                    case 3:
                        u = sub(b1, a0);
                        break;
                    default:
                        break;
                }
            }
            // Each candidate ends as the least aligned with the motion; ties go to the later.
            if (!more_aligned(t_best, t, d))
                t_best = t;
            if (!more_aligned(u_best, u, d))
                u_best = u;
        }
    }
    const int_vec2 dir = more_aligned(t_best, u_best, d) ? u_best : t_best;
    const i32 g = dot(dir, d), s = dot(dir, dir);
    if (g <= 0 || s == 0)
        return {};
    // The projection of the motion onto the direction, products in 64 bits.
    return {wrap(static_cast<u64>(floor_div(static_cast<i64>(dir.x) * g, s))),
            wrap(static_cast<u64>(floor_div(static_cast<i64>(dir.y) * g, s)))};
}

bool more_aligned(int_vec2 a, int_vec2 b, int_vec2 c) {
    const auto ra = reduce(a), rb = reduce(b), rc = reduce(c);
    if (!ra || !rb || !rc)
        return false;
    // cos(a, c) < cos(b, c) without square roots: sign(p) p^2 |b|^2 < sign(q) q^2 |a|^2.
    const auto dot64 = [](int_vec2 u, int_vec2 v) {
        return static_cast<i64>(wide(u.x) * wide(v.x) + wide(u.y) * wide(v.y));
    };
    const i64 p = dot64(*ra, *rc), q = dot64(*rb, *rc);
    const i64 la = dot64(*ra, *ra), lb = dot64(*rb, *rb);
    const auto side = [](i64 x, i64 length) {
        const u64 magnitude = static_cast<u64>(x) * static_cast<u64>(x) * static_cast<u64>(length);
        return static_cast<i64>(x < 0 ? u64{0} - magnitude : magnitude);
    };
    return side(p, lb) < side(q, la);
}

}  // namespace tarvine
