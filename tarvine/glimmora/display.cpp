/*
 * Carries drawing from canvas space to whichever driver object is open, and manages that driver's
 * life. A call that draws a shape gives up when impl_ is null, converts positions through a
 * window_mapping built from the driver's current settings and, where it has a bitmap, swaps it for
 * the driver's own record through native_of. Opening anew, closing and destruction share
 * destroy_driver, which drops those records before the driver. The current-display pointer is
 * common to the whole process, while the title and the frame count belong to one display and
 * outlast its drivers.
 */
#include "tarvine/glimmora/display.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/throw_exception.hpp>

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/display_driver.hpp"
#include "tarvine/glimmora/display_impl.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/native_bitmap.hpp"
#include "tarvine/libs/sdl/sdl_surface.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::glimmora {

namespace {

// Not owned: a constructor sets it, and a destructor clears it only when it still points to the
// display being destroyed.
display* current_display = nullptr;

// Rectangle edges and lines are clamped rather than refused: a clip edge at the int32 limit, times
// a scale of 2, stays at the limit instead of wrapping round to the other side of the window.
std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool fits_int32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// Canvas coordinates to window pixels under calibrated settings.
class window_mapping {
public:
    // Scale and margins are held in 64 bits so that the integer products below cannot overflow.
    // With pixel_scale 2 and margins.x0 10, canvas x 100 becomes window x 100 * 2 - 10 = 190. The
    // draw calls build a new mapping each time, because a resize or reopen changes the settings.
    explicit window_mapping(const display_settings& s)
        : scale_(s.pixel_scale), dx_(s.margins.x0), dy_(s.margins.y0) {}

    rect<float> operator()(const rect<float>& r) const {
        const auto s = static_cast<float>(scale_);
        const auto dx = static_cast<float>(dx_), dy = static_cast<float>(dy_);
        return {r.x0 * s - dx, r.y0 * s - dy, r.x1 * s - dx, r.y1 * s - dy};
    }
    rect<int> operator()(const rect<int>& r) const { return {x(r.x0), y(r.y0), x(r.x1), y(r.y1)}; }
    std::int32_t y(std::int32_t v) const { return saturated(v * scale_ - dy_); }
    std::int32_t x(std::int32_t v) const { return saturated(v * scale_ - dx_); }
    // The position in 16.16; false when it does not fit.
    bool operator()(const fixed_vertex& v, fixed_vertex& out) const {
        // The margins are whole pixels, so they are scaled to 16.16 before the subtraction: x 100
        // is 6553600, and twice that less 10 * 65536 is 12451840, which is 190 in 16.16. A
        // position of 32768 pixels or more does not fit; clamping a single corner would distort
        // the shape, so the vertex is refused.
        const std::int64_t x = v.x * scale_ - dx_ * 65536, y = v.y * scale_ - dy_ * 65536;
        if (!fits_int32(x) || !fits_int32(y))
            return false;
        out = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), v.u, v.v};
        return true;
    }

private:
    std::int64_t scale_, dx_, dy_;
};

// Stops at the first vertex that does not fit and leaves `out` partly written, so its contents
// count only when the result is true.
bool map_quad(const window_mapping& map, const fixed_quad& vertices, fixed_quad& out) {
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!map(vertices[i], out[i]))
            return false;
    return true;
}

// The driver names to try, in order.
std::vector<std::string> names_to_try(const std::string& requested) {
    // "opengl3" gives "opengl3", "software"; an empty name or "software" gives "software" alone,
    // so that no driver is tried twice.
    std::vector<std::string> names;
    if (!requested.empty())
        names.push_back(requested);
    if (requested != "software")
        names.emplace_back("software");
    return names;
}

}  // namespace

display::display() {
    current_display = this;
}

display::display(const display_settings& s) : display() {
    open(s);
}

display::~display() {
    destroy_driver();
    // A display constructed later has already taken the pointer and must keep it when an older one
    // goes.
    if (current_display == this)
        current_display = nullptr;
}

display* display::get_current() {
    return current_display;
}

void display::destroy_driver() {
    // The records go first, while the driver that made them still exists. native_of recognises a
    // record by its owner's address, so one that outlived its driver could pass for a record of a
    // new driver allocated at the same place.
    release_native_bitmaps();
    impl_.reset();
}

void display::open(display_settings s) {
    // The title is the display's own: settings without one keep it, so that the window a change
    // of driver makes anew shows it as the old one did, and the driver's settings hold it too.
    if (s.title.empty())
        s.title = title_;
    title_ = s.title;
    const point resolution = desktop_size();
    s.calibrate(resolution);
    // A false result can come after the window was already partly changed, so the old driver is
    // then replaced as a whole and not used further.
    if (impl_ && impl_->reopen(s))
        return;
    destroy_driver();
    for (const std::string& name : names_to_try(s.driver)) {
        const display_driver* driver = find_display_driver(name);
        if (!driver)
            continue;
        // Each name starts again from the calibrated settings: at scale 3 a driver is tried at 3,
        // 2 and 1 before the next name gets its turn, again at 3. The copy names the driver being
        // tried, not the one requested.
        display_settings c = s;
        c.driver = driver->name;
        for (;;) {
            try {
                impl_ = driver->factory(c);
                return;
            } catch (const exception&) {
                // Below scale 1 there is nothing left to try, so the next name follows. An
                // exception of another type is not caught here and leaves the display closed, as
                // the old driver is already gone.
                if (c.pixel_scale <= 1)
                    break;
            }
            --c.pixel_scale;
            c.fit_to(resolution);
        }
    }
    log_message(4, "No display driver could be opened.");
    BOOST_THROW_EXCEPTION(exception());
}

void display::close() {
    destroy_driver();
}

const display_settings& display::settings() const {
    if (!impl_)
        throw std::logic_error("display: the settings of a closed display");
    return impl_->settings();
}

void display::resize(point canvas_size) {
    if (impl_)
        impl_->resize_window(canvas_size);
}

void display::sync_with_window() {
    if (impl_)
        impl_->sync_with_window();
}

void display::restore() {}

unsigned display::window_state() const {
    SDL_Window* window = sdl_window();
    if (!window)
        return 0;
    // SDL's flags are translated one by one, so that callers depend only on the values of
    // window_state_flags.
    const std::uint32_t flags = sdl::get_window_flags(window);
    unsigned state = window_open;
    if (flags & sdl::window_minimized)
        state |= window_minimized;
    if (flags & sdl::window_maximized)
        state |= window_maximized;
    if (flags & sdl::window_input_focus)
        state |= window_input_focus;
    if (flags & sdl::window_mouse_focus)
        state |= window_mouse_focus;
    return state;
}

void display::raise() {
    if (SDL_Window* window = sdl_window())
        sdl::raise_window(window);
}

SDL_Window* display::sdl_window() const {
    return impl_ ? impl_->window() : nullptr;
}

void display::set_title(const std::string& t) {
    // Stored even while closed: the next open uses it when its settings bring no title.
    title_ = t;
    if (impl_)
        impl_->set_title(title_);
}

void display::set_icon(const bitmap& b) {
    const point s = b.size();
    std::vector<std::uint32_t> pixels;
    // A negative size counts as 0 here; converted to size_t it would ask for an enormous
    // reservation.
    pixels.reserve(std::size_t(std::max(s.x, 0)) * std::size_t(std::max(s.y, 0)));
    // The exclusive or inverts the top byte and leaves the colour alone: 0x40ff0000 becomes
    // 0xbfff0000.
    for (std::int32_t y = 0; y < s.y; ++y) {
        const std::uint32_t* row = b.row(y);
        // Transparency 0 (opaque) is SDL's alpha 255.
        for (std::int32_t x = 0; x < s.x; ++x)
            pixels.push_back(row[x] ^ 0xff000000u);
    }
    SDL_Surface* surface = sdl::create_argb_surface(s.x, s.y, pixels.data());
    if (SDL_Window* window = sdl_window())
        sdl::set_window_icon(window, surface);
    sdl::free_surface(surface);
}

bitmap display::read_pixels() const {
    return impl_ ? impl_->read_pixels() : bitmap();
}

std::vector<std::string> display::driver_names() {
    std::vector<std::string> names;
    for (const display_driver* d = first_display_driver(); d; d = d->next_driver)
        names.emplace_back(d->name);
    return names;
}

// The caller must have checked impl_, since a missing record is made through it. Null stands for
// drawing without a bitmap and is handed on as null. The record stays with the bitmap's data, so
// later draws by the same driver find it again.
native_bitmap* display::native_of(const bitmap* b) {
    if (!b)
        return nullptr;
    bitmap_data& data = b->data();
    // A record of another driver (of another display) cannot be drawn by this one.
    if (!data.native() || data.native()->owner() != impl_.get())
        data.set_native(impl_->create_native_bitmap(*b));
    return data.native();
}

void display::clear(unsigned flags) {
    if (impl_)
        impl_->clear(flags);
}

void display::draw(const bitmap& source, const rect<float>& destination,
                   const rect<float>& source_rect, const render_state& state) {
    // The sides are compared for equality only, so a rectangle with x0 greater than x1 still
    // reaches the driver.
    if (!impl_ || destination.x0 == destination.x1 || destination.y0 == destination.y1 ||
        source_rect.x0 == source_rect.x1 || source_rect.y0 == source_rect.y1)
        return;
    const rect<float> mapped = window_mapping(impl_->settings())(destination);
    native_of(&source)->draw(mapped, source_rect, state);
}

void display::fill(std::uint32_t color, const std::optional<rect<float>>& area,
                   const render_state& state) {
    if (!impl_)
        return;
    const point canvas = impl_->settings().canvas_size;
    const rect<float> whole{0, 0, static_cast<float>(canvas.x), static_cast<float>(canvas.y)};
    impl_->fill(window_mapping(impl_->settings())(area.value_or(whole)), color, state);
}

void display::render_reflection(const rect<int>& area, int line) {
    if (!impl_)
        return;
    // The line goes through the same vertical mapping as the area, so the two keep their relative
    // position in the window.
    const window_mapping map(impl_->settings());
    impl_->render_reflection(map(area), map.y(line));
}

void display::draw_quad(const fixed_quad& vertices, const bitmap* source,
                        const render_state& state) {
    fixed_quad mapped;
    // The test of impl_ has to come first, as both the mapping and native_of use the driver.
    if (impl_ && map_quad(window_mapping(impl_->settings()), vertices, mapped))
        impl_->draw_quad(mapped, native_of(source), state);
}

void display::draw_quad_clipped(const fixed_quad& vertices, const bitmap* source,
                                const render_state& state, const rect<int>& clip) {
    if (!impl_)
        return;
    const window_mapping map(impl_->settings());
    fixed_quad mapped;
    if (map_quad(map, vertices, mapped))
        impl_->draw_quad_clipped(mapped, native_of(source), state, map(clip));
}

void display::draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices,
                        std::size_t index_count, const std::uint16_t* indices, const bitmap* source,
                        const render_state& state, const rect<int>& clip) {
    if (!impl_)
        return;
    // Grown, never shrunk, so that steady mesh drawing does not allocate.
    static std::vector<fixed_vertex> mapped;
    // The buffer is shared by all displays and may be longer than this mesh, so the driver is
    // given vertex_count as well; the next call overwrites the contents.
    if (mapped.size() < vertex_count)
        mapped.resize(vertex_count);
    const window_mapping map(impl_->settings());
    // One vertex out of range drops the whole mesh, because triangles share vertices through the
    // indices. The indices pass unchanged, as the mapping keeps the order of the vertices.
    for (std::size_t i = 0; i < vertex_count; ++i)
        if (!map(vertices[i], mapped[i]))
            return;
    impl_->draw_mesh(vertex_count, mapped.data(), index_count, indices, native_of(source), state,
                     map(clip));
}

void display::present() {
    if (impl_) {
        // The frame is counted after the driver returns, so a present that raises is not counted.
        impl_->present();
        ++frames_presented_;
    }
}

point display::size() const {
    return impl_ ? impl_->settings().canvas_size : point{};
}

point desktop_size() {
    // The initialiser runs on the first call only, so the fallback size, once taken, also holds
    // for the rest of the run.
    static const point size = [] {
        const auto mode = sdl::get_desktop_display_mode(sdl::get_primary_display());
        if (!mode) {
            log_message(4, "Error getting desktop display mode: %s", sdl::get_error());
            return point{640, 480};
        }
        return point{mode->width, mode->height};
    }();
    return size;
}

}  // namespace tarvine::glimmora
