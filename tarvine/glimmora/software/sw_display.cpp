#include "tarvine/glimmora/software/sw_display.hpp"

#include <algorithm>
#include <cstddef>

#include <boost/throw_exception.hpp>

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

std::uint8_t phase_counter = 0;

pixel_source* sw_display_source_of(native_bitmap* source) {
    return source ? source->data() : nullptr;
}

// Each colour byte of `target` plus the one of `half`, saturating at 255; `half`'s bytes are at
// most 0x7f and its top byte is 0, so the top byte of `target` stays.
std::uint32_t add_saturated(std::uint32_t target, std::uint32_t half) {
    const std::uint32_t sum = (target & 0x7f7f7f7fu) + half;  // no carry between bytes
    const std::uint32_t high = target & 0x80808080u;
    const std::uint32_t overflow = high & sum;
    return (sum ^ high) | ((overflow >> 7) * 0xffu);
}

}  // namespace

sw_display_impl::sw_display_impl(const display_settings& settings) : display_impl(settings) {
    window_ = settings_.create_window(0);
    if (!window_) {
        log_message(4, "Failed to create window.");
        BOOST_THROW_EXCEPTION(exception());
    }
    // The frame is finished on the processor: a GPU backend would add only its start, and on a
    // software GL the compiling of its shaders at the first present.
    renderer_.reset(sdl::create_renderer(window_.get(), sdl::render_backend::processor));
    if (!renderer_) {
        log_message(4, "Failed to create renderer.");
        BOOST_THROW_EXCEPTION(exception());
    }
    log_message(2, "Created renderer.");
    sdl::pump_events();
    resize();
}

sw_display_impl::~sw_display_impl() {
    if (frame_locked_)
        sdl::unlock_texture(texture_.get());
}

std::uint8_t sw_display_impl::reflection_phase() {
    return phase_counter;
}

pixel_target sw_display_impl::target() {
    return {frame_pixels_, light_.data(), width_, width_, height_};
}

void sw_display_impl::resize() {
    log_message(1, "Getting new window surface.");
    int width = 0, height = 0;
    if (sdl::get_current_render_output_size(renderer_.get(), &width, &height)) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
    }
    log_message(1, "Creating %sx%s texture...", width_, height_);
    // The top byte is transparency, not SDL's alpha, and the texture replaces what is shown: a
    // texture without alpha is what the windows' surfaces are, so SDL's software renderer copies
    // it rows at a time instead of converting each pixel.
    sdl::unique_texture texture(sdl::create_texture(renderer_.get(), sdl::pixel_format_xrgb8888,
                                                    sdl::texture_access::streaming, width_,
                                                    height_));
    if (texture)
        sdl::set_texture_blend_mode(texture.get(), sdl::blend_mode::none);
    else
        log_message(4, "Failed to create off-screen texture.");
    // The frame moves into the new texture, or into frame_, before the old texture goes.
    const std::vector<std::uint32_t> held =
        frame_locked_ ? std::vector<std::uint32_t>(frame_pixels_, frame_pixels_ + frame_elements_)
                      : std::move(frame_);
    if (frame_locked_)
        sdl::unlock_texture(texture_.get());
    frame_locked_ = false;
    frame_.clear();
    texture_ = std::move(texture);
    if (texture_)
        missing_texture_logged_ = false;
    place_frame(held.data(), std::min(held.size(), elements()));
    light_.reset(elements());
}

void sw_display_impl::place_frame(const std::uint32_t* from, std::size_t keep) {
    void* pixels = nullptr;
    int pitch = 0;
    if (texture_ && sdl::lock_texture(texture_.get(), &pixels, &pitch)) {
        if (pixels != nullptr && std::int64_t{pitch} == std::int64_t{width_} * 4) {
            frame_pixels_ = static_cast<std::uint32_t*>(pixels);
            frame_locked_ = true;
            if (from != frame_pixels_)
                std::copy(from, from + keep, frame_pixels_);
            std::fill(frame_pixels_ + keep, frame_pixels_ + elements(), 0u);
            frame_elements_ = elements();
            return;
        }
        sdl::unlock_texture(texture_.get());
    }
    std::vector<std::uint32_t> frame(from, from + keep);
    frame.resize(elements());
    frame_ = std::move(frame);
    frame_pixels_ = frame_.data();
    frame_elements_ = elements();
}

std::unique_ptr<native_bitmap> sw_display_impl::create_native_bitmap(const bitmap& b) {
    return std::make_unique<sw_bitmap>(b.data(), *this);
}

void sw_display_impl::fill(const rect<float>& area, std::uint32_t color,
                           const render_state& state) {
    software_driver::fill(target(), color, truncate_to_int(area), state);
}

void sw_display_impl::draw_quad_clipped(const fixed_quad& vertices, native_bitmap* source,
                                        const render_state& state, const rect<int>& clip) {
    draw_quad_by_shape(target(), vertices, sw_display_source_of(source), state, clip);
}

void sw_display_impl::draw_quad(const fixed_quad& vertices, native_bitmap* source,
                                const render_state& state) {
    draw_quad_by_shape(target(), vertices, sw_display_source_of(source), state,
                       {0, 0, width_, height_});
}

void sw_display_impl::present() {
    SDL_Renderer* renderer = renderer_.get();
    if (!texture_) {
        if (!missing_texture_logged_)
            log_message(4, "Error updating texture: %s", "no off-screen texture");
        missing_texture_logged_ = true;
    } else if (frame_locked_) {
        sdl::unlock_texture(texture_.get());
    } else {
        const sdl::rect whole{0, 0, width_, height_};
        if (!sdl::update_texture(texture_.get(), &whole, frame_pixels_, width_ * 4))
            log_message(4, "Error updating texture: %s", sdl::get_error());
    }
    // The texture replaces every pixel of an output of its size, so clearing first only costs a
    // fill of the whole window; an output that has changed size since shows black around it.
    int output_width = 0, output_height = 0;
    const bool covered =
        texture_ && sdl::get_current_render_output_size(renderer, &output_width, &output_height) &&
        output_width == width_ && output_height == height_;
    if (!covered && !sdl::render_clear(renderer))
        log_message(4, "Error clearing screen: %s", sdl::get_error());
    if (texture_) {
        const sdl::frect whole{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
        if (!sdl::render_texture(renderer, texture_.get(), &whole, &whole))
            log_message(4, "Error rendering texture: %s", sdl::get_error());
    }
    sdl::render_present(renderer);
    if (frame_locked_) {
        // SDL's renderers give the same pixels again, as they were; should one not, the frame
        // is taken over from where it was.
        const std::uint32_t* was = frame_pixels_;
        frame_locked_ = false;
        place_frame(was, elements());
    }
}

void sw_display_impl::clear(unsigned flags) {
    // Zero pages again, rather than zeros written into every page.
    if (flags & clear_light)
        light_.reset(light_.size());
    if (flags & clear_color)
        std::fill(frame_pixels_, frame_pixels_ + elements(), 0u);
}

bitmap sw_display_impl::read_pixels() {
    multi_array<unsigned int, 2> image(width_, height_);
    std::copy(frame_pixels_, frame_pixels_ + elements(), image.elements.begin());
    return bitmap(image);
}

void sw_display_impl::render_reflection(const rect<int>& area, int line) {
    const std::uint8_t phase = phase_counter++;
    log_message(1, "sw_driver::render_reflection(%s, %s)", area, line);
    // Cut to the frame: source runs then start at their own column and stay in their row.
    const std::int32_t x0 = std::max(area.x0, 0), x1 = std::min(area.x1, width_);
    const std::int32_t y0 = std::max(area.y0, 0), y1 = std::min(area.y1, height_);
    if (x0 >= x1 || y0 >= y1)
        return;
    ripple_.resize(std::size_t(height_) + 1);
    for (std::size_t k = 0; k < ripple_.size(); ++k)
        ripple_[k] = static_cast<std::uint8_t>((k - phase) & 3);
    const std::int64_t mirrored = 2 * std::int64_t{line};
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::int64_t s = std::clamp<std::int64_t>(
            mirrored - y + ripple_[std::size_t(y)] - ripple_[std::size_t(y) + 1], 0, height_ - 1);
        std::uint32_t* row = frame_pixels_ + std::size_t(y) * std::size_t(width_);
        const std::uint32_t* source = frame_pixels_ + std::size_t(s) * std::size_t(width_);
        for (std::int32_t x = x0; x < x1; ++x)
            row[x] = add_saturated(row[x], (source[x] >> 1) & 0x7f7f7fu);
    }
}

std::unique_ptr<display_impl> create_sw_display(const display_settings& settings) {
    return std::make_unique<sw_display_impl>(settings);
}

}  // namespace tarvine::glimmora::software_driver
