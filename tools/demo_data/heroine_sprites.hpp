#pragma once

// The young heroine's body sprites, one 64 × 64 tile set per pose as her drawing names them,
// with every tile her tables index, and her sounds. Each picture faces right with the feet on
// the bottom row, the arm reaching to the hand point of the game's own table (so a spell leaves
// from where the hand is drawn) and the eyes turned the way she aims. The pictures carry no
// writing: a player sees them; tests ask the heroine which tile she shows.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "game/world/heroine/player_sprites.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace heroine_detail {

enum class legs { stand, walk, slope_down, slope_up, jump, fall, crouch, land };

struct figure {
    legs stance = legs::stand;
    int step = 0;   // walking: 0 to 3
    int lower = 0;  // how many pixels the head sits below its upright place
    int aim = 0;    // 0 forward, 1 up, 2 down: where the eyes look
    sprite_point hand{17, 49};
};

inline const std::uint32_t skin = rgb(250, 212, 172);
inline const std::uint32_t hair = rgb(230, 180, 60);
inline const std::uint32_t dress = rgb(40, 150, 150);
inline const std::uint32_t stockings = rgb(90, 50, 120);
inline const std::uint32_t ink = rgb(20, 20, 20);

inline void draw_legs(canvas& c, const figure& f, int hip) {
    const auto leg = [&](int x0, int x1, int y1, int x2) {
        c.line(x0, hip, x1, y1, stockings, 4);
        c.line(x1, y1, x2, 61, stockings, 4);
        c.fill_rect(x2 - 2, 61, 7, 3, ink);  // the shoe
    };
    const int knee = (hip + 61) / 2;
    switch (f.stance) {
        case legs::stand:
            leg(29, 29, knee, 29);
            leg(34, 34, knee, 34);
            break;
        case legs::walk: {
            const int swing = (f.step % 2 == 0 ? 7 : 2) * (f.step < 2 ? 1 : -1);
            leg(31, 31 + swing / 2, knee, 31 + swing);
            leg(31, 31 - swing / 2, knee, 31 - swing);
            break;
        }
        case legs::slope_down:
            leg(31, 36, knee + 2, 40);
            leg(31, 28, knee, 26);
            break;
        case legs::slope_up:
            leg(31, 38, knee - 3, 38);
            leg(31, 27, knee + 1, 24);
            break;
        case legs::jump:
            c.line(29, hip, 24, hip + 8, stockings, 4);
            c.line(24, hip + 8, 28, hip + 15, stockings, 4);
            c.line(34, hip, 40, hip + 6, stockings, 4);
            c.line(40, hip + 6, 38, hip + 14, stockings, 4);
            break;
        case legs::fall:
            c.line(29, hip, 26, 60, stockings, 4);
            c.line(34, hip, 38, 58, stockings, 4);
            break;
        case legs::crouch:
        case legs::land:
            leg(29, 38, (hip + 61) / 2, 30);
            leg(34, 42, (hip + 61) / 2 - 1, 36);
            break;
    }
}

inline canvas draw_figure(const figure& f) {
    canvas c(64, 64);
    const int top = 16 + f.lower;
    const int hip = top + 28 - f.lower / 3;
    draw_legs(c, f, hip);
    c.fill_rect(24, top + 12, 15, hip - top - 10, ink);  // the dress, a little wider at the hem
    c.fill_rect(25, top + 13, 13, hip - top - 12, dress);
    c.fill_ellipse(25, top, 13, 13, ink);
    c.fill_ellipse(26, top + 1, 11, 11, skin);
    c.fill_rect(24, top, 10, 5, hair);
    c.fill_rect(22, top + 2, 4, 12, hair);  // the plait at her back
    const int eye_y = top + 5 + (f.aim == 1 ? -2 : f.aim == 2 ? 2 : 0);
    c.fill_rect(34, eye_y, 2, 2, ink);
    const int shoulder_x = 31;
    const int shoulder_y = top + 15;
    c.line(shoulder_x, shoulder_y, f.hand.x, f.hand.y, ink, 4);
    c.line(shoulder_x, shoulder_y, f.hand.x, f.hand.y, skin, 2);
    c.fill_rect(f.hand.x - 2, f.hand.y - 2, 4, 4, skin);
    return c;
}

// The aim row and arm position that first show the tile in the pose, as a body state.
inline body_state first_state_showing(std::int32_t pose, std::int32_t tile) {
    for (std::int32_t aim = 0; aim < 3; ++aim)
        for (std::int32_t arm = 0; arm < 4; ++arm) {
            const body_state s{pose, aim, arm == 0 ? 0 : arm == 1 ? 1 : 3, arm == 3 ? 8 : 0};
            if (body_tile(sprite_family::young, s) == tile)
                return s;
        }
    return {pose, 0, 0, 0};
}

inline figure figure_for(legs stance, const body_state& s, int lower) {
    figure f;
    f.stance = stance;
    f.lower = lower;
    f.aim = s.aim;
    f.hand = hand_position(sprite_family::young, s);
    return f;
}

// One tile set of tiles 0 to count - 1 of the pose; walking tiles step through four pictures.
inline void write_pose_set(const fs::path& data, std::int32_t pose, legs stance, int count,
                           int lower = 0) {
    tileset_builder set(64, 64);
    for (int tile = 0; tile < count; ++tile) {
        const figure base = figure_for(stance, first_state_showing(pose, tile), lower);
        if (stance == legs::walk || stance == legs::slope_down || stance == legs::slope_up) {
            std::vector<std::uint16_t> frames;
            for (int step = 0; step < 4; ++step) {
                figure f = base;
                f.step = step;
                const std::uint16_t image = set.add_image(draw_figure(f));
                for (int repeat = 0; repeat < 4; ++repeat)
                    frames.push_back(image);
            }
            set.add_tile(static_cast<std::uint16_t>(tile), frames);
        } else {
            set.add_tile(static_cast<std::uint16_t>(tile), draw_figure(base));
        }
    }
    set.write(data, body_tileset(sprite_family::young, pose));
}

// The crouch set: tiles 0 to 3 crouched; 4 and 5 go down and 6 and 7 come up over the eight
// frames of the move (the frame is the ticks spent in it).
inline void write_crouch_set(const fs::path& data) {
    tileset_builder set(64, 64);
    for (int tile = 0; tile < 8; ++tile) {
        const std::int32_t pose = tile < 4 ? 7 : tile < 6 ? 9 : 8;
        const body_state s = first_state_showing(pose, tile);
        if (tile < 4) {
            set.add_tile(static_cast<std::uint16_t>(tile),
                         draw_figure(figure_for(legs::crouch, s, 16)));
            continue;
        }
        std::vector<std::uint16_t> frames;
        for (int frame = 0; frame < 8; ++frame) {
            const int depth = 2 * (pose == 9 ? frame + 1 : 7 - frame);
            frames.push_back(set.add_image(
                draw_figure(figure_for(depth > 8 ? legs::crouch : legs::land, s, depth))));
        }
        set.add_tile(static_cast<std::uint16_t>(tile), frames);
    }
    set.write(data, body_tileset(sprite_family::young, 7));
}

// A short sound: a tone sliding from `from` to `to` Hz over `ms`, with noise mixed in, dying away.
inline std::vector<std::int16_t> thump(double from, double to, int ms, double noise) {
    std::vector<std::int16_t> samples;
    const int length = 48000 * ms / 1000;
    double phase = 0;
    std::uint32_t seed = 12345;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / length;
        phase += 2 * std::numbers::pi * (from + (to - from) * t) / 48000;
        seed = seed * 1664525 + 1013904223;
        const double n = (static_cast<double>(seed >> 8) / (1 << 24)) * 2 - 1;
        const double v = (1 - noise) * std::sin(phase) + noise * n;
        samples.push_back(static_cast<std::int16_t>(std::lround(10000 * (1 - t) * (1 - t) * v)));
    }
    return samples;
}

}  // namespace heroine_detail

inline void write_young_heroine(const fs::path& data) {
    using heroine_detail::legs;
    heroine_detail::write_pose_set(data, 0, legs::stand, 9);
    heroine_detail::write_pose_set(data, 1, legs::walk, 6);
    heroine_detail::write_pose_set(data, 2, legs::slope_down, 6);
    heroine_detail::write_pose_set(data, 3, legs::slope_up, 6);
    heroine_detail::write_pose_set(data, 4, legs::jump, 11);
    heroine_detail::write_pose_set(data, 5, legs::fall, 11);
    heroine_detail::write_pose_set(data, 10, legs::land, 6, 8);
    heroine_detail::write_crouch_set(data);
}

// The heroine's sounds by name: her steps, a hit and a gulp of water.
inline std::vector<std::pair<std::string, std::vector<std::int16_t>>> heroine_sounds() {
    using heroine_detail::thump;
    return {{"step", thump(300, 120, 70, 0.5)},
            {"low_step", thump(160, 60, 110, 0.6)},
            {"thup", thump(220, 90, 90, 0.3)},
            {"bubble", thump(500, 1400, 120, 0.05)}};
}

}  // namespace tarvine::corvel::demo_data
