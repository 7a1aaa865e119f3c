#pragma once

// What one destination pixel becomes under each kind of the software pixel routines.
//
// Pixels are premultiplied 0xAARRGGBB values whose top byte is the transparency t (0 opaque,
// 255 invisible); each colour channel is at most 255 - t, so the invisible pixel is exactly
// 0xff000000. A light pixel's channels weigh the lit source (255) against the unlit one (0).
//
// Pixels that break premultiplication (a channel above its opacity) still get a defined result:
// every channel sum saturates at 255 instead of carrying into the next byte. The vector kernels
// compute exactly these results, so the functions here are their oracle.

#include <algorithm>
#include <cstdint>

namespace tarvine::glimmora::software_driver {

inline constexpr std::uint32_t transparent_pixel = 0xff000000u;
inline constexpr std::uint32_t color_bits = 0x00ffffffu;
inline constexpr std::uint32_t full_light = 0x00ffffffu;

// x / 255 with the remainder dropped, exact for every 32-bit x.
constexpr std::uint32_t div255(std::uint32_t x) {
    return static_cast<std::uint32_t>((std::uint64_t{x} * 0x80808081u) >> 39);
}

constexpr std::uint32_t top_byte(std::uint32_t p) {
    return p >> 24;
}

// The three colour channels of the result, each from f(shift) with shift 16 (red), 8 (green)
// and 0 (blue); f returns a value of 0 to 255.
template <class F>
constexpr std::uint32_t channels(F f) {
    return f(16) << 16 | f(8) << 8 | f(0);
}

constexpr std::uint32_t channel(std::uint32_t p, int shift) {
    return (p >> shift) & 0xffu;
}

// The pixel with its colour channels and its opacity (255 - t) scaled by a / 255.
constexpr std::uint32_t scale_color(std::uint32_t p, std::uint32_t a) {
    const std::uint32_t opacity = div255((255 - top_byte(p)) * a);
    return (255 - opacity) << 24 | channels([&](int s) { return div255(channel(p, s) * a); });
}

// How a kind reads its sources: one source (or colour), the unlit and the lit source mixed by
// the light row, or the lit source alone scaled by the light row.
enum class shape { one, mix, lit };

namespace rules {

// M.c of a mix: the unlit and the lit channel weighed by the light channel.
constexpr std::uint32_t mixed(std::uint32_t l, std::uint32_t u, std::uint32_t s, int sh) {
    const std::uint32_t lc = channel(l, sh);
    return div255(channel(u, sh) * (255 - lc) + channel(s, sh) * lc);
}

constexpr std::uint32_t saturated(std::uint32_t sum) {
    return std::min<std::uint32_t>(sum, 255);
}

// The destination seen through a source of transparency t, plus the source's own channel sums.
template <class Sum>
constexpr std::uint32_t through(std::uint32_t d, std::uint32_t t, Sum sum) {
    return div255(top_byte(d) * t) << 24 | channels([&](int s) { return saturated(sum(s)); });
}

struct copy {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t, std::uint32_t s) { return s; }
};

struct copy_keyed {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t s) {
        return s == transparent_pixel ? d : s;
    }
};

struct over {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t s) {
        const std::uint32_t t = top_byte(s);
        if (t == 0)
            return s;
        if (t == 255)
            return d;
        return through(d, t, [&](int sh) { return div255(channel(d, sh) * t) + channel(s, sh); });
    }
};

struct add {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t s) {
        return channels([&](int sh) { return saturated(channel(d, sh) + channel(s, sh)); });
    }
};

struct subtract {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t s) {
        return channels([&](int sh) {
            const std::uint32_t dc = channel(d, sh), sc = channel(s, sh);
            return dc > sc ? dc - sc : 0;
        });
    }
};

struct light_max {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t s) {
        return channels([&](int sh) { return std::max(channel(d, sh), channel(s, sh)); });
    }
};

struct light_store {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t, std::uint32_t s) { return s & color_bits; }
};

struct light_store_keyed {
    static constexpr shape form = shape::one;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t s) {
        return s == transparent_pixel ? d : s & color_bits;
    }
};

struct mix_copy {
    static constexpr shape form = shape::mix;
    static constexpr std::uint32_t apply(std::uint32_t, std::uint32_t l, std::uint32_t u,
                                         std::uint32_t s) {
        if (l == full_light)
            return s;
        if (l == 0)
            return u;
        return channels([&](int sh) { return mixed(l, u, s, sh); });
    }
};

struct mix_copy_keyed {
    static constexpr shape form = shape::mix;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t u,
                                         std::uint32_t s) {
        return u == transparent_pixel ? d : mix_copy::apply(d, l, u, s);
    }
};

// The unlit sample decides the transparency.
struct mix_over {
    static constexpr shape form = shape::mix;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t u,
                                         std::uint32_t s) {
        const std::uint32_t t = top_byte(u);
        if (t == 0)
            return mix_copy::apply(d, l, u, s);
        if (t == 255)
            return d;
        return through(d, t, [&](int sh) {
            const std::uint32_t lc = channel(l, sh);
            return div255(channel(d, sh) * t + channel(u, sh) * (255 - lc) + channel(s, sh) * lc);
        });
    }
};

struct mix_add {
    static constexpr shape form = shape::mix;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t u,
                                         std::uint32_t s) {
        return channels([&](int sh) { return saturated(channel(d, sh) + mixed(l, u, s, sh)); });
    }
};

struct mix_subtract {
    static constexpr shape form = shape::mix;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t u,
                                         std::uint32_t s) {
        return channels([&](int sh) {
            const std::uint32_t dc = channel(d, sh), m = mixed(l, u, s, sh);
            return dc > m ? dc - m : 0;
        });
    }
};

struct lit_copy {
    static constexpr shape form = shape::lit;
    static constexpr std::uint32_t apply(std::uint32_t, std::uint32_t l, std::uint32_t s) {
        if (l == full_light)
            return s;
        if (l == 0)
            return 0;
        return channels([&](int sh) { return div255(channel(s, sh) * channel(l, sh)); });
    }
};

struct lit_copy_keyed {
    static constexpr shape form = shape::lit;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t s) {
        return s == transparent_pixel ? d : lit_copy::apply(d, l, s);
    }
};

struct lit_over {
    static constexpr shape form = shape::lit;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t s) {
        const std::uint32_t t = top_byte(s);
        if (t == 0)
            return lit_copy::apply(d, l, s);
        if (t == 255)
            return d;
        return through(d, t, [&](int sh) {
            return div255(channel(d, sh) * t + channel(s, sh) * channel(l, sh));
        });
    }
};

struct lit_add {
    static constexpr shape form = shape::lit;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t s) {
        return channels([&](int sh) {
            return saturated(channel(d, sh) + div255(channel(s, sh) * channel(l, sh)));
        });
    }
};

struct lit_subtract {
    static constexpr shape form = shape::lit;
    static constexpr std::uint32_t apply(std::uint32_t d, std::uint32_t l, std::uint32_t s) {
        return channels([&](int sh) {
            const std::uint32_t dc = channel(d, sh), m = div255(channel(s, sh) * channel(l, sh));
            return dc > m ? dc - m : 0;
        });
    }
};

}  // namespace rules

}  // namespace tarvine::glimmora::software_driver
