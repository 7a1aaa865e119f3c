/*
 * Splits a draw-flag word into what a blit needs: orientation and additive bits, an opacity, and a
 * multiply, tint and add colour. A tile word is folded into the caller's flags first, since the
 * orientation bits it changes are the ones blit_flags then translates. Map passes are resolved
 * separately into extra flags and a range of layers. The global word is only stored and handed out
 * here; none of the conversions reads it, so callers have to combine it themselves.
 */
#include "game/gfx/tile_draw_flags.hpp"

namespace tarvine::corvel {

namespace {

std::int32_t global_draw_flags = 0;

struct colour_mode {
    std::uint32_t multiply, tint, add;
};
// Modes 1, 2, 3 and 7 lay the grey of the picture on a colour ramp; 4 is a white silhouette,
// 5 a black one.
constexpr colour_mode colour_modes[8] = {
    {0xffffff, 0x000000, 0x000000}, {0x000000, 0xc0803f, 0x3f7fc0}, {0x000000, 0x00ff00, 0xff0000},
    {0x000000, 0xff0000, 0x00ff00}, {0x000000, 0x000000, 0xffffff}, {0x000000, 0x000000, 0x000000},
    {0xffffff, 0x000000, 0x000000}, {0x000000, 0x3f3fc0, 0xc0c03f},
};

// The shift pushes each channel's lowest bit into the top of the channel below, and the mask
// removes it: 0x0101ff becomes 0x00007f.
std::uint32_t halve(std::uint32_t c) {
    return (c >> 1) & 0x7f7f7f;
}

// The red part is taken whole: a sum of two colours may carry into bit 24.
std::uint32_t grey(std::uint32_t v) {
    return (30 * (v >> 16) + 60 * ((v >> 8) & 255) + 10 * (v & 255)) / 100;
}

}  // namespace

std::int32_t combine_tile_flags(std::int32_t flags, std::uint16_t word) {
    // Toggling rather than setting lets a mirrored tile in a mirrored draw come out unmirrored.
    if (!(word & 0x8000)) {
        if (word & 0x2000)
            flags ^= tile_mirror_x;
        if (word & 0x4000)
            flags ^= tile_mirror_y;
        return flags;
    }
    // A rotated word: its mirrors act before the turn, so the caller's mirrors change axes.
    const std::int32_t mirrors = flags & (tile_mirror_x | tile_mirror_y);
    flags = (flags & ~(tile_mirror_x | tile_mirror_y)) | ((mirrors & tile_mirror_x) << 1) |
            ((mirrors & tile_mirror_y) >> 1);
    // The turn is an exchange of axes plus one mirror, so here a clear bit 0x2000 toggles the
    // horizontal mirror. With no caller flags, word 0x8000 gives 0x140.
    if (!(word & 0x2000))
        flags ^= tile_mirror_x;
    if (word & 0x4000)
        flags ^= tile_mirror_y;
    // The caller has exchanged the axes already, and the last line cancels that exchange: 0x140
    // with word 0x8000 ends at 0.
    if (flags & tile_exchange_axes)
        flags ^= tile_mirror_x | tile_mirror_y;
    return flags ^ tile_exchange_axes;
}

std::uint32_t scaled_opacity(std::uint32_t opacity, std::int32_t flags) {
    opacity &= 255;
    // Bit 10 raises the result when bit 9 is set too: an opacity of 100 becomes 25 with bit 9, 75
    // with both and 50 with bit 10 alone.
    if (flags & tile_reduced_opacity)
        return opacity * (flags & tile_half_opacity ? 192 : 64) / 255;
    if (flags & tile_half_opacity)
        return opacity * 128 / 255;
    return opacity;
}

draw_flags blit_flags(std::int32_t flags) {
    draw_flags result = 0;
    if (flags & tile_mirror_x)
        result |= draw_mirror_x;
    if (flags & tile_mirror_y)
        result |= draw_mirror_y;
    if (flags & tile_exchange_axes)
        result |= draw_quarter_turn;
    if (flags & tile_additive)
        result |= draw_additive;
    return result;
}

colour_steps colour_transform(std::int32_t flags) {
    const colour_mode& mode = colour_modes[flags & tile_colour_mode];
    colour_steps c{mode.multiply, mode.tint, mode.add};
    if (flags & tile_underwater) {
        c = {halve(c.multiply), halve(c.tint), halve(c.add)};
        // Cannot carry between channels, as halving left each at 127 or less.
        c.add += 0x004040;
    }
    // Runs after the underwater step, so that its blue-green becomes grey too: 0x004040 turns into
    // 0x2c2c2c. With multiply at 0, the picture's own colours no longer come through.
    if (flags & tile_monochrome) {
        c.tint = grey(c.multiply + c.tint) * 0x010101;
        c.add = grey(c.add) * 0x010101;
        c.multiply = 0;
    }
    if (flags & tile_half_bright)
        c = {halve(c.multiply), halve(c.tint), halve(c.add)};
    return c;
}

map_pass map_draw_pass(int mode, std::string_view map_name) {
    std::int32_t flags = 0;
    if (mode & 4)
        flags |= tile_monochrome;
    if (mode & 8)
        flags |= tile_half_bright;
    if (map_name == "rain_layer" || map_name == "inv_rain_layer")
        flags |= tile_reduced_opacity;
    // Both option bits are stripped so that the rest compares equal to 1 or 2: mode 13 gives both
    // flags and pass 1.
    return {flags, mode & ~12};
}

// Passes 1 and 2 together cover each layer once: with back_layers 3 they draw [0, 3) and [3, 4).
// At 0 or 4 one of them is empty.
layer_range layers_drawn(int pass_mode, int back_layers) {
    if (pass_mode == 1)
        return {0, back_layers};
    if (pass_mode == 2)
        return {back_layers, 4};
    return {0, 4};
}

std::int32_t get_global_draw_flags() {
    return global_draw_flags;
}

// Replaces the word instead of adding to it. Each nested push needs its own holder, popped in
// reverse order.
void push_global_draw_flags(std::int32_t& holder, std::int32_t flags) {
    holder = global_draw_flags;
    global_draw_flags = flags;
}

void pop_global_draw_flags(std::int32_t holder) {
    global_draw_flags = holder;
}

}  // namespace tarvine::corvel
