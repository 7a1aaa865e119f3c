/*
 * Drawing calls append their arguments to public lists in call order, and tests read the lists
 * afterwards. Nothing is rasterised.
 */
#pragma once

// A render target for tests that records what reaches the operations every target must define
// and keeps every default of the base.

#include <cstdint>
#include <optional>
#include <vector>

#include "tarvine/glimmora/render_target.hpp"

namespace tarvine::glimmora::testing {

class recording_target : public render_target {
public:
    struct draw_call {
        // Kept as an address, so tests can compare identity; the bitmap must still exist if it is
        // read later.
        const bitmap* source;
        rect<float> destination, source_rect;
        render_state state;
    };
    struct fill_call {
        std::uint32_t color;
        // Stored as given: it has no value if the fill came without an area.
        std::optional<rect<float>> area;
        render_state state;
    };
    struct quad_call {
        fixed_quad vertices;
        // May be null, unlike the source of a draw_call, which comes from a reference.
        const bitmap* source;
        render_state state;
    };

    using render_target::draw;
    using render_target::fill;

    void clear(unsigned flags) override { clears.push_back(flags); }
    void draw(const bitmap& source, const rect<float>& destination, const rect<float>& source_rect,
              const render_state& state) override {
        draws.push_back({&source, destination, source_rect, state});
    }
    void fill(std::uint32_t color, const std::optional<rect<float>>& area,
              const render_state& state) override {
        fills.push_back({color, area, state});
    }
    void draw_quad(const fixed_quad& vertices, const bitmap* source,
                   const render_state& state) override {
        quads.push_back({vertices, source, state});
    }
    void present() override {}
    point size() const override { return {640, 480}; }

    // Looks at the four lists of this class: present() leaves no trace, and lists added by a
    // derived class are not counted.
    bool nothing_drawn() const {
        return clears.empty() && draws.empty() && fills.empty() && quads.empty();
    }

    std::vector<unsigned> clears;
    std::vector<draw_call> draws;
    std::vector<fill_call> fills;
    std::vector<quad_call> quads;
};

}  // namespace tarvine::glimmora::testing
