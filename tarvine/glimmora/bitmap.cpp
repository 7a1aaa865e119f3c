/*
 * Implements image handles that share pixel data until one of them is changed. Reads go straight
 * to the shared bitmap_data; changes first give the handle data of its own, and changes to colour
 * also drop what was derived from the old pixels. That order matters, because invalidating before
 * detaching would throw away what the other handles still use. Resizing checks its factors and
 * then hands over to the data, while drawing passes the data's planes to the software routines.
 * Each handle owns one counted reference, exchanged only after its replacement exists.
 */
#include "tarvine/glimmora/bitmap.hpp"

#include <stdexcept>
#include <utility>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/software/sw_draw.hpp"
#include "tarvine/libs/sdl/sdl_surface.hpp"

namespace tarvine::glimmora {

namespace {

// Adds the reference that the returned raw pointer stands for, to be given back by one drop. It
// serves new data too, whose count starts at 0.
bitmap_data* share(bitmap_data& data) {
    intrusive_ptr_add_ref(&data);
    return &data;
}

void drop(bitmap_data* data) {
    intrusive_ptr_release(data);
}

// The sides are checked before emptiness counts, so (0, -1) raises instead of giving the empty
// data. The caller decides what counts as empty, as the two constructors differ there.
bitmap_data* sized_data(std::int32_t width, std::int32_t height, bool empty) {
    if (width < 0 || height < 0)
        throw std::invalid_argument("bitmap: negative width or height");
    return share(empty ? bitmap_data::shared_empty() : *new bitmap_data(width, height));
}

void check_factor(std::int32_t factor) {
    if (factor < 1)
        throw std::invalid_argument("bitmap: scaling factor below 1");
}

software_driver::pixel_source* source_of(const bitmap* b) {
    return b ? &b->data() : nullptr;
}

}  // namespace

bitmap::bitmap() : data_(share(bitmap_data::shared_empty())) {}

bitmap::bitmap(std::int32_t width, std::int32_t height)
    : data_(sized_data(width, height, width == 0 || height == 0)) {}

bitmap::bitmap(point size) : data_(sized_data(size.x, size.y, size.x == 0 && size.y == 0)) {}

bitmap::bitmap(const multi_array<unsigned int, 2>& image)
    : data_(share(image.elements.empty() ? bitmap_data::shared_empty() : *new bitmap_data(image))) {
}

bitmap::bitmap(SDL_Surface* surface, bool opaque) : data_(import_surface(surface, opaque)) {}

bitmap_data* bitmap::import_surface(SDL_Surface* surface, bool opaque) {
    const sdl::argb_surface converted(surface);
    const std::int32_t width = converted.width(), height = converted.height();
    if (width == 0 || height == 0)
        return share(bitmap_data::shared_empty());
    // The local pointer frees the data if a row allocation throws. On success, share adds the
    // handle's reference before the local one goes, so the count passes from 1 to 2 and back to 1.
    const boost::intrusive_ptr<bitmap_data> data(new bitmap_data(width, height));
    // SDL's alpha A becomes the transparency 255 - A.
    const std::uint32_t keep = opaque ? 0x00ffffffu : 0xffffffffu;
    // Flipping all bits of the top byte computes 255 - A without touching the colours: 0x40112233
    // becomes 0xbf112233. With opaque the byte is masked to 0 and stays 0.
    const std::uint32_t flip = opaque ? 0u : 0xff000000u;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* in = converted.row(y);
        std::uint32_t* out = data->writable_row(y);
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = (in[x] & keep) ^ flip;
    }
    return share(*data);
}

bitmap::bitmap(const bitmap& other) : render_target(), data_(share(*other.data_)) {}

bitmap& bitmap::operator=(const bitmap& other) {
    // The new reference is taken before the old one is dropped, so assigning a bitmap to itself
    // cannot free its data.
    bitmap_data* old = std::exchange(data_, share(*other.data_));
    drop(old);
    return *this;
}

bitmap::~bitmap() {
    drop(data_);
}

point bitmap::size() const {
    return {data_->width(), data_->height()};
}

bool bitmap::empty() const {
    return data_->empty();
}

bool bitmap::is_opaque() const {
    return data_->is_opaque();
}

bool bitmap::has_translucent_pixels() const {
    return data_->has_translucent_pixels();
}

point bitmap::hot_spot() const {
    return data_->hot_spot();
}

bool bitmap::mipmap() const {
    return data_->mipmap();
}

std::uint32_t bitmap::pixel(point p) const {
    const auto& plane = data_->pixels();
    // An unallocated plane has no elements to index, so its uniform value is returned instead.
    return plane.elements.empty() ? bitmap_data::unwritten_color : plane(p.x, p.y);
}

std::uint32_t bitmap::light(point p) const {
    const auto& plane = data_->light_pixels();
    return plane.elements.empty() ? 0 : plane(p.x, p.y);
}

const std::uint32_t* bitmap::row(std::int32_t y) const {
    return data_->row(y);
}

const std::uint32_t* bitmap::light_row(std::int32_t y) const {
    // The writable accessor is used without detaching: it may allocate the plane, but what the
    // plane reads as stays the same for every sharer, and the caller gets a const address.
    return data_->writable_light_row(y);
}

// Leaves the handle as the only holder of its data. The copy is complete before the old reference
// goes, so a failed allocation leaves the bitmap unchanged.
void bitmap::make_unique() {
    if (data_->use_count() < 2)
        return;
    bitmap_data* copy = share(*data_->copy());
    drop(std::exchange(data_, copy));
}

void bitmap::prepare_write() {
    make_unique();
    data_->invalidate();
}

// The cached scan is dropped at this call, not at the writes through the address. After a query
// such as is_opaque, or after copying the bitmap, fetch the row again before writing more.
std::uint32_t* bitmap::row(std::int32_t y) {
    prepare_write();
    return data_->writable_row(y);
}

std::uint32_t* bitmap::pixel(point p) {
    return row(p.y) + p.x;
}

std::uint32_t* bitmap::light_row(std::int32_t y) {
    make_unique();
    return data_->writable_light_row(y);
}

std::uint32_t* bitmap::light(point p) {
    return light_row(p.y) + p.x;
}

void bitmap::set_mipmap(bool on) {
    prepare_write();
    data_->set_mipmap(on);
}

void bitmap::enlarge(std::int32_t factor) {
    enlarge_by(factor, false);
}

void bitmap::enlarge_smooth(std::int32_t factor) {
    enlarge_by(factor, true);
}

void bitmap::enlarge_by(std::int32_t factor, bool smooth) {
    check_factor(factor);
    if (factor == 1)
        return;
    prepare_write();
    data_->enlarge(factor, smooth);
}

void bitmap::shrink(std::int32_t factor) {
    check_factor(factor);
    if (factor == 1)
        return;
    make_unique();
    // Without this return the 0 by 0 data would become 1 by 1, because reduced sides are at least
    // 1.
    if (data_->empty())
        return;
    data_->invalidate();
    data_->shrink(factor);
}

void bitmap::scale(point factors) {
    scale_by(factors, false);
}

void bitmap::scale_smooth(point factors) {
    scale_by(factors, true);
}

// Both factors are checked first, so a bad second one cannot leave the bitmap enlarged only.
// Enlarging before shrinking loses less: with factors (3, 2) a width of 5 goes to 15 and then 7,
// while the reverse order would give 2 and then 6.
void bitmap::scale_by(point factors, bool smooth) {
    check_factor(factors.x);
    check_factor(factors.y);
    make_unique();
    enlarge_by(factors.x, smooth);
    shrink(factors.y);
}

// The two flags work independently. When both are set, the second make_unique finds the data
// already detached and does nothing.
void bitmap::clear(unsigned flags) {
    if (flags & clear_light) {
        make_unique();
        data_->clear_light();
    }
    if (flags & clear_color) {
        make_unique();
        data_->clear_colour();
        data_->invalidate();
    }
}

void bitmap::draw(const bitmap& source, const rect<float>& destination,
                  const rect<float>& source_rect, const render_state& state) {
    // This runs before source.data() is read. A bitmap drawn into itself therefore reads its new
    // data, while another handle that shared the data keeps the old pixels as source.
    prepare_write();
    software_driver::draw_bitmap(data_->drawing_target(), source.data(),
                                 truncate_to_int(destination), truncate_to_int(source_rect), state);
}

void bitmap::fill(std::uint32_t color, const std::optional<rect<float>>& area,
                  const render_state& state) {
    prepare_write();
    const point s = size();
    software_driver::fill(data_->drawing_target(), color,
                          area ? truncate_to_int(*area) : rect<int>{0, 0, s.x, s.y}, state);
}

void bitmap::draw_quad(const fixed_quad& vertices, const bitmap* source,
                       const render_state& state) {
    prepare_write();
    software_driver::draw_quad(data_->drawing_target(), vertices, source_of(source), state);
}

void bitmap::draw_quad_clipped(const fixed_quad& vertices, const bitmap* source,
                               const render_state& state, const rect<int>& clip) {
    prepare_write();
    software_driver::draw_quad_clipped(data_->drawing_target(), vertices, source_of(source), state,
                                       clip);
}

// Drawing lands in the planes at once, so nothing is left to show.
void bitmap::present() {}

}  // namespace tarvine::glimmora
