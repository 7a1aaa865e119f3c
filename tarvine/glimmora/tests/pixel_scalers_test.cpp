#include "tarvine/glimmora/pixel_scalers.hpp"

#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/testing/array_layouts.hpp"

namespace tarvine {
namespace {

using testing::layout;
using testing::other_layouts;
using testing::relaid;

pixel_plane make(int width, int height, const std::vector<unsigned>& rows) {
    pixel_plane p(width, height);
    p.elements = rows;
    return p;
}

// Rows of a plane of the values 0 and 1 as text, 'a' for 0 and 'b' for 1.
std::vector<std::string> pixel_scalers_picture(const pixel_plane& p) {
    std::vector<std::string> rows;
    for (int y = p.y0; y < p.y1; ++y) {
        rows.emplace_back();
        for (int x = p.x0; x < p.x1; ++x)
            rows.back() += static_cast<char>('a' + p(x, y));
    }
    return rows;
}

// The rules written out once more, by element access with clamped neighbours, to hold the
// row-pointer loops to.
struct neighbourhood {
    neighbourhood(const pixel_plane& p, int x, int y) {
        const auto at = [&](int dx, int dy) {
            const int cx = std::clamp(x + dx, 0, p.width() - 1);
            const int cy = std::clamp(y + dy, 0, p.height() - 1);
            return p(p.x0 + cx, p.y0 + cy);
        };
        a = at(-1, -1), b = at(0, -1), c = at(1, -1);
        d = at(-1, 0), e = at(0, 0), f = at(1, 0);
        g = at(-1, 1), h = at(0, 1), i = at(1, 1);
    }
    unsigned a, b, c, d, e, f, g, h, i;
};

pixel_plane reference_scale2x(const pixel_plane& p) {
    pixel_plane out(2 * p.width(), 2 * p.height());
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const neighbourhood n(p, x, y);
            unsigned e0 = n.e, e1 = n.e, e2 = n.e, e3 = n.e;
            if (n.b != n.h && n.d != n.f) {
                e0 = n.d == n.b ? n.d : n.e;
                e1 = n.b == n.f ? n.f : n.e;
                e2 = n.d == n.h ? n.d : n.e;
                e3 = n.h == n.f ? n.f : n.e;
            }
            out(2 * x, 2 * y) = e0;
            out(2 * x + 1, 2 * y) = e1;
            out(2 * x, 2 * y + 1) = e2;
            out(2 * x + 1, 2 * y + 1) = e3;
        }
    }
    return out;
}

pixel_plane reference_scale3x(const pixel_plane& p) {
    pixel_plane out(3 * p.width(), 3 * p.height());
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const neighbourhood n(p, x, y);
            const auto [a, b, c, d, e, f, g, h, i] = n;
            unsigned block[9] = {e, e, e, e, e, e, e, e, e};
            if (b != h && d != f) {
                block[0] = d == b ? d : e;
                block[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
                block[2] = b == f ? f : e;
                block[3] = (d == b && e != g) || (d == h && e != a) ? d : e;
                block[5] = (b == f && e != i) || (h == f && e != c) ? f : e;
                block[6] = d == h ? d : e;
                block[7] = (d == h && e != i) || (h == f && e != g) ? h : e;
                block[8] = h == f ? f : e;
            }
            for (int k = 0; k < 9; ++k)
                out(3 * x + k % 3, 3 * y + k / 3) = block[k];
        }
    }
    return out;
}

pixel_plane reference_nearest(const pixel_plane& p, int k) {
    pixel_plane out(k * p.width(), k * p.height());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out(x, y) = p(p.x0 + x / k, p.y0 + y / k);
    return out;
}

// Few distinct values, so that neighbours often match and every branch of the rules runs.
pixel_plane random_plane(std::mt19937& random, int width, int height, unsigned colours) {
    pixel_plane p(width, height);
    for (auto& e : p.elements)
        e = random() % colours;
    return p;
}

struct example {
    const char* name;
    pixel_plane source;
    std::vector<std::string> expected;  // 'a' for pixel value 0, 'b' for 1
};

TEST(Scale2x, Examples) {
    const example cases[] = {
        {"1 x 1", make(1, 1, {1}), {"bb", "bb"}},
        {"one row repeats", make(3, 1, {0, 1, 0}), {"aabbaa", "aabbaa"}},
        {"one column repeats", make(1, 2, {1, 0}), {"bb", "bb", "aa", "aa"}},
        // At the border B and D are the pixel itself: the top-left block is a, a, a, b.
        {"2 x 2 checker", make(2, 2, {0, 1, 1, 0}), {"aabb", "abab", "baba", "bbaa"}},
        // b on the diagonal, a elsewhere: the top-middle pixel fills the corner by the diagonal
        // (a, a, b, a); the centre stays plain (there B equals H).
        {"3 x 3 diagonal",
         make(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}),
         {"bbaaaa", "babaaa", "abbbaa", "aabbba", "aaabab", "aaaabb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixel_scalers_picture(scale2x(c.source)), c.expected);
    }
}

TEST(Scale3x, Examples) {
    const example cases[] = {
        {"1 x 1", make(1, 1, {1}), {"bbb", "bbb", "bbb"}},
        {"one row repeats", make(2, 1, {0, 1}), {"aaabbb", "aaabbb", "aaabbb"}},
        {"2 x 2 checker",
         make(2, 2, {0, 1, 1, 0}),
         {"aaabbb", "aababb", "abbaab", "baabba", "bbabaa", "bbbaaa"}},
        {"3 x 3 diagonal",
         make(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}),
         {"bbbaaaaaa", "bbabaaaaa", "baabaaaaa", "abbbbbaaa", "aaabbbaaa", "aaabbbbba", "aaaaabaab",
          "aaaaababb", "aaaaaabbb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixel_scalers_picture(scale3x(c.source)), c.expected);
    }
}

TEST(PixelScalers, RandomPlanesFollowTheRulesInEveryLayout) {
    std::mt19937 random(122);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + random() % 6, height = 1 + random() % 6;
        const pixel_plane p = random_plane(random, width, height, 2 + round % 3);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const pixel_plane two = reference_scale2x(p), three = reference_scale3x(p);
        ASSERT_EQ(scale2x(p), two);
        ASSERT_EQ(scale3x(p), three);
        for (layout kind : other_layouts) {
            const pixel_plane q = relaid(p, kind, 3, -2);
            ASSERT_EQ(scale2x(q), two);
            ASSERT_EQ(scale3x(q), three);
        }
    }
}

TEST(ScaleNearest, RepeatsEachPixel) {
    EXPECT_EQ(pixel_scalers_picture(scale_nearest(make(2, 1, {0, 1}), 5)),
              (std::vector<std::string>(5, "aaaaabbbbb")));

    std::mt19937 random(7);
    for (int factor : {2, 3, 4, 5, 7}) {
        for (int round = 0; round < 10; ++round) {
            const pixel_plane p = random_plane(random, 1 + random() % 5, 1 + random() % 5, 1000);
            SCOPED_TRACE(::testing::Message() << "factor " << factor << ", round " << round);
            const pixel_plane expected = reference_nearest(p, factor);
            ASSERT_EQ(scale_nearest(p, factor), expected);
            for (layout kind : other_layouts)
                ASSERT_EQ(scale_nearest(relaid(p, kind, -5, 8), factor), expected);
        }
    }
}

TEST(ScaleNearest, SmallFactorsAndPlanesWithoutElements) {
    const pixel_plane p = make(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(scale_nearest(p, 0), pixel_plane());
    EXPECT_EQ(scale_nearest(p, 1), p);
    const pixel_plane odd = relaid(p, layout::transposed, 4, 4);
    EXPECT_EQ(scale_nearest(odd, 1), odd);

    pixel_plane no_columns(0, 5);
    no_columns.x0 = no_columns.x1 = 3;
    no_columns.offset = -3;
    for (int factor : {0, 1, 2, 9})
        EXPECT_EQ(scale_nearest(no_columns, factor), no_columns) << factor;

    for (int factor : {-1, -2, std::numeric_limits<int>::min()})
        EXPECT_THROW(scale_nearest(p, factor), std::invalid_argument) << factor;
}

// A plane whose steps are 0 reads its one element at every position: it has large bounds without
// large storage, so enlarged sizes past 32 bits can be tried without allocating the input.
pixel_plane broadcast(int width, int height) {
    pixel_plane p;
    p.x1 = width;
    p.y1 = height;
    p.elements = {7};
    p.y_step = 0;
    p.x_step = 0;
    return p;
}

TEST(PixelScalers, RefuseEnlargedSizesPastThirtyTwoBitsBeforeAllocating) {
    // Every side fits, the element count does not.
    EXPECT_THROW(scale_nearest(make(2, 2, {1, 2, 3, 4}), 40000), std::length_error);
    // The side itself does not fit: 2 * 2^30.
    EXPECT_THROW(scale_nearest(make(2, 2, {1, 2, 3, 4}), 1 << 30), std::length_error);
    // 9 * 20000^2 and 4 * 30000^2 elements are beyond 32 bits, the sources' counts are not.
    EXPECT_THROW(scale3x(broadcast(20000, 20000)), std::length_error);
    EXPECT_THROW(scale2x(broadcast(30000, 30000)), std::length_error);
    EXPECT_THROW(scale2x(broadcast(1 << 30, 1)), std::length_error);
    // Within range the broadcast plane scales like any other.
    EXPECT_EQ(scale3x(broadcast(2, 1)), make(6, 3, std::vector<unsigned>(18, 7)));
}

}  // namespace
}  // namespace tarvine
