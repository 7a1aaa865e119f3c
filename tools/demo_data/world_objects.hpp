#pragma once

// The pictures of the doors that stand in the world as objects, the tile set "door" (32 × 64):
// tile 0 an oak door in a stone frame, tile 1 a sealed gate whose runes glow in turn, each for
// eight game frames (the tile's frame list repeats each picture).

#include <cstdint>
#include <vector>

#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace world_objects_detail {

constexpr int door_width = 32;
constexpr int door_height = 64;
constexpr int rune_count = 4;
constexpr int frames_per_rune = 8;

inline void stone_frame(canvas& c) {
    c.fill_rect(0, 0, door_width, door_height, rgb(96, 92, 88));
    for (int y = 0; y < door_height; y += 8)
        c.fill_rect(0, y, door_width, 1, rgb(64, 60, 58));
    c.fill_ellipse(3, 3, 26, 26, rgb(30, 24, 20));
    c.fill_rect(3, 16, 26, door_height - 16, rgb(30, 24, 20));
}

inline canvas oak_door() {
    canvas c(door_width, door_height);
    stone_frame(c);
    c.fill_ellipse(5, 5, 22, 22, rgb(120, 78, 40));
    c.fill_rect(5, 16, 22, door_height - 16, rgb(120, 78, 40));
    for (int x = 10; x < 27; x += 6)
        c.fill_rect(x, 6, 1, door_height - 6, rgb(84, 54, 28));
    for (const int y : {20, 48})
        c.fill_rect(5, y, 22, 3, rgb(50, 50, 56));
    c.fill_ellipse(21, 34, 4, 4, rgb(220, 190, 80));
    return c;
}

// Frame `lit` of the sealed gate: that rune glows, the others are dim.
inline canvas sealed_gate(int lit) {
    canvas c(door_width, door_height);
    stone_frame(c);
    c.fill_ellipse(5, 5, 22, 22, rgb(44, 52, 70));
    c.fill_rect(5, 16, 22, door_height - 16, rgb(44, 52, 70));
    for (int rune = 0; rune < rune_count; ++rune) {
        const int y = 14 + rune * 12;
        const std::uint32_t colour = rune == lit ? rgb(150, 240, 255) : rgb(70, 100, 130);
        c.fill_rect(12, y, 8, 2, colour);
        c.fill_rect(15, y - 3, 2, 8, colour);
    }
    return c;
}

}  // namespace world_objects_detail

inline void write_door_objects(const fs::path& data) {
    using namespace world_objects_detail;
    tileset_builder set(door_width, door_height);
    set.add_tile(0, oak_door());
    std::vector<std::uint16_t> frames;
    for (int lit = 0; lit < rune_count; ++lit)
        frames.insert(frames.end(), frames_per_rune, set.add_image(sealed_gate(lit)));
    set.add_tile(1, frames);
    set.write(data, "door");
}

}  // namespace tarvine::corvel::demo_data
