#pragma once

// A picture in engine pixels (0xTTRRGGBB, premultiplied, TT the transparency) and the few
// drawing helpers the demo data's art is made with. Every draw clips to the picture and lays
// its colour over what is there, so a translucent colour shades rather than replaces.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/demo_data/glyphs.hpp"

namespace tarvine::corvel::demo_data {

inline constexpr std::uint32_t clear = 0xff000000;

// An opaque colour.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

// The colour at `opacity` (0..255), premultiplied.
constexpr std::uint32_t with_opacity(std::uint32_t colour, std::uint32_t opacity) {
    const auto channel = [&](int shift) { return ((colour >> shift) & 255) * opacity / 255; };
    return ((255 - opacity) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// The colour with each channel times `percent` / 100 (capped), its transparency kept.
constexpr std::uint32_t shade(std::uint32_t colour, std::uint32_t percent) {
    const auto channel = [&](int shift) {
        return std::min<std::uint32_t>(255, ((colour >> shift) & 255) * percent / 100);
    };
    return (colour & 0xff000000) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

class canvas {
public:
    canvas(int width, int height)
        : width_(width), height_(height), pixels_(size_t(width * height), clear) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    std::uint32_t at(int x, int y) const { return inside(x, y) ? pixels_[index(x, y)] : clear; }

    // Lays a premultiplied colour over the pixel.
    void plot(int x, int y, std::uint32_t colour) {
        if (!inside(x, y))
            return;
        std::uint32_t& p = pixels_[index(x, y)];
        const std::uint32_t keep = colour >> 24;  // how much of the pixel below shows through
        const auto channel = [&](int shift) {
            return std::min<std::uint32_t>(
                255, ((colour >> shift) & 255) + ((p >> shift) & 255) * keep / 255);
        };
        const std::uint32_t transparency = (p >> 24) * keep / 255;
        p = (transparency << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    }

    void fill_rect(int x, int y, int w, int h, std::uint32_t colour) {
        for (int r = std::max(y, 0); r < std::min(y + h, height_); ++r)
            for (int c = std::max(x, 0); c < std::min(x + w, width_); ++c)
                plot(c, r, colour);
    }

    // A frame `thickness` pixels wide just inside the rectangle.
    void outline_rect(int x, int y, int w, int h, std::uint32_t colour, int thickness = 1) {
        fill_rect(x, y, w, thickness, colour);
        fill_rect(x, y + h - thickness, w, thickness, colour);
        fill_rect(x, y + thickness, thickness, h - 2 * thickness, colour);
        fill_rect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, colour);
    }

    // An ellipse filling the rectangle.
    void fill_ellipse(int x, int y, int w, int h, std::uint32_t colour) {
        const double cx = x + w / 2.0;
        const double cy = y + h / 2.0;
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) {
                const double dx = (c + 0.5 - cx) / (w / 2.0);
                const double dy = (r + 0.5 - cy) / (h / 2.0);
                if (dx * dx + dy * dy <= 1.0)
                    plot(c, r, colour);
            }
    }

    // A straight line of square dots `thickness` wide.
    void line(int x0, int y0, int x1, int y1, std::uint32_t colour, int thickness = 1) {
        const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
        for (int i = 0; i <= steps; ++i) {
            const int x = x0 + (x1 - x0) * i / steps;
            const int y = y0 + (y1 - y0) * i / steps;
            fill_rect(x - thickness / 2, y - thickness / 2, thickness, thickness, colour);
        }
    }

    // Text in the glyph table's block letters, each glyph pixel a square of `scale`, from the
    // top-left (x, y); glyphs stand 8 × scale apart.
    void text(int x, int y, const std::string& s, std::uint32_t colour, int scale = 1) {
        for (const char ch : s) {
            const glyph_rows rows = glyph_of(ch);
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (rows[static_cast<std::size_t>(r)] & (1u << c))
                        fill_rect(x + c * scale, y + r * scale, scale, scale, colour);
            x += 8 * scale;
        }
    }

    // The width text() gives the string, without the blank column the glyphs keep at the right.
    static int text_width(const std::string& s, int scale = 1) {
        return static_cast<int>(s.size()) * 8 * scale - scale;
    }

    // Text centred on x, with a `border`-pixel outline of the second colour around every glyph.
    void outlined_text(int centre_x, int y, const std::string& s, std::uint32_t colour,
                       std::uint32_t outline, int scale = 1, int border = 1) {
        const int x = centre_x - text_width(s, scale) / 2;
        canvas ink(width_, height_);
        ink.text(x, y, s, rgb(255, 255, 255), scale);
        for (int r = 0; r < height_; ++r)
            for (int c = 0; c < width_; ++c)
                if (ink.at(c, r) == clear && ink.near_ink(c, r, border))
                    plot(c, r, outline);
        text(x, y, s, colour, scale);
    }

    // Copies another picture's pixels over this one at (x, y), laid over as plot does.
    void paste(const canvas& other, int x, int y) {
        for (int r = 0; r < other.height_; ++r)
            for (int c = 0; c < other.width_; ++c)
                plot(x + c, y + r, other.at(c, r));
    }

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }

    bool near_ink(int x, int y, int distance) const {
        for (int r = y - distance; r <= y + distance; ++r)
            for (int c = x - distance; c <= x + distance; ++c)
                if (at(c, r) != clear)
                    return true;
        return false;
    }

    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace tarvine::corvel::demo_data
