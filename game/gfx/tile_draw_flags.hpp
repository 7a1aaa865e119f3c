#pragma once

// The draw-flag word handed to every tile, appearance and tile-map draw, and how one draw turns
// it into the blit of display::draw_bitmap_subpixel_part: which way up, how opaque, which colour
// transform. Only the low 12 bits count:
//   0-2 colour mode 0..7, 3 underwater tint, 4 monochrome, 5 half brightness,
//   6 mirror horizontally, 7 mirror vertically, 8 exchange the axes,
//   9 reduced opacity (x 64/255, x 192/255 with bit 10), 10 half opacity, 11 additive.
// A process-wide word of global draw flags is OR-ed into every such draw. Main thread only.

#include <cstdint>
#include <string_view>

#include "game/gfx/draw.hpp"

namespace tarvine::corvel {

inline constexpr std::int32_t tile_colour_mode = 0x7;
inline constexpr std::int32_t tile_underwater = 0x8;
inline constexpr std::int32_t tile_monochrome = 0x10;
inline constexpr std::int32_t tile_half_bright = 0x20;
inline constexpr std::int32_t tile_mirror_x = 0x40;
inline constexpr std::int32_t tile_mirror_y = 0x80;
inline constexpr std::int32_t tile_exchange_axes = 0x100;
inline constexpr std::int32_t tile_reduced_opacity = 0x200;
inline constexpr std::int32_t tile_half_opacity = 0x400;
inline constexpr std::int32_t tile_additive = 0x800;

// The caller's flags with the mirror and rotate bits of a tile word folded in.
std::int32_t combine_tile_flags(std::int32_t flags, std::uint16_t word);

// The opacity (its low 8 bits) as bits 9 and 10 lower it.
std::uint32_t scaled_opacity(std::uint32_t opacity, std::int32_t flags);

draw_flags blit_flags(std::int32_t flags);

// The colour transform of the colour mode after the underwater, monochrome and half-brightness
// steps, as multiply, tint and add colours 0x00RRGGBB.
struct colour_steps {
    std::uint32_t multiply;
    std::uint32_t tint;
    std::uint32_t add;
    bool operator==(const colour_steps&) const = default;
};
colour_steps colour_transform(std::int32_t flags);

// What one tile-map draw pass uses: the flags of every tile it draws and the layers drawn of a
// cell, [first layer, back_layers) for mode 1, [back_layers, 4) for mode 2 and all four
// otherwise. Mode bit 2 makes the map monochrome and bit 3 half bright; the rain maps are drawn
// at reduced opacity.
struct map_pass {
    std::int32_t flags;
    int mode;  // 1 behind the entities, 2 in front, anything else everything
    bool operator==(const map_pass&) const = default;
};
map_pass map_draw_pass(int mode, std::string_view map_name);
// The layers of a cell one pass draws: [first, end).
struct layer_range {
    int first;
    int end;
    bool operator==(const layer_range&) const = default;
};
layer_range layers_drawn(int pass_mode, int back_layers);

std::int32_t get_global_draw_flags();
// Stores the current global flags in `holder` and sets `flags`; pop restores what it holds.
void push_global_draw_flags(std::int32_t& holder, std::int32_t flags);
void pop_global_draw_flags(std::int32_t holder);

}  // namespace tarvine::corvel
