#pragma once

// The game's projectiles: "missiles.txt" with every missile kind the game's code launches by
// name (the heroine's spells, the sparks a light beam throws off) and one a monster throws, and
// their tile sets: 16 × 16 "missile16x16" for the spells, "missile32x16" and "missile16x32" for
// the wide and tall cold blasts, and 8 × 8 "missile8x8" for the small sparks (its tile 3, a
// frost crystal, is the frost particles').

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

// Damage in hit points; a box the block leaves out is the sprite's.
inline const char* const missiles_text =
    R"(# The missile kinds: sprite, damage and its type, box and flight.

missile SNOWBALL:
    appearance missile16x16 0
    damage 4 cold
    width 10
    height 10
    gravity
    float

missile SPARK:
    appearance missile16x16 1
    damage 3 electrical
    width 12
    height 12
    mirror horiz

missile FLAME_DART:
    appearance missile16x16 2
    damage 6 fire
    height 8
    rotate

missile HORIZ_COLD_BLAST:
    appearance missile32x16 0
    damage 12 cold
    mirror horiz

missile VERT_COLD_BLAST:
    appearance missile16x32 0
    damage 12 cold
    mirror vert

missile LIGHTNING_BALL:
    appearance missile16x16 3
    damage 15 electrical

missile DARK_BOLT:
    appearance missile16x16 4
    damage 8 dark
    height 8
    rotate

missile MINOR_SPARK_0:
    appearance missile8x8 4
    damage 2 electrical
    underwater

missile MINOR_SPARK_1:
    appearance missile8x8 5
    damage 2 electrical
    underwater
    mirror horiz

missile MINOR_SPARK_2:
    appearance missile8x8 6
    damage 2 electrical
    underwater

missile MINOR_SPARK_3:
    appearance missile8x8 7
    damage 2 electrical
    underwater
    mirror horiz

missile LIGHT_SPARK:
    appearance missile8x8 0
    damage 2 light
    gravity

# Thrown by monsters.
missile ACID_SPIT:
    appearance missile16x16 5
    damage 5 acid
    width 8
    height 8
    gravity
    mirror horiz
)";

namespace missile_art {

// A ball with a darker rim and a light spot, centred in a size × size tile.
inline canvas ball(int size, int across, std::uint32_t colour) {
    canvas c(size, size);
    const int at = (size - across) / 2;
    c.fill_ellipse(at, at, across, across, shade(colour, 55));
    c.fill_ellipse(at + 1, at + 1, across - 2, across - 2, colour);
    c.fill_rect(at + across / 3, at + across / 3, 2, 2, rgb(255, 255, 255));
    return c;
}

// Rays from the centre of a 16 × 16 tile, long or short.
inline canvas star(std::uint32_t colour, int reach) {
    canvas c(16, 16);
    c.line(8 - reach, 8, 7 + reach, 8, colour, 2);
    c.line(8, 8 - reach, 8, 7 + reach, colour, 2);
    c.line(8 - reach / 2, 8 - reach / 2, 7 + reach / 2, 7 + reach / 2, colour);
    c.line(8 - reach / 2, 7 + reach / 2, 7 + reach / 2, 8 - reach / 2, colour);
    c.fill_rect(7, 7, 2, 2, rgb(255, 255, 255));
    return c;
}

// A dart pointing right in a 16 × 16 tile: a bright head and a tail that fades.
inline canvas dart(std::uint32_t head, std::uint32_t tail) {
    canvas c(16, 16);
    c.line(1, 8, 9, 8, with_opacity(tail, 140), 3);
    c.line(5, 8, 12, 8, tail, 3);
    c.fill_ellipse(10, 5, 6, 6, head);
    c.plot(14, 7, rgb(255, 255, 255));
    return c;
}

// A wedge of frost pointing right (or down when tall) that fills the tile: the sprites mirror
// when the blast flies left or up.
inline canvas blast(int width, int height) {
    canvas c(width, height);
    const std::uint32_t ice = rgb(170, 220, 255), rim = rgb(70, 140, 220);
    const bool tall = height > width;
    const int length = tall ? height : width, across = tall ? width : height;
    for (int i = 0; i < length; ++i) {
        const int half = 1 + (across / 2 - 1) * (length - 1 - i) / (length - 1);
        const int along = i;
        for (int j = across / 2 - half; j < across / 2 + half; ++j) {
            const bool edge = j == across / 2 - half || j == across / 2 + half - 1;
            if (tall)
                c.plot(j, along, edge ? rim : ice);
            else
                c.plot(along, j, edge ? rim : ice);
        }
    }
    return c;
}

// A glowing ball in the middle of a width × height tile, where a blast comes from.
inline canvas source(int width, int height, int across) {
    canvas c(width, height);
    c.paste(ball(across, across, rgb(170, 220, 255)), (width - across) / 2, (height - across) / 2);
    return c;
}

// A short line across an 8 × 8 tile in direction dx, dy (each -1, 0 or 1).
inline canvas streak(int dx, int dy) {
    canvas c(8, 8);
    // A thickness of 2 covers the pixel before the point too, so the middle is 4.
    const auto from = [](int d) { return d > 0 ? 0 : d < 0 ? 7 : 4; };
    const auto to = [](int d) { return d > 0 ? 7 : d < 0 ? 0 : 4; };
    c.line(from(dx), from(dy), to(dx), to(dy), rgb(120, 200, 255), 2);
    c.fill_rect(3, 3, 2, 2, rgb(255, 255, 255));
    return c;
}

inline canvas crystal() {
    canvas c(8, 8);
    c.line(1, 4, 6, 4, rgb(200, 235, 255));
    c.line(4, 1, 4, 6, rgb(200, 235, 255));
    c.line(2, 2, 5, 5, rgb(120, 190, 250));
    c.line(2, 5, 5, 2, rgb(120, 190, 250));
    return c;
}

}  // namespace missile_art

inline void write_missiles(const fs::path& data) {
    using namespace missile_art;
    write_file(data / "missiles.txt", missiles_text);

    tileset_builder spells(16, 16);
    spells.add_tile(0, ball(16, 10, rgb(235, 245, 255)));
    spells.add_tile(1, std::vector<std::uint16_t>{spells.add_image(star(rgb(255, 240, 90), 6)),
                                                  spells.add_image(star(rgb(255, 200, 40), 4))});
    spells.add_tile(2, dart(rgb(255, 220, 80), rgb(230, 90, 20)));
    spells.add_tile(3,
                    std::vector<std::uint16_t>{spells.add_image(ball(16, 14, rgb(140, 200, 255))),
                                               spells.add_image(ball(16, 12, rgb(220, 240, 255)))});
    spells.add_tile(4, dart(rgb(150, 60, 200), rgb(40, 10, 60)));
    spells.add_tile(5, ball(16, 8, rgb(110, 220, 40)));
    spells.write(data, "missile16x16");

    // Tiles 2 and 3 of the wide and the tall sets are the sources blasts come from.
    tileset_builder wide(32, 16);
    wide.add_tile(0, blast(32, 16));
    wide.add_tile(2, source(32, 16, 14));
    wide.add_tile(3, source(32, 16, 10));
    wide.write(data, "missile32x16");
    tileset_builder tall(16, 32);
    tall.add_tile(0, blast(16, 32));
    tall.add_tile(2, source(16, 32, 14));
    tall.add_tile(3, source(16, 32, 10));
    tall.write(data, "missile16x32");

    tileset_builder sparks(8, 8);
    sparks.add_tile(0, ball(8, 6, rgb(255, 250, 200)));
    sparks.add_tile(3, crystal());
    sparks.add_tile(4, streak(1, 0));
    sparks.add_tile(5, streak(1, -1));
    sparks.add_tile(6, streak(0, 1));
    sparks.add_tile(7, streak(1, 1));
    sparks.write(data, "missile8x8");
}

}  // namespace tarvine::corvel::demo_data
