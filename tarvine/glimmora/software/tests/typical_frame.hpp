/*
 * Builds one reproducible frame as plain data and draws it in two independent ways.
 * make_typical_frame fills a list of images and a list of draws; routines_frame and pixman_frame
 * each convert the images to their own pixel form in the constructor, replay the list in order in
 * draw(), and give back colours through pixel(). Both keep a reference to the frame, so it must
 * outlive them. The scale enlarges only the target; source rectangles stay in image pixels.
 */
#pragma once

// The typical frame of a 640 x 480 canvas: 1463 draws of opaque, keyed and translucent tiles and
// sprites (plain, mirrored, tinted, faded), additive particles, glyphs and translucent fills,
// made from seeded pseudo-random numbers. Drawn by the software pixel routines (as four-point
// draws with corners times the pixel scale, which the display hands on and draws by their shape)
// and by pixman, so that tests compare the pictures and benchmarks the costs.

#include <pixman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/glimmora/render_state.hpp"
#include "tarvine/glimmora/software/sw_draw.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"

namespace tarvine::glimmora::software_driver::testing {

// The sequence depends on the seed alone, which keeps the frame the same from run to run. A seed
// of zero would give zeros for ever, since shifts and exclusive-ors of zero stay zero.
class xorshift32 {
public:
    explicit xorshift32(std::uint32_t seed) : x_(seed) {}
    std::uint32_t operator()() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }

private:
    std::uint32_t x_;
};

// Straight (not premultiplied) 0xAARRGGBB, alpha 255 opaque: what the peers take.
struct straight_image {
    std::int32_t width, height;
    // Row by row without padding: pixel (x, y) is at y * width + x.
    std::vector<std::uint32_t> pixels;
};

// The mode none replaces the target, over blends by alpha, and add sums the channels.
enum class blend { none, over, add };

struct frame_draw {
    // When set, image, source and mirrored are not read.
    bool fill = false;
    int image = 0;              // index into the frame's images
    // The upper bounds are excluded. Source and target have equal sizes, so an image is enlarged
    // only by the frame's scale.
    rect<std::int32_t> source;  // x0, y0, x1, y1 in image pixels
    rect<std::int32_t> target;  // in canvas pixels
    blend mode = blend::over;
    bool mirrored = false;
    std::uint8_t alpha = 255;        // alpha modulation, or the fill's alpha
    // White means no tint: both drawing classes skip the colour step for it.
    std::uint32_t color = 0xffffff;  // colour modulation (0xRRGGBB), or the fill's colour
};

struct typical_frame {
    static constexpr std::int32_t width = 640, height = 480;
    std::vector<straight_image> images;  // tiles_opaque, tiles_keyed, sprites, particle, font
    std::vector<frame_draw> draws;       // after a clear to opaque black
};

// Draws come to 3 * 20 * 15 = 900 tiles, 60 sprites, 200 particles, 10 * 30 = 300 glyphs and 2
// bars, 1462 in all; the clear makes 1463. Each random image has a generator of its own, so
// changing one image leaves the others and the draw list as they are.
inline typical_frame make_typical_frame() {
    typical_frame frame;
    // Pixels start as zero, which is fully transparent in straight alpha.
    auto image = [](std::int32_t w, std::int32_t h) {
        return straight_image{w, h, std::vector<std::uint32_t>(std::size_t(w) * h)};
    };
    {
        // A sheet of 8 x 8 tiles, each 32 pixels square.
        straight_image tiles = image(256, 256);
        xorshift32 rng(1);
        for (std::uint32_t& p : tiles.pixels)
            p = 0xff000000 | (rng() & 0xffffff);
        frame.images.push_back(tiles);
    }
    {
        straight_image tiles = image(256, 256);
        xorshift32 rng(2);
        for (std::uint32_t& p : tiles.pixels)
            p = 0xff000000 | (rng() & 0xffffff);
        // About 30 of 100 blocks of 4 x 4 pixels are cut out as transparent. Block (bx, by) = (3,
        // 2) covers columns 12 to 15 and rows 8 to 11. The holes therefore come in short runs and
        // not as single scattered pixels.
        for (int by = 0; by < 64; ++by)
            for (int bx = 0; bx < 64; ++bx)
                if (rng() % 100 < 30)
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x)
                            tiles.pixels[(by * 4 + y) * 256 + bx * 4 + x] = 0;
        frame.images.push_back(tiles);
    }
    {
        // Sixteen round sprites of 64 x 64, four to a row, with soft edges.
        straight_image sprites = image(256, 256);
        xorshift32 rng(3);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Drawn for transparent pixels too, so the shape of the disc does not shift the
                // random sequence.
                const std::uint32_t rgb = rng() & 0xffffff;
                const int fx = x % 64, fy = y % 64;
                // Squared distance from the sprite's centre at 31.5, in half pixels so that it
                // stays whole. 2704 is 52 squared, a radius of 26 pixels, and 3844 is 62 squared,
                // a radius of 31.
                const int d2 = (2 * fx - 63) * (2 * fx - 63) + (2 * fy - 63) * (2 * fy - 63);
                // Between the two radii alpha falls evenly with the squared distance. At (60, 34)
                // the distance is 57 * 57 + 5 * 5 = 3274, which gives 255 * 570 / 1140 = 127.
                const std::uint32_t a = d2 <= 2704   ? 255
                                        : d2 >= 3844 ? 0
                                                     : 255 * (3844 - d2) / 1140;
                sprites.pixels[y * 256 + x] = a == 0 ? 0 : a << 24 | rgb;
            }
        frame.images.push_back(sprites);
    }
    {
        straight_image particle = image(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int d2 = (2 * x - 7) * (2 * x - 7) + (2 * y - 7) * (2 * y - 7);
                // The same half-pixel measure around 3.5, fading out at radius 4. The four middle
                // pixels have d2 = 2 and alpha 255 * 62 / 64 = 247; a corner has 98 and alpha 0.
                const std::uint32_t a = d2 >= 64 ? 0 : 255 * (64 - d2) / 64;
                particle.pixels[y * 8 + x] = a << 24 | 0xffa040;
            }
        frame.images.push_back(particle);
    }
    {
        // Sixteen by sixteen glyph cells of 8 x 8 pixels. Pixels are either opaque white or
        // transparent, with no partial alpha.
        straight_image font = image(128, 128);
        xorshift32 rng(5);
        for (std::uint32_t& p : font.pixels)
            p = rng() % 100 < 35 ? 0xffffffff : 0;
        frame.images.push_back(font);
    }

    // One generator serves the tiles, sprites, particles and glyphs in turn, so an added or
    // removed call changes whatever is drawn after it.
    xorshift32 rng(6);
    auto copy = [&](int img, std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h,
                    std::int32_t dx, std::int32_t dy, blend mode) -> frame_draw& {
        frame_draw d;
        d.image = img;
        d.source = {sx, sy, sx + w, sy + h};
        d.target = {dx, dy, dx + w, dy + h};
        d.mode = mode;
        frame.draws.push_back(d);
        // The reference is good only until the next draw is appended, since the vector may then
        // move its elements.
        return frame.draws.back();
    };
    // Each layer covers the whole canvas with 20 x 15 tiles. The bottom one is opaque and simply
    // replaces; the two keyed layers show what lies below through their holes.
    for (int layer = 0; layer < 3; ++layer)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) {
                // Tile number on the sheet: 13 is column 5, row 1, so its source starts at (160,
                // 32).
                const std::int32_t t = static_cast<std::int32_t>(rng() % 64);
                copy(layer == 0 ? 0 : 1, t % 8 * 32, t / 8 * 32, 32, 32, 32 * x, 32 * y,
                     layer == 0 ? blend::none : blend::over);
            }
    for (int i = 0; i < 60; ++i) {
        const std::int32_t f = static_cast<std::int32_t>(rng() % 16);
        // From -32 to 607, so that some sprites hang over the left or right edge and must be cut;
        // dy does the same at the top and bottom.
        const std::int32_t dx = static_cast<std::int32_t>(rng() % 640) - 32;
        const std::int32_t dy = static_cast<std::int32_t>(rng() % 480) - 32;
        frame_draw& d = copy(2, f % 4 * 64, f / 4 * 64, 64, 64, dx, dy, blend::over);
        // Sprites 0 to 19 are plain, 20 to 39 tinted and 40 to 59 faded. The odd ones are
        // mirrored, so each group has both kinds.
        d.mirrored = i % 2 == 1;
        if (i >= 20 && i < 40) {
            // Channels stay within 64 to 255, the range that stepped_tint wraps in.
            const std::uint32_t r = 64 + rng() % 192, g = 64 + rng() % 192, b = 64 + rng() % 192;
            d.color = r << 16 | g << 8 | b;
        } else if (i >= 40) {
            d.alpha = 128;
        }
    }
    for (int i = 0; i < 200; ++i) {
        const std::int32_t dx = static_cast<std::int32_t>(rng() % 640) - 4;
        const std::int32_t dy = static_cast<std::int32_t>(rng() % 480) - 4;
        copy(3, 0, 0, 8, 8, dx, dy, blend::add);
    }
    for (int l = 0; l < 10; ++l)
        for (int k = 0; k < 30; ++k) {
            // Cells 32 to 127, the lower six rows of the font sheet. Cell 65 starts at (8, 32).
            const std::int32_t c = 32 + static_cast<std::int32_t>(rng() % 96);
            copy(4, c % 16 * 8, c / 16 * 8, 8, 8, 40 + 8 * k, 330 + 12 * l, blend::over);
        }
    // Two translucent bars, 100 x 8 pixels, drawn last and so on top of the rest.
    for (const auto& [y, color] : {std::pair{10, 0xc82828u}, std::pair{22, 0x28c828u}}) {
        frame_draw d;
        d.fill = true;
        d.target = {10, y, 110, y + 8};
        d.alpha = 160;
        d.color = color;
        frame.draws.push_back(d);
    }
    return frame;
}

// A tint of the frame (channels 64 to 255) moved on by k steps of one per channel, wrapping
// within that range: the colour effect of a creature that changes every frame.
inline std::uint32_t stepped_tint(std::uint32_t color, int k) {
    auto c = [&](int shift) {
        const auto v = static_cast<int>((color >> shift) & 0xff);
        // A channel of 250 moved by 10 gives 64 + (186 + 10) % 192 = 68. The steps must not be
        // negative enough to take v - 64 + k below zero, since % would then give a negative
        // remainder and leave the range. After 192 steps the colour is back where it began.
        return static_cast<std::uint32_t>(64 + (v - 64 + k) % 192) << shift;
    };
    return c(16) | c(8) | c(0);
}

// Straight alpha to premultiplied, channels times alpha / 255 with the remainder dropped.
inline std::uint32_t premultiplied(std::uint32_t p) {
    // 0x80ff4000 becomes 0x80802000: red 255 * 128 / 255 = 128 and green 64 * 128 / 255 = 32.
    // Alpha 0 clears the colour as well, and alpha 255 leaves the pixel unchanged.
    const std::uint32_t a = p >> 24;
    auto c = [&](int s) { return ((p >> s) & 0xff) * a / 255; };
    return a << 24 | c(16) << 16 | c(8) << 8 | c(0);
}

// The frame drawn by the software pixel routines into a colour plane of (640 s) x (480 s).
class routines_frame {
public:
    // Bitmaps and render states are prepared here once, so draw() only reads them and its cost is
    // that of drawing.
    routines_frame(const typical_frame& frame, int scale)
        : frame_(frame),
          scale_(scale),
          width_(typical_frame::width * scale),
          height_(typical_frame::height * scale),
          color_(std::size_t(width_) * height_),
          light_(color_.size()) {
        for (const straight_image& image : frame.images) {
            std::vector<std::uint32_t> pixels(image.pixels.size());
            // Premultiplied, with the top byte as transparency.
            std::transform(image.pixels.begin(), image.pixels.end(), pixels.begin(),
                           [](std::uint32_t p) { return premultiplied(p) ^ 0xff000000; });
            sources_.push_back(glimmora::testing::bitmap_of(image.width, image.height, pixels));
        }
        for (const frame_draw& d : frame.draws) {
            render_state state;
            // The mode none also maps to over: it is used for the opaque tiles alone, where
            // blending over replaces the target anyway.
            state.mode = d.mode == blend::add ? draw_mode::add : draw_mode::over;
            state.alpha = d.alpha;
            // A fill hands its colour to fill() directly, so it needs no transform.
            if (!d.fill && d.color != 0xffffff)
                state.set_color_transform(make_color_transform(d.color, 0, 0));
            // One state for each draw, fills included, so that states_[i] belongs to draws[i].
            states_.push_back(state);
        }
    }

    // Every tinted draw from now on takes its tint moved on by k steps.
    void set_tint_step(int k) {
        // Steps count from the frame's own colour and do not add up: a call with 3 and then one
        // with 5 leaves the tints 5 steps on.
        for (std::size_t i = 0; i < frame_.draws.size(); ++i) {
            const frame_draw& d = frame_.draws[i];
            if (!d.fill && d.color != 0xffffff)
                states_[i].set_color_transform(
                    make_color_transform(stepped_tint(d.color, k), 0, 0));
        }
    }

    void draw() {
        const pixel_target target{color_.data(), light_.data(), width_, width_, height_};
        // Zero is opaque because the top byte is transparency here. The clear covers the plane, so
        // nothing of an earlier draw() shows through.
        fill(target, 0, {0, 0, width_, height_}, render_state{});  // opaque black
        for (std::size_t i = 0; i < frame_.draws.size(); ++i) {
            const frame_draw& d = frame_.draws[i];
            const rect<std::int32_t> t{d.target.x0 * scale_, d.target.y0 * scale_,
                                       d.target.x1 * scale_, d.target.y1 * scale_};
            if (d.fill) {
                fill(target, d.color, t, states_[i]);
                continue;
            }
            // Mirroring exchanges the source columns of the left and right corners and leaves
            // their positions on the target alone.
            const std::int32_t u_left = d.mirrored ? d.source.x1 : d.source.x0;
            const std::int32_t u_right = d.mirrored ? d.source.x0 : d.source.x1;
            auto corner = [](std::int32_t x, std::int32_t y, std::int32_t u, std::int32_t v) {
                // Corners are in 16.16 fixed point, so a scaled coordinate must stay below 32768
                // or the product overflows 32 bits.
                return quad_corner{x * 65536, y * 65536, u * 65536, v * 65536};
            };
            // Clockwise from the top left.
            const std::array<quad_corner, 4> corners{
                corner(t.x0, t.y0, u_left, d.source.y0), corner(t.x1, t.y0, u_right, d.source.y0),
                corner(t.x1, t.y1, u_right, d.source.y1), corner(t.x0, t.y1, u_left, d.source.y1)};
            // The last rectangle is the whole plane. Sprites and particles may reach beyond it, so
            // it has to bound the drawing.
            draw_quad_by_shape(target, corners, &sources_[d.image].data(), states_[i],
                               {0, 0, width_, height_});
        }
    }

    // Pixel (x, y) as opaque 0x00RRGGBB.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        return color_[std::size_t(y) * width_ + x] & 0xffffff;
    }

private:
    const typical_frame& frame_;
    int scale_;
    // Members are initialised in the order declared: color_ takes its size from width_ and
    // height_, and light_ takes its size from color_. Keep that order.
    std::int32_t width_, height_;
    std::vector<std::uint32_t> color_, light_;
    std::vector<bitmap> sources_;
    std::vector<render_state> states_;
};

// The frame drawn by pixman: nearest-filter scale transforms, SRC, OVER and ADD; a tinted
// sprite is first multiplied by its colour into a scratch image.
class pixman_frame {
public:
    // Tints are not prepared here: unlike routines_frame, draw() makes them each time.
    pixman_frame(const typical_frame& frame, int scale)
        : frame_(frame),
          scale_(scale),
          width_(typical_frame::width * scale),
          height_(typical_frame::height * scale),
          pixels_(std::size_t(width_) * height_) {
        for (const straight_image& image : frame.images) {
            // The pixman images point into these buffers. Growing the outer vector moves the inner
            // ones but keeps their storage, so earlier pointers stay valid.
            image_pixels_.emplace_back(image.pixels.size());
            std::transform(image.pixels.begin(), image.pixels.end(), image_pixels_.back().begin(),
                           premultiplied);
            // The last argument is the row length in bytes, hence four for each pixel.
            images_.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height,
                                                       image_pixels_.back().data(),
                                                       image.width * 4));
            pixman_image_set_filter(images_.back(), PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
        target_ =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, pixels_.data(), width_ * 4);
        // Without given bits pixman allocates the storage itself. 64 x 64 is the sprite size, and
        // a tinted source must fit in it.
        scratch_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, nullptr, 0);
        pixman_image_set_filter(scratch_, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    // A copy would release the same images twice and draw into the pixels of the object it came
    // from.
    pixman_frame(const pixman_frame&) = delete;
    pixman_frame& operator=(const pixman_frame&) = delete;
    void set_tint_step(int k) { tint_step_ = k; }
    ~pixman_frame() {
        // This runs before the members are destroyed, so the images go before the pixel buffers
        // they point into.
        for (pixman_image_t* image : images_)
            pixman_image_unref(image);
        pixman_image_unref(scratch_);
        pixman_image_unref(target_);
    }

    void draw() {
        const pixman_color_t black{0, 0, 0, 0xffff};
        const pixman_rectangle16_t whole{0, 0, static_cast<std::uint16_t>(width_),
                                         static_cast<std::uint16_t>(height_)};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, target_, &black, 1, &whole);
        for (const frame_draw& d : frame_.draws) {
            if (d.fill) {
                auto channel = [&](int shift) {
                    // Premultiplied first and then widened to 16 bits: 200 at alpha 160 gives 125,
                    // and 125 * 257 = 0x7d7d. The factor 257 takes 255 to exactly 65535.
                    return static_cast<std::uint16_t>(((d.color >> shift) & 0xff) * d.alpha / 255 *
                                                      257);
                };
                const pixman_color_t c{channel(16), channel(8), channel(0),
                                       static_cast<std::uint16_t>(d.alpha * 257)};
                const pixman_rectangle16_t r{
                    static_cast<std::int16_t>(d.target.x0 * scale_),
                    static_cast<std::int16_t>(d.target.y0 * scale_),
                    static_cast<std::uint16_t>((d.target.x1 - d.target.x0) * scale_),
                    static_cast<std::uint16_t>((d.target.y1 - d.target.y0) * scale_)};
                pixman_image_fill_rectangles(PIXMAN_OP_OVER, target_, &c, 1, &r);
                continue;
            }
            pixman_image_t* source = images_[d.image];
            std::int32_t sx = d.source.x0, sy = d.source.y0;
            const std::int32_t w = d.source.x1 - d.source.x0, h = d.source.y1 - d.source.y0;
            if (d.color != 0xffffff) {
                const std::uint32_t color = stepped_tint(d.color, tint_step_);
                auto channel = [&](int shift) {
                    return static_cast<std::uint16_t>(((color >> shift) & 0xff) * 257);
                };
                const pixman_color_t tint{channel(16), channel(8), channel(0), 0xffff};
                pixman_image_t* mask = pixman_image_create_solid_fill(&tint);
                // Makes the mask scale each channel by its own value. Otherwise only the mask's
                // alpha would count, which is full, and the tint would have no effect.
                pixman_image_set_component_alpha(mask, 1);
                // The sprite's alpha survives because the mask's alpha is full. The result lands
                // at the scratch image's corner, so the source offset is zero from here on.
                pixman_image_composite32(PIXMAN_OP_SRC, source, mask, scratch_, sx, sy, 0, 0, 0, 0,
                                         w, h);
                pixman_image_unref(mask);
                source = scratch_;
                sx = sy = 0;
            }
            // Target pixel (x, y) of the draw samples source (sx + x / s, sy + y / s), or from
            // the right when mirrored.
            const pixman_fixed_t step = pixman_int_to_fixed(1) / scale_;
            pixman_transform_t transform;
            pixman_transform_init_scale(&transform, d.mirrored ? -step : step, step);
            // With a negative step the sampling starts from the right edge. Pixels are sampled at
            // their centres, so at scale 1 target column 0 reads sx + w - 0.5, the last column of
            // the source.
            if (d.mirrored)
                transform.matrix[0][2] = pixman_int_to_fixed(sx + w);
            pixman_image_set_transform(source, &transform);
            pixman_image_t* mask = nullptr;
            // A solid mask with alpha alone scales colour and alpha of the source alike, as fits
            // premultiplied pixels.
            if (d.alpha != 255) {
                const pixman_color_t fade{0, 0, 0, static_cast<std::uint16_t>(d.alpha * 257)};
                mask = pixman_image_create_solid_fill(&fade);
            }
            const pixman_op_t op = d.mode == blend::none  ? PIXMAN_OP_SRC
                                   : d.mode == blend::add ? PIXMAN_OP_ADD
                                                          : PIXMAN_OP_OVER;
            // Source offsets go through the transform as well, so they are given in scaled pixels:
            // sx = 64 at scale 2 is passed as 128 and comes back as 64. A mirrored draw passes 0
            // for x because its translation already holds the offset.
            pixman_image_composite32(op, source, mask, target_, d.mirrored ? 0 : sx * scale_,
                                     sy * scale_, 0, 0, d.target.x0 * scale_, d.target.y0 * scale_,
                                     w * scale_, h * scale_);
            if (mask)
                pixman_image_unref(mask);
            // The next draw may tint from this same image, and that step copies without scaling,
            // so it relies on finding no transform.
            pixman_image_set_transform(source, nullptr);
        }
    }

    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        // Dropping the alpha byte gives the same form as routines_frame::pixel, so the two can be
        // compared directly.
        return pixels_[std::size_t(y) * width_ + x] & 0xffffff;
    }

private:
    const typical_frame& frame_;
    int scale_;
    std::int32_t width_, height_;
    std::vector<std::uint32_t> pixels_;
    // Premultiplied pixels behind images_, one buffer for each image in the same order.
    std::vector<std::vector<std::uint32_t>> image_pixels_;
    std::vector<pixman_image_t*> images_;
    pixman_image_t* target_;
    pixman_image_t* scratch_;
    int tint_step_ = 0;
};

}  // namespace tarvine::glimmora::software_driver::testing
