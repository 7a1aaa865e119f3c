// Random draws through every software entry point onto a small target framed by guard pixels:
// the bytes give the source (its size and pixels), then draw after draw the entry point, the
// render state, rectangles and corners. A write outside the target traps; a read outside the
// source or undefined arithmetic is the sanitizers' to report.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvine/glimmora/software/tests/draw_fixture.hpp"

namespace {

using namespace tarvine::glimmora;
using namespace tarvine::glimmora::software_driver;
using namespace tarvine::glimmora::software_driver::testing;

// The harness reads in order: each read is a statement of its own or an element of a braced
// list, never one of several function arguments, whose order the compiler chooses, so that an
// input means the same draws to every compiler and a libFuzzer finding replays in any build.
class bytes {
public:
    bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = w << 8 | byte();
        return w;
    }
    // A coordinate in pixels: mostly around the 13 x 9 target, sometimes as far as 16.16 goes.
    std::int32_t coordinate() {
        const std::uint8_t kind = byte();
        if (kind < 200)
            return static_cast<std::int32_t>(kind % 31) - 9;
        return static_cast<std::int32_t>(static_cast<std::int16_t>(word()));
    }
    // A 16.16 value: a coordinate with a fraction, or any 32 bits.
    std::int32_t fixed() {
        if (byte() >= 220)
            return static_cast<std::int32_t>(word());
        const std::uint32_t whole = static_cast<std::uint32_t>(coordinate());
        return static_cast<std::int32_t>(whole << 16 | byte() << 8);
    }
    rect<std::int32_t> area() { return {coordinate(), coordinate(), coordinate(), coordinate()}; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

color_transform transform(bytes& in) {
    switch (in.byte() % 4) {
        case 0:
            return {};
        case 1:
            return make_color_transform(0, 0, 0);
        case 2: {
            const std::uint32_t first = in.word();
            const std::uint32_t second = in.word();
            return make_color_transform(first, second, in.word());
        }
        default: {
            color_transform t;
            for (std::int16_t& e : t.entries)
                e = static_cast<std::int16_t>(in.word());
            return t;
        }
    }
}

render_state state(bytes& in) {
    render_state s;
    const std::uint8_t flags = in.byte();
    s.mode = static_cast<draw_mode>(flags % 8);
    s.mirror_x = flags & 8;
    s.mirror_y = flags & 16;
    s.swap_xy = flags & 32;
    s.alpha = flags & 64 ? in.byte() : 255;
    s.set_color_transform(0, transform(in));
    s.set_color_transform(1, flags & 128 ? transform(in) : s.color_transform(0));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bytes in(data, size);
    const std::int32_t width = in.byte() % 9, height = in.byte() % 9;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (std::uint32_t& p : pixels)
        p = in.byte() < 64 ? 0xff000000 : in.word();
    const bitmap picture = bitmap_of(width, height, pixels);
    bitmap_data& source = picture.data();
    framed_target target(13, 9, 0x00123456, 0x00804020);
    for (int draw = 0; draw < 16 && !in.empty(); ++draw) {
        const std::uint8_t entry = in.byte();
        const render_state s = state(in);
        pixel_source* from = entry & 4 ? &source : nullptr;
        std::array<quad_corner, 4> corners;
        for (quad_corner& c : corners)
            c = {in.fixed(), in.fixed(), in.fixed(), in.fixed()};
        switch (entry % 4) {
            case 0: {
                const rect<std::int32_t> destination = in.area();
                draw_bitmap(target.view(), source, destination, in.area(), s);
                break;
            }
            case 1: {
                const std::uint32_t color = in.word();
                fill(target.view(), color, in.area(), s);
                break;
            }
            case 2:
                draw_quad(target.view(), corners, from, s);
                break;
            default:
                draw_quad_clipped(target.view(), corners, from, s, in.area());
                break;
        }
        if (!target.guards_intact())
            __builtin_trap();
    }
    return 0;
}
