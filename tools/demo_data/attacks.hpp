#pragma once

// The pictures and the sound of the area attacks: "inferno" (32 × 128), the flames of a fire
// wall, drawn from the top down as far as they stand, so short flames show only the tips;
// "light_beam" (16 × 16: tile 0 across, tile 1 upright), the pieces of a light beam;
// "lightning_head" (20 × 12, its tip at the left) and "lightning_body" (32 × 8: tile 0 a piece
// of the bolt, tile 1 its tail, fading out to the right in its left half); and "rumble", the
// roar of a fire wall that catches. Each animated tile shows every picture for two ticks.
// The fire beam's pieces are the heroine's spell art; the frost particles' crystal is tile 3 of
// the missiles' "missile8x8".

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"
#include "tools/demo_data/running_game.hpp"

namespace tarvine::corvel::demo_data {

namespace attack_art {

constexpr int flame_width = 32;
constexpr int flame_height = 128;
constexpr int pictures = 4;
constexpr int ticks_per_picture = 2;

// Tongues of flame whose tips sway with the phase; the colour runs from dark red at the tips
// through orange to a pale yellow core lower down.
inline canvas flames(int phase) {
    canvas c(flame_width, flame_height);
    for (int x = 0; x < flame_width; ++x) {
        const double sway = std::sin((x + 3.0 * phase) * std::numbers::pi / 8);
        const int tip = static_cast<int>(std::lround(1 + 5 * std::abs(sway)));
        const bool edge = x < 2 || x >= flame_width - 2;
        for (int y = tip + (edge ? 6 : 0); y < flame_height; ++y) {
            const int depth = y - tip;
            std::uint32_t colour = rgb(150, 20, 10);
            if (depth >= 5)
                colour = rgb(230, 80, 20);
            if (depth >= 14 && !edge)
                colour = rgb(250, 170, 40);
            if (depth >= 40 && x >= 6 && x < flame_width - 6)
                colour = rgb(255, 235, 140);
            c.plot(x, y, depth < 2 ? with_opacity(colour, 140) : colour);
        }
    }
    return c;
}

// A band of light across a 16 × 16 piece: a white core in a pale yellow glow whose edge
// shimmers with the phase.
inline canvas light_piece(int phase, bool upright) {
    canvas c(16, 16);
    for (int along = 0; along < 16; ++along) {
        const int wave = (along + 4 * phase) % 8 < 4 ? 0 : 1;
        for (int across = 2 + wave; across < 14 - wave; ++across) {
            const int from_middle = std::abs(2 * across - 15);
            std::uint32_t colour = with_opacity(rgb(255, 240, 150), 150);
            if (from_middle <= 7)
                colour = rgb(255, 250, 200);
            if (from_middle <= 3)
                colour = rgb(255, 255, 255);
            if (upright)
                c.plot(across, along, colour);
            else
                c.plot(along, across, colour);
        }
    }
    return c;
}

// A jagged line across the piece from (0, 4) back to (width, 4), its kinks moved by the phase,
// fading to nothing at `fade_from` pixels and beyond.
inline canvas bolt_piece(int width, int phase, int fade_from) {
    canvas c(width, 8);
    const int kinks[] = {4, 1, 6, 2, 5, 4};
    int x0 = 0;
    int y0 = 4;
    for (int k = 1; k < 6; ++k) {
        const int x1 = k * 32 / 5;
        const int y1 = k == 5 ? 4 : kinks[(k + phase) % 6];
        if (x0 >= fade_from)
            break;
        c.line(x0, y0, x1, y1, rgb(120, 170, 255), 3);
        c.line(x0, y0, x1, y1, rgb(235, 245, 255));
        x0 = x1;
        y0 = y1;
    }
    if (fade_from < width)
        c.fill_rect(fade_from, 0, width - fade_from, 8, clear);
    return c;
}

// A ball of light with a crackling rim, its tip at the left.
inline canvas bolt_head(int phase) {
    canvas c(20, 12);
    c.fill_ellipse(0, 0, 14, 12, rgb(120, 170, 255));
    c.fill_ellipse(2, 2, 10, 8, rgb(235, 245, 255));
    c.line(12, 6, 19, phase == 0 ? 3 : 8, rgb(180, 210, 255), 2);
    return c;
}

inline void add_animated(tileset_builder& set, std::uint16_t tile,
                         const std::vector<canvas>& frames) {
    std::vector<std::uint16_t> words;
    for (const canvas& picture : frames)
        words.insert(words.end(), ticks_per_picture, set.add_image(picture));
    set.add_tile(tile, words);
}

// A low roar: rough noise sweeping down, swelling quickly and dying away slowly.
inline std::vector<std::int16_t> rumble() {
    return running_game_detail::sweep(600, 110, 45, 0.75, 0.15, 15000);
}

// Ice breaking: a bright crack, then the shards ringing down.
inline std::vector<std::int16_t> shatter() {
    return running_game_detail::then(running_game_detail::sweep(60, 3200, 1800, 0.9, 0.05, 14000),
                                     running_game_detail::sweep(350, 2400, 900, 0.5, 0.1, 7000));
}

}  // namespace attack_art

inline void write_attack_art(const fs::path& data) {
    using namespace attack_art;
    tileset_builder inferno(flame_width, flame_height);
    std::vector<canvas> fire;
    for (int phase = 0; phase < pictures; ++phase)
        fire.push_back(flames(phase));
    add_animated(inferno, 0, fire);
    inferno.write(data, "inferno");

    tileset_builder light(16, 16);
    for (const bool upright : {false, true}) {
        std::vector<canvas> pieces;
        for (int phase = 0; phase < 2; ++phase)
            pieces.push_back(light_piece(phase, upright));
        add_animated(light, upright ? 1 : 0, pieces);
    }
    light.write(data, "light_beam");

    tileset_builder head(20, 12);
    add_animated(head, 0, {bolt_head(0), bolt_head(1)});
    head.write(data, "lightning_head");

    tileset_builder body(32, 8);
    add_animated(body, 0, {bolt_piece(32, 0, 32), bolt_piece(32, 2, 32)});
    add_animated(body, 1, {bolt_piece(32, 1, 16), bolt_piece(32, 3, 16)});
    body.write(data, "lightning_body");
}

// The attacks' sounds by name: the wall of fire rising, and a large frozen creature shattering.
inline std::vector<std::pair<std::string, std::vector<std::int16_t>>> attack_sounds() {
    return {{"rumble", attack_art::rumble()}, {"window", attack_art::shatter()}};
}

}  // namespace tarvine::corvel::demo_data
