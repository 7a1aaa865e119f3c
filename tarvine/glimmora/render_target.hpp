#pragma once

// Everything the graphics library draws on: bitmaps, the display and the null target. Game code
// reaches targets through a render context, which maps its coordinates to the target's and
// clips.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"

namespace tarvine::glimmora {

class bitmap;

class render_target {
public:
    render_target() = default;
    render_target(const render_target&) = delete;
    render_target& operator=(const render_target&) = delete;
    virtual ~render_target();

    // Resets the planes named by the clear_flags bits.
    virtual void clear(unsigned flags) = 0;

    // Draws the source rectangle of the bitmap stretched onto the destination rectangle. The
    // integer form converts both rectangles to float and calls the float form.
    virtual void draw(const bitmap& source, const rect<int>& destination,
                      const rect<int>& source_rect, const render_state& state);
    virtual void draw(const bitmap& source, const rect<float>& destination,
                      const rect<float>& source_rect, const render_state& state) = 0;

    // Fills the area, or the whole target when the area is absent, with the colour under the
    // state. The integer form converts a present area to float and calls the float form.
    // (An absent area must be spelt with its type, std::optional<rect<float>>() or
    // std::optional<rect<int>>(): a bare std::nullopt fits both.)
    virtual void fill(std::uint32_t color, const std::optional<rect<float>>& area,
                      const render_state& state) = 0;
    virtual void fill(std::uint32_t color, const std::optional<rect<int>>& area,
                      const render_state& state);

    // Adds a rippled mirror image of the rows above `line` into the area. Does nothing unless a
    // target replaces it.
    virtual void render_reflection(const rect<int>& area, int line);

    // Draws the source mapped onto the quad; without a source (nullptr) the quad is filled with
    // white through the state's transforms.
    virtual void draw_quad(const fixed_quad& vertices, const bitmap* source,
                           const render_state& state) = 0;

    // The same limited to the clip rectangle. Unless a target replaces it: logs "Clipping not
    // implemented" at level 3 and draws the whole quad.
    virtual void draw_quad_clipped(const fixed_quad& vertices, const bitmap* source,
                                   const render_state& state, const rect<int>& clip);

    // Indexed triangles, three uint16 indices each, limited to the clip rectangle. Unless a
    // target replaces it: logs "Mesh rendering not implemented" at level 3 and draws nothing.
    virtual void draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices,
                           std::size_t index_count, const std::uint16_t* indices,
                           const bitmap* source, const render_state& state, const rect<int>& clip);

    // Shows the finished frame.
    virtual void present() = 0;

    // The target's size in its own pixels.
    virtual point size() const = 0;

    // fill(color, area, render_state()).
    void fill(std::uint32_t color, const std::optional<rect<int>>& area = std::nullopt);

    // Draws the quad tinted by the colour: its opacity scales the state's alpha, and its red,
    // green and blue multiply the source before each of the state's transforms applies.
    void fill_quad(const fixed_quad& vertices, std::uint32_t color, const bitmap* source,
                   render_state state);
};

}  // namespace tarvine::glimmora
