#pragma once

// The image type of the graphics library, and a render target that can be drawn into: a handle
// holding one counted reference to a shared bitmap_data. Copies share the data; a bitmap about
// to be written while it shares its data copies it first (copy-on-write). Drawing into a bitmap
// always goes through the software pixel routines, whatever display driver runs.
//
// Reads (const members) never copy the data; writes (non-const members that hand out writable
// addresses or change pixels) detach, drop the data's native bitmap, transformed copies and
// pixel scan, and allocate what they write. Positions are not checked.

#include <cstddef>
#include <cstdint>

#include "tarvine/glimmora/render_target.hpp"

struct SDL_Surface;

namespace tarvine {
template <typename T, std::size_t Dimensions>
class multi_array;
}  // namespace tarvine

namespace tarvine::glimmora {

class bitmap_data;

class bitmap : public render_target {
public:
    // The shared empty data.
    bitmap();
    // Both planes unallocated; the empty data when either side is 0. Negative sides raise
    // std::invalid_argument.
    bitmap(std::int32_t width, std::int32_t height);
    // The same, but the empty data only when both sides are 0: (0, 7) is a bitmap of its own.
    explicit bitmap(point size);
    // A copy of the image's pixels (0xAARRGGBB, premultiplied) with the hot spot at minus its
    // minimum corner; the empty data for an image without elements.
    explicit bitmap(const multi_array<unsigned int, 2>& image);
    // Takes the surface (null gives the empty bitmap) and frees it on every path. SDL's alpha A
    // becomes the transparency 255 - A, or 0 with `opaque`; the colour channels are kept as they
    // are. Raises std::bad_alloc when SDL cannot convert the surface.
    bitmap(SDL_Surface* surface, bool opaque);

    bitmap(const bitmap& other);
    bitmap& operator=(const bitmap& other);
    ~bitmap() override;

    // --- Reads.
    point size() const override;
    bool empty() const;
    bool is_opaque() const;
    bool has_translucent_pixels() const;
    point hot_spot() const;
    bool mipmap() const;
    // The colour value at p, 0xff000000 where nothing was written; the light value, 0 where
    // nothing was written. Neither allocates.
    std::uint32_t pixel(point p) const;
    std::uint32_t light(point p) const;
    // Row y of the colour plane or of the light plane, allocated on the shared data if needed.
    const std::uint32_t* row(std::int32_t y) const;
    const std::uint32_t* light_row(std::int32_t y) const;

    // The data, for the display and its drivers: they keep their native bitmap and the
    // transformed copies there, and read the planes.
    bitmap_data& data() const { return *data_; }

    // --- Writes.
    std::uint32_t* row(std::int32_t y);
    std::uint32_t* pixel(point p);
    // The light plane does not enter the native bitmap or the copies, so these do not drop them.
    std::uint32_t* light_row(std::int32_t y);
    std::uint32_t* light(point p);
    void set_mipmap(bool on);

    // Pixel repetition by the factor.
    void enlarge(std::int32_t factor);
    // Scale2x while the factor is even, then Scale3x while it divides by 3, then repetition by
    // what is left: 12 gives Scale2x, Scale2x, Scale3x.
    void enlarge_smooth(std::int32_t factor);
    // Each side becomes max(1, side / factor), each pixel the mean of its block, the hot spot
    // divided rounding down.
    void shrink(std::int32_t factor);
    // Enlarges by factors.x, then shrinks by factors.y; always detaches.
    void scale(point factors);
    void scale_smooth(point factors);
    // Factors below 1 raise std::invalid_argument, sizes past the int32 range std::length_error;
    // a factor of 1 changes nothing and does not detach.

    // --- Render target.
    using render_target::draw;
    using render_target::fill;

    // clear_light returns the light plane to unwritten (dark) and keeps the native bitmap;
    // clear_color sets every written colour value to 0xff000000.
    void clear(unsigned flags) override;
    // Rectangles are truncated toward zero.
    void draw(const bitmap& source, const rect<float>& destination, const rect<float>& source_rect,
              const render_state& state) override;
    void fill(std::uint32_t color, const std::optional<rect<float>>& area,
              const render_state& state) override;
    void draw_quad(const fixed_quad& vertices, const bitmap* source,
                   const render_state& state) override;
    void draw_quad_clipped(const fixed_quad& vertices, const bitmap* source,
                           const render_state& state, const rect<int>& clip) override;
    void present() override;

private:
    static bitmap_data* import_surface(SDL_Surface* surface, bool opaque);

    void enlarge_by(std::int32_t factor, bool smooth);
    void scale_by(point factors, bool smooth);
    void make_unique();
    // Detaches and drops what describes the colour pixels.
    void prepare_write();

    bitmap_data* data_;  // never null
};

}  // namespace tarvine::glimmora
