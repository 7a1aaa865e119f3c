#pragma once

// The heroine's spells: the glows at her hand ("ice_magic", "electric_magic", "fire_magic",
// "shadow_magic": tile 0 while she charges, 1 and 2 as the cast leaves her hand), the fire
// beam's heads (tiles 3 across and 4 upright of "fire_magic") and its 16-pixel pieces
// ("fire_beam": tile 0 across, tile 1 upright), and the spells' sounds.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"
#include "tools/demo_data/heroine_sprites.hpp"

namespace tarvine::corvel::demo_data {

namespace spell_detail {

struct glow_colours {
    std::uint32_t rim;
    std::uint32_t core;
};

// Tile 0 a small orb gathering; 1 a ring thrown open; 2 a burst with rays.
inline void write_glow_set(const fs::path& data, const std::string& name, glow_colours c,
                           bool with_beam_heads) {
    tileset_builder set(32, 32);
    canvas orb(32, 32);
    orb.fill_ellipse(9, 9, 14, 14, c.rim);
    orb.fill_ellipse(12, 12, 8, 8, c.core);
    set.add_tile(0, orb);
    canvas ring(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int d2 = (2 * x - 31) * (2 * x - 31) + (2 * y - 31) * (2 * y - 31);
            if (d2 >= 18 * 18 && d2 <= 26 * 26)
                ring.plot(x, y, c.rim);
        }
    ring.fill_ellipse(12, 12, 8, 8, c.core);
    set.add_tile(1, ring);
    canvas burst(32, 32);
    for (int k = 0; k < 8; ++k) {
        const int ends[8][2] = {{16, 1},  {27, 5}, {31, 16}, {27, 27},
                                {16, 31}, {5, 27}, {1, 16},  {5, 5}};
        burst.line(16, 16, ends[k][0], ends[k][1], c.rim, 3);
    }
    burst.fill_ellipse(8, 8, 16, 16, c.rim);
    burst.fill_ellipse(11, 11, 10, 10, c.core);
    set.add_tile(2, burst);
    if (with_beam_heads) {
        // The flare where the beam leaves her hand: across it opens to the right (the beam's
        // side), upright it opens downward.
        canvas across(32, 32);
        across.fill_ellipse(14, 6, 18, 20, c.rim);
        across.fill_ellipse(20, 10, 12, 12, c.core);
        set.add_tile(3, across);
        canvas upright(32, 32);
        upright.fill_ellipse(6, 14, 20, 18, c.rim);
        upright.fill_ellipse(10, 20, 12, 12, c.core);
        set.add_tile(4, upright);
    }
    set.write(data, name);
}

inline void write_beam_set(const fs::path& data) {
    const std::uint32_t outer = rgb(240, 90, 20);
    const std::uint32_t inner = rgb(255, 230, 90);
    tileset_builder set(16, 16);
    canvas across(16, 16);
    across.fill_rect(0, 3, 16, 10, outer);
    across.fill_rect(0, 6, 16, 4, inner);
    across.fill_rect(4, 1, 4, 2, outer);
    set.add_tile(0, across);
    canvas upright(16, 16);
    upright.fill_rect(3, 0, 10, 16, outer);
    upright.fill_rect(6, 0, 4, 16, inner);
    upright.fill_rect(1, 4, 2, 4, outer);
    set.add_tile(1, upright);
    set.write(data, "fire_beam");
}

}  // namespace spell_detail

inline void write_spell_art(const fs::path& data) {
    using spell_detail::write_glow_set;
    write_glow_set(data, "ice_magic", {rgb(120, 200, 255), rgb(240, 250, 255)}, false);
    write_glow_set(data, "electric_magic", {rgb(250, 240, 60), rgb(255, 255, 230)}, false);
    write_glow_set(data, "fire_magic", {rgb(240, 90, 20), rgb(255, 230, 90)}, true);
    write_glow_set(data, "shadow_magic", {rgb(70, 30, 110), rgb(10, 0, 20)}, false);
    spell_detail::write_beam_set(data);
}

// The spells' sounds by name: casts of ice, sparks, flame, frost, lightning, the beam and shadow.
inline std::vector<std::pair<std::string, std::vector<std::int16_t>>> spell_sounds() {
    using heroine_detail::thump;
    return {{"spell0", thump(900, 1800, 150, 0.2)},  {"zappp", thump(1200, 400, 200, 0.8)},
            {"bangsht", thump(400, 80, 180, 0.7)},   {"spell1", thump(600, 2400, 260, 0.3)},
            {"lightning", thump(200, 60, 350, 0.9)}, {"fire00", thump(150, 90, 500, 0.85)},
            {"low_twang", thump(110, 70, 300, 0.1)}};
}

}  // namespace tarvine::corvel::demo_data
