/*
 * Holds the pixels behind bitmaps, creating each plane only when it is needed, and caches what is
 * derived from the colour plane. The scan results, region answers, transformed copies and native
 * bitmap stay valid until invalidate, which writers must call before they change colours. Data
 * with a native bitmap hang in a ring around a static head, and the two free functions at the end
 * walk that ring to release them or add up their memory. Resizing builds complete new planes
 * before it replaces the old ones.
 */
#include "tarvine/glimmora/bitmap_data.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "tarvine/glimmora/native_bitmap.hpp"
#include "tarvine/glimmora/pixel_scalers.hpp"
#include "tarvine/image/image_operations.hpp"

namespace tarvine::glimmora {

namespace {

std::int32_t checked_side(std::int32_t side) {
    if (side < 0)
        throw std::invalid_argument("bitmap: negative width or height");
    return side;
}

// value * factor, refused past the int32 range (sizes and hot spots of enlarged bitmaps, the
// hot spot of an image at the far end of the range).
std::int32_t checked_product(std::int64_t value, std::int64_t factor) {
    // The callers pass 32-bit values, so the 64-bit product cannot overflow before it is compared
    // with the range.
    const std::int64_t product = value * factor;
    if (product < std::numeric_limits<std::int32_t>::min() ||
        product > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("bitmap: size or hot spot out of range");
    return static_cast<std::int32_t>(product);
}

// Only the lowest value fails: -2147483648 negated is 2147483648, one past the largest int32, and
// raises std::length_error.
std::int32_t checked_negation(std::int32_t value) {
    return checked_product(value, -1);
}

std::uint64_t plane_bytes(const bitmap_data::plane& p) {
    return std::uint64_t{p.elements.size()} * sizeof(unsigned int);
}

// The side after reduction: at least 1.
std::int32_t reduced_side(std::int32_t side, std::int32_t factor) {
    // A side of 5 reduced by 8 gives 0 by division and is raised to 1.
    return std::max(side / factor, 1);
}

}  // namespace

// Pointing prev_ and next_ at the object itself marks it as outside the native list, which is what
// linked() tests.
bitmap_data::bitmap_data() : bitmap_data_base(0, 0), scanned_(true), prev_(this), next_(this) {}

bitmap_data::bitmap_data(std::int32_t width, std::int32_t height)
    : bitmap_data_base(checked_side(width), checked_side(height)), prev_(this), next_(this) {}

bitmap_data::bitmap_data(const plane& image)
    : bitmap_data_base(image.width(), image.height()), prev_(this), next_(this) {
    // An image whose minimum corner is (-3, -2) gets the hot spot (3, 2), the place of its origin
    // once the corner has moved to (0, 0).
    hot_spot_ = {checked_negation(image.x0), checked_negation(image.y0)};
    // Read by position: the routines rely on the canonical layout, whatever the image's is.
    plane copy(width_, height_);
    for (std::int32_t y = 0; y < height_; ++y)
        for (std::int32_t x = 0; x < width_; ++x)
            copy(x, y) = image(image.x0 + x, image.y0 + y);
    pixels_ = std::move(copy);
}

bitmap_data::bitmap_data(list_head_tag) : bitmap_data_base(0, 0), prev_(this), next_(this) {}

bitmap_data::~bitmap_data() {
    scanned_ = false;
    // Besides freeing the native bitmap this leaves the ring, whose neighbours would otherwise
    // keep pointers to destroyed data.
    release_native();
}

bitmap_data& bitmap_data::shared_empty() {
    static const boost::intrusive_ptr<bitmap_data> empty(new bitmap_data());
    return *empty;
}

// The head carries no native bitmap and only marks where the ring begins and ends, so walks start
// at its next_ and stop when they return to it.
bitmap_data& bitmap_data::native_list_head() {
    static bitmap_data head{list_head_tag{}};
    return head;
}

// Sorts pixels by their top byte, the transparency: 0xff is fully transparent, 0x01 to 0xfe
// translucent, 0x00 opaque. The results are mutable members, so const queries can fill them in on
// first use.
void bitmap_data::scan() const {
    if (scanned_)
        return;
    has_transparent_ = has_translucent_ = false;
    if (pixels_.elements.empty()) {
        // An unwritten plane reads as fully transparent wherever there are pixels; with a side of
        // 0 there is nothing to find.
        has_transparent_ = width_ != 0 && height_ != 0;
    } else {
        for (const unsigned int p : pixels_.elements) {
            if (p >= unwritten_color)
                has_transparent_ = true;
            else if (p >= 0x01000000u)
                has_translucent_ = true;
            // Once both kinds are found, further pixels cannot change the answer.
            if (has_transparent_ && has_translucent_)
                break;
        }
    }
    scanned_ = true;
}

bool bitmap_data::is_opaque() const {
    scan();
    return !has_transparent_ && !has_translucent_;
}

bool bitmap_data::has_translucent_pixels() const {
    scan();
    return has_translucent_;
}

software_driver::region_pixels bitmap_data::pixels_in(const rect<std::int32_t>& r) const {
    // Each pixel of an unallocated plane is invisible, so the answer is known without the region
    // cache, which needs elements to read.
    if (pixels_.elements.empty())
        return software_driver::region_pixels::opaque_or_invisible;
    return regions_.of(pixels_.elements.data(), width_, r);
}

void bitmap_data::ensure_pixels() {
    if (pixels_.elements.empty() && width_ != 0 && height_ != 0) {
        // The plane is filled before it is moved into place, so a failed allocation leaves the
        // data unallocated and still reading the same.
        plane p(width_, height_);
        std::fill(p.elements.begin(), p.elements.end(), unwritten_color);
        pixels_ = std::move(p);
    }
}

void bitmap_data::ensure_light() {
    // No fill follows here, unlike for colour: the light plane depends on a new plane starting out
    // as all 0.
    if (light_pixels_.elements.empty() && width_ != 0 && height_ != 0)
        light_pixels_ = plane(width_, height_);
}

const std::uint32_t* bitmap_data::row(std::int32_t y) {
    return writable_row(y);
}

const bitmap_data::plane& bitmap_data::transformed_pixels(const color_key& key) {
    // The cache works from pixels_, and for the default key it returns that very plane, so the
    // plane must exist first.
    ensure_pixels();
    return transformed_.get(pixels_, key);
}

std::array<const bitmap_data::plane*, 2> bitmap_data::transformed_pixels(const color_key& first,
                                                                         const color_key& second) {
    ensure_pixels();
    return transformed_.get(pixels_, first, second);
}

void bitmap_data::invalidate() {
    scanned_ = false;
    regions_.clear();
    release_native();
}

void bitmap_data::release_native() {
    native_.reset();
    transformed_.clear();
    unlink();
}

// On data outside the ring these assignments only write its own links back to itself, so calling
// this twice does no harm.
void bitmap_data::unlink() {
    prev_->next_ = next_;
    next_->prev_ = prev_;
    prev_ = next_ = this;
}

void bitmap_data::set_native(std::unique_ptr<native_bitmap> native) {
    native_ = std::move(native);
    // Data already in the ring keeps its place when its native bitmap is replaced; inserting it
    // again would corrupt the links.
    if (!linked()) {
        bitmap_data& head = native_list_head();
        prev_ = &head;
        next_ = head.next_;
        // The old first element must be linked back before head.next_ changes; afterwards
        // head.next_ would already be this object.
        head.next_->prev_ = this;
        head.next_ = this;
    }
}

std::uint64_t bitmap_data::bytes_in_use() const {
    return plane_bytes(pixels_) + plane_bytes(light_pixels_) + transformed_.bytes();
}

// Returns data with a count of 0, so the caller must take the first reference. The scan results go
// along because they describe the same pixels; the native bitmap and transformed copies stay
// behind, and the copy starts outside the ring.
bitmap_data* bitmap_data::copy() const {
    auto c = std::make_unique<bitmap_data>(width_, height_);
    c->hot_spot_ = hot_spot_;
    c->pixels_ = pixels_;
    c->light_pixels_ = light_pixels_;
    c->scanned_ = scanned_;
    c->has_transparent_ = has_transparent_;
    c->has_translucent_ = has_translucent_;
    return c.release();
}

std::uint32_t* bitmap_data::writable_row(std::int32_t y) {
    ensure_pixels();
    // The offset is multiplied as size_t, since a large bitmap can exceed int32: row 50000 at
    // width 50000 starts at element 2500000000.
    return pixels_.elements.data() + std::size_t(y) * std::size_t(width_);
}

std::uint32_t* bitmap_data::writable_light_row(std::int32_t y) {
    ensure_light();
    return light_pixels_.elements.data() + std::size_t(y) * std::size_t(width_);
}

void bitmap_data::clear_colour() {
    // On an unallocated plane this fills nothing, which is right because it already reads as this
    // value.
    std::fill(pixels_.elements.begin(), pixels_.elements.end(), unwritten_color);
}

// The factor must not be 1: no pass would run, and the empty local planes would replace the
// pixels. Size and hot spot are computed first, so an overflow raises before any plane is built.
void bitmap_data::enlarge(std::int32_t factor, bool smooth) {
    const std::int32_t width = checked_product(width_, factor),
                       height = checked_product(height_, factor);
    const point hot_spot{checked_product(hot_spot_.x, factor),
                         checked_product(hot_spot_.y, factor)};
    // The passes build new planes and the data takes them after the last, so a failed
    // allocation leaves the data as it was.
    plane colour, light;
    const plane *colour_in = &pixels_, *light_in = &light_pixels_;
    // The first pass reads the data's own planes and later ones read the previous result. Each
    // result is complete before it replaces its input.
    const auto pass = [&](auto scale) {
        colour = scale(*colour_in);
        light = scale(*light_in);
        colour_in = &colour;
        light_in = &light;
    };
    // With smooth, 10 takes one Scale2x pass and leaves 5, which is done by repetition; 6 takes
    // Scale2x and Scale3x and leaves 1, so no repetition follows. Without smooth the whole factor
    // stays in rest.
    std::int32_t rest = factor;
    for (; smooth && rest % 2 == 0; rest /= 2)
        pass([](const plane& p) { return scale2x(p); });
    for (; smooth && rest % 3 == 0; rest /= 3)
        pass([](const plane& p) { return scale3x(p); });
    if (rest != 1)
        pass([rest](const plane& p) { return scale_nearest(p, rest); });
    pixels_ = std::move(colour);
    light_pixels_ = std::move(light);
    // The sides are stored separately because an unallocated plane carries no size of its own, yet
    // the bitmap still grows.
    width_ = width;
    height_ = height;
    hot_spot_ = hot_spot;
}

void bitmap_data::shrink(std::int32_t factor) {
    // Both reduced planes are built before either is stored, so a failed allocation cannot leave
    // colour and light at different sizes.
    plane colour = downscale(pixels_, factor);
    plane light = downscale(light_pixels_, factor);
    pixels_ = std::move(colour);
    light_pixels_ = std::move(light);
    width_ = reduced_side(width_, factor);
    height_ = reduced_side(height_, factor);
    // Rounded down: -1 / 3 gives -1. The quotients lie between the values and 0.
    hot_spot_ = {static_cast<std::int32_t>(software_driver::floor_div(hot_spot_.x, factor)),
                 static_cast<std::int32_t>(software_driver::floor_div(hot_spot_.y, factor))};
}

software_driver::pixel_target bitmap_data::drawing_target() {
    ensure_pixels();
    ensure_light();
    return {pixels_.elements.data(), light_pixels_.elements.data(), width_, width_, height_};
}

void release_native_bitmaps() {
    bitmap_data& head = bitmap_data::native_list_head();
    // The first element is read anew each round, because releasing it takes it out of the ring and
    // points its next_ at itself; following that link would never get back to the head.
    while (head.next_ != &head)
        head.next_->release_native();
}

std::uint64_t bitmap_memory_in_use() {
    const bitmap_data& head = bitmap_data::native_list_head();
    std::uint64_t bytes = 0;
    for (const bitmap_data* d = head.next_; d != &head; d = d->next_)
        bytes += d->bytes_in_use();
    return bytes;
}

}  // namespace tarvine::glimmora
