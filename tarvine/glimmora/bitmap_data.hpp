#pragma once

// The pixel storage that bitmaps share: a colour plane and a light plane of one size, each
// allocated on first need, with what the display drivers keep for it: one native bitmap of the
// current driver and the transformed copies of the colour plane. Bitmaps write a data only while
// they hold its one reference (copy-on-write), and every write drops the native bitmap, the
// copies and the pixel scan first.
//
// A plane is either unallocated (no elements, bounds (0, 0, 0, 0)), reading as all 0xff000000
// (colour) or all 0 (light, dark), or allocated with bounds (0, 0, width, height) in canonical
// layout: the software routines take element (0, 0) and the width as row pitch.
//
// Everything but the reference count is used on the main thread only.

#include <cstdint>
#include <memory>

#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/region_opacity.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"
#include "tarvine/glimmora/software/sw_draw.hpp"
#include "tarvine/glimmora/transformed_copies.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::glimmora {

class bitmap;
class native_bitmap;

// Size, hot spot and colour plane of a data, with its atomic reference count.
template <typename T>
class bitmap_data_base
    : public boost::intrusive_ref_counter<bitmap_data_base<T>, boost::thread_safe_counter> {
public:
    bitmap_data_base(const bitmap_data_base&) = delete;
    bitmap_data_base& operator=(const bitmap_data_base&) = delete;
    virtual ~bitmap_data_base() = default;

protected:
    bitmap_data_base(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

    std::int32_t width_;
    std::int32_t height_;
    // The point that a render context's draw_at_hot_spot puts at its origin; may lie outside.
    point hot_spot_;
    multi_array<T, 2> pixels_;
};

class bitmap_data final : public bitmap_data_base<unsigned int>,
                          public software_driver::pixel_source {
public:
    using plane = multi_array<unsigned int, 2>;

    // What every pixel of an unallocated colour plane reads as: fully transparent black.
    static constexpr std::uint32_t unwritten_color = 0xff000000u;

    // 0 by 0, scanned with nothing found.
    bitmap_data();
    // Both planes unallocated. Raises std::invalid_argument for a negative side.
    bitmap_data(std::int32_t width, std::int32_t height);
    // A copy of the image's pixels in canonical layout, whatever the image's layout; the hot
    // spot is minus the image's minimum corner.
    explicit bitmap_data(const plane& image);
    ~bitmap_data() override;

    // The data of every empty bitmap, made on first use and held until exit, so that its count
    // never drops below 2 while a bitmap refers to it and a write always detaches from it.
    static bitmap_data& shared_empty();

    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    bool empty() const override { return width_ == 0 && height_ == 0; }
    point hot_spot() const { return hot_spot_; }

    // From one scan of the colour plane, kept until the next write. An unallocated plane of a
    // data with pixels reads as fully transparent, so it counts as keyed: not opaque.
    bool is_opaque() const override;
    bool has_translucent_pixels() const override;
    software_driver::region_pixels pixels_in(const rect<std::int32_t>& r) const override;

    // Tells the OpenGL driver to build mipmaps for the data's texture.
    bool mipmap() const { return mipmap_; }

    const plane& pixels() const { return pixels_; }
    const plane& light_pixels() const { return light_pixels_; }

    // Allocate the plane (all 0xff000000, or all 0) when it is unallocated and the data has
    // pixels; what the plane reads as does not change, so shared data may do it.
    void ensure_pixels();
    void ensure_light();
    // Row y of the colour plane, allocated first.
    const std::uint32_t* row(std::int32_t y);

    // The colour plane under the key, kept in the transformed-copy cache (transformed_copies):
    // the own plane, allocated first, for the default key; valid until the next write.
    const plane& transformed_pixels(const color_key& key) override;
    std::array<const plane*, 2> transformed_pixels(const color_key& first,
                                                   const color_key& second) override;
    bool asked_before(const color_key& key) override { return transformed_.asked_before(key); }
    const transformed_copies& copies() const { return transformed_; }

    // Forgets the pixel scan and releases the native bitmap.
    void invalidate();
    // Destroys the native bitmap and the transformed copies and leaves the native list.
    void release_native();

    native_bitmap* native() const { return native_.get(); }
    // Takes the native bitmap, destroying the one held before, and joins the native list.
    void set_native(std::unique_ptr<native_bitmap> native);

    // Bytes of both planes and of every transformed copy.
    std::uint64_t bytes_in_use() const;

private:
    friend class bitmap;
    friend void release_native_bitmaps();
    friend std::uint64_t bitmap_memory_in_use();

    struct list_head_tag {};
    explicit bitmap_data(list_head_tag);
    // The head of the ring of data that hold a native bitmap.
    static bitmap_data& native_list_head();
    bool linked() const { return next_ != this; }
    void unlink();

    void scan() const;

    // Writes, for bitmaps that hold the only reference and have invalidated it.
    bitmap_data* copy() const;
    std::uint32_t* writable_row(std::int32_t y);
    std::uint32_t* writable_light_row(std::int32_t y);
    void clear_light() { light_pixels_ = plane(); }
    void clear_colour();
    void set_mipmap(bool on) { mipmap_ = on; }
    // Pixel repetition by the factor; smooth: Scale2x while the factor is even, then Scale3x
    // while it divides by 3, then repetition by what is left.
    void enlarge(std::int32_t factor, bool smooth);
    void shrink(std::int32_t factor);
    // Both planes allocated, as the target of the software routines.
    software_driver::pixel_target drawing_target();

    transformed_copies transformed_;
    plane light_pixels_;
    std::unique_ptr<native_bitmap> native_;
    mutable region_opacity regions_;
    mutable bool scanned_ = false;
    mutable bool has_transparent_ = false;
    mutable bool has_translucent_ = false;
    bool mipmap_ = false;
    bitmap_data* prev_;
    bitmap_data* next_;
};

// Releases the native bitmap and the transformed copies of every data in the native list,
// which is empty afterwards. The display calls it before it destroys or replaces its driver.
void release_native_bitmaps();

// Bytes of the planes and copies of every data in the native list.
std::uint64_t bitmap_memory_in_use();

}  // namespace tarvine::glimmora
