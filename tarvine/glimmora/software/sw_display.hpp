#pragma once

// The display driver "software": draws the whole picture on the processor into a frame and a
// light buffer of the renderer's output size, with the software pixel routines, and shows the
// frame once per present through SDL's software renderer on the window's surface (SDL's choice
// of renderer where the window has no surface) and one streaming texture. The frame is
// the texture's own locked pixels where SDL gives them with rows of the frame's width (its
// renderers keep them from one lock to the next), so that a present copies nothing; else a
// buffer of its own that each present copies into the texture. Its native bitmaps name the
// bitmap's data, whose pixels the routines read directly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarvine/glimmora/display_impl.hpp"
#include "tarvine/glimmora/native_bitmap.hpp"
#include "tarvine/glimmora/software/sw_draw.hpp"
#include "tarvine/glimmora/software/zeroed_plane.hpp"
#include "tarvine/libs/sdl/sdl_render.hpp"

namespace tarvine::glimmora::software_driver {

class sw_display_impl final : public display_impl {
public:
    // Makes the window (no extra flags) and its renderer, pumps events once and
    // resizes. Logs "Failed to create window." or "Failed to create renderer." and raises
    // glimmora::exception when it cannot, having released what it made.
    explicit sw_display_impl(const display_settings& settings);
    // Releases the texture, the renderer, the ripple table, the frame and the light buffer, in
    // this order; then the base destroys the window.
    ~sw_display_impl() override;

    // Frame and light buffer of the renderer's current output size (elements keep their place
    // in storage, new ones are 0) and a new texture of that size. Without a texture the driver
    // goes on drawing into the frame, and presents show nothing of it.
    void resize() override;
    std::unique_ptr<native_bitmap> create_native_bitmap(const bitmap& b) override;
    // The area truncated toward zero.
    void fill(const rect<float>& area, std::uint32_t color, const render_state& state) override;
    void draw_quad_clipped(const fixed_quad& vertices, native_bitmap* source,
                           const render_state& state, const rect<int>& clip) override;
    void draw_quad(const fixed_quad& vertices, native_bitmap* source,
                   const render_state& state) override;
    // Hands the frame to the texture (unlocks it, or copies the frame into it) and shows it,
    // then locks the texture for the next frame; each failing step is logged with SDL's
    // error and the others still run. Without a texture the texture steps are skipped and one
    // line is logged until a resize makes a texture.
    void present() override;
    // clear_light zeroes the light buffer, clear_color the frame (opaque black); no stencil.
    void clear(unsigned flags) override;
    // The frame as stored, top bytes included.
    bitmap read_pixels() override;
    // Adds a dimmed, mirrored and rippled copy of the rows above `line` into the area (cut to
    // the frame): row y takes source row 2 * line - y + r(y) - r(y + 1), limited to the frame,
    // with the ripple r(k) = (k - phase) mod 4, and each colour channel of the frame gains half
    // of the source's, saturating at 255; the top byte stays. Each call moves the phase on.
    void render_reflection(const rect<int>& area, int line) override;

    // The counter behind the ripple, shared by every software display; wraps at 256.
    static std::uint8_t reflection_phase();

private:
    pixel_target target();
    std::size_t elements() const { return std::size_t(width_) * std::size_t(height_); }
    // Locks the texture for the frame and moves the first `keep` pixels of the frame there from
    // `from` (the rest 0), or with no texture, or one SDL cannot lock with rows of the frame's
    // width, keeps the frame in frame_ (its first `keep` pixels from `from`).
    void place_frame(const std::uint32_t* from, std::size_t keep);

    zeroed_plane light_;
    // The frame, 0xAARRGGBB, premultiplied, rows `width_` apart: the locked texture's pixels or
    // frame_'s.
    std::uint32_t* frame_pixels_ = nullptr;
    std::size_t frame_elements_ = 0;  // width_ x height_ when the frame was placed
    bool frame_locked_ = false;
    std::vector<std::uint32_t> frame_;  // the frame when the texture does not hold it
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> ripple_;  // r(k) of each frame row k, and of the row below
    sdl::unique_renderer renderer_;
    sdl::unique_texture texture_;  // null after a failed resize
    bool missing_texture_logged_ = false;
};

// A record naming the bitmap's data; nothing is copied.
class sw_bitmap final : public native_bitmap {
public:
    sw_bitmap(bitmap_data& data, sw_display_impl& owner) : native_bitmap(data, owner) {}
};

// The factory registered as "software".
std::unique_ptr<display_impl> create_sw_display(const display_settings& settings);

}  // namespace tarvine::glimmora::software_driver
