#pragma once

// The small sprites of the world's short-lived things: "particles.txt" with every particle kind
// the game's code creates by name (blood, gibs, what the deaths by acid, fire, frost, light and
// shadow leave, and sparks), their 8 × 8 tile set "particles", the air bubble's "misc8x8" and a
// body lying on the ground for corpses, "corpses".

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

// Tiles of "particles", in the order of the kinds below; the spark is animated.
inline const char* const particles_text =
    R"(# The particle kinds: lifetime and fading in ticks, speeds in 1/8 pixel per tick.

particle blood:
    appearance particles 0
    frames 40
    fade_frames 12
    gravity 3
    friction 2
    bounce 2

particle gib:
    appearance particles 1
    frames 60
    fade_frames 15
    gravity 4
    friction 1
    bounce 4

particle acid_gib:
    appearance particles 2
    frames 60
    fade_frames 15
    gravity 4
    friction 1
    bounce 4

particle ash:
    appearance particles 3
    frames 50
    fade_frames 30
    gravity 1
    friction 4

particle frozen_shard:
    appearance particles 4
    frames 45
    fade_frames 15
    gravity 4
    bounce 6

particle white_gib:
    appearance particles 5
    frames 60
    fade_frames 15
    gravity 4
    friction 1
    bounce 4

particle black_gib:
    appearance particles 6
    frames 60
    fade_frames 15
    gravity 4
    friction 1
    bounce 4

particle spark:
    appearance particles [ additive ] 7
    frames 16
    fade_frames 9
    gravity 1
    friction 3
    bounce 5
    z 22
)";

namespace particle_art {

// A round blob with a darker rim and a light spot.
inline canvas blob(std::uint32_t colour, int size) {
    canvas c(8, 8);
    const int at = (8 - size) / 2;
    c.fill_ellipse(at, at, size, size, shade(colour, 55));
    c.fill_ellipse(at + 1, at + 1, size - 2, size - 2, colour);
    c.plot(at + 2, at + 2, shade(colour, 170));
    return c;
}

// A jagged splinter from corner to corner.
inline canvas shard(std::uint32_t colour) {
    canvas c(8, 8);
    c.line(1, 6, 6, 1, shade(colour, 60), 2);
    c.line(2, 6, 6, 2, colour);
    c.plot(6, 1, rgb(255, 255, 255));
    return c;
}

// A four-pointed star, large or small.
inline canvas star(std::uint32_t colour, int reach) {
    canvas c(8, 8);
    c.line(4 - reach, 4, 3 + reach, 4, colour);
    c.line(4, 4 - reach, 4, 3 + reach, colour);
    c.fill_rect(3, 3, 2, 2, rgb(255, 255, 255));
    return c;
}

inline canvas bubble() {
    canvas c(8, 8);
    c.fill_ellipse(0, 0, 8, 8, with_opacity(rgb(200, 230, 255), 220));
    c.fill_ellipse(1, 1, 6, 6, with_opacity(rgb(60, 120, 200), 90));
    c.plot(2, 2, rgb(255, 255, 255));
    return c;
}

// A fallen figure on its back, 32 × 16, head to the left.
inline canvas body() {
    canvas c(32, 16);
    const std::uint32_t outline = rgb(20, 20, 20);
    c.fill_ellipse(1, 5, 10, 10, outline);
    c.fill_ellipse(2, 6, 8, 8, rgb(170, 150, 130));
    c.fill_rect(10, 7, 13, 8, outline);
    c.fill_rect(11, 8, 11, 6, rgb(90, 60, 110));
    c.fill_rect(22, 9, 9, 5, outline);
    c.fill_rect(23, 10, 7, 3, rgb(60, 50, 40));
    return c;
}

}  // namespace particle_art

inline void write_particles(const fs::path& data) {
    using namespace particle_art;
    write_file(data / "particles.txt", particles_text);

    tileset_builder sprites(8, 8);
    sprites.add_tile(0, blob(rgb(180, 10, 10), 4));
    sprites.add_tile(1, blob(rgb(150, 40, 40), 7));
    sprites.add_tile(2, blob(rgb(90, 200, 40), 7));
    sprites.add_tile(3, blob(rgb(90, 90, 90), 5));
    sprites.add_tile(4, shard(rgb(150, 210, 255)));
    sprites.add_tile(5, blob(rgb(235, 235, 220), 7));
    sprites.add_tile(6, blob(rgb(50, 30, 60), 7));
    sprites.add_tile(7, std::vector<std::uint16_t>{sprites.add_image(star(rgb(255, 200, 60), 4)),
                                                   sprites.add_image(star(rgb(255, 140, 30), 2))});
    sprites.write(data, "particles");

    tileset_builder misc(8, 8);
    misc.add_tile(0, bubble());
    misc.write(data, "misc8x8");

    tileset_builder corpses(32, 16);
    corpses.add_tile(0, body());
    corpses.write(data, "corpses");
}

}  // namespace tarvine::corvel::demo_data
