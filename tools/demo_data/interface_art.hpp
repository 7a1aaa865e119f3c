#pragma once

// The pictures of the interface: window borders, the menu pointer and its neighbours
// ("border", "misc16x16"), and those the help pages show (the heroine of the later chapters in
// every pose, the items, the healing globe and a sample of the inventory box).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/heroine/player_sprites.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace interface_detail {

// The six 8 × 8 frames of a window border (edge across, edge down, corners top left, bottom
// left, bottom right, top right) in one colour; the band sits in the middle so that one image
// serves both sides.
inline std::vector<canvas> border_frames(std::uint32_t colour) {
    const std::uint32_t light = shade(colour, 150);
    const std::uint32_t dark = shade(colour, 45);
    canvas across(8, 8);
    across.fill_rect(0, 1, 8, 6, dark);
    across.fill_rect(0, 2, 8, 1, light);
    across.fill_rect(0, 3, 8, 2, colour);
    canvas down(8, 8);
    down.fill_rect(1, 0, 6, 8, dark);
    down.fill_rect(2, 0, 1, 8, light);
    down.fill_rect(3, 0, 2, 8, colour);
    std::vector<canvas> frames = {across, down};
    for (int corner = 0; corner < 4; ++corner) {
        canvas knob(8, 8);
        knob.fill_rect(0, 0, 8, 8, dark);
        knob.fill_rect(1, 1, 6, 6, colour);
        knob.fill_rect(2, 2, 2, 2, light);
        frames.push_back(knob);
    }
    return frames;
}

// Border styles: 0 gold (menus and boxes), 1 silver blue, 2 copper.
inline void write_border(const fs::path& data) {
    tileset_builder set(8, 8);
    const std::uint32_t styles[] = {rgb(230, 180, 40), rgb(150, 180, 220), rgb(200, 100, 50)};
    for (std::uint16_t style = 0; style < 3; ++style) {
        std::vector<std::uint16_t> frames;
        for (const canvas& frame : border_frames(styles[style]))
            frames.push_back(set.add_image(frame));
        set.add_tile(style, frames);
    }
    set.write(data, "border");
}

// A triangle pointing right, at one of four brightnesses.
inline canvas pointer_image(int step) {
    canvas c(16, 16);
    const std::uint32_t fill = shade(rgb(255, 200, 60), 70 + 10 * step);
    for (int x = 3; x < 14; ++x) {
        const int half = (13 - x) / 2;
        c.fill_rect(x, 8 - half, 1, 2 * half + 1, fill);
    }
    c.line(3, 3, 13, 8, rgb(90, 40, 0));
    c.line(3, 13, 13, 8, rgb(90, 40, 0));
    c.line(3, 3, 3, 13, rgb(90, 40, 0));
    return c;
}

// A 16 × 16 icon with a digit: the slots of the set that nothing draws yet.
inline canvas numbered_icon(int digit, std::uint32_t colour) {
    canvas c(16, 16);
    c.fill_rect(1, 1, 14, 14, colour);
    c.outline_rect(1, 1, 14, 14, shade(colour, 40));
    c.text(4, 4, std::string(1, static_cast<char>('0' + digit)), rgb(255, 255, 255));
    return c;
}

// A red ring with a bar: the mark of suppressed spells.
inline canvas suppression_mark() {
    canvas c(16, 16);
    c.fill_ellipse(1, 1, 14, 14, rgb(220, 30, 30));
    canvas hole(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x - 8) * (x - 8) + (y - 8) * (y - 8) > 16)
                hole.plot(x, y, c.at(x, y));
    hole.line(4, 11, 11, 4, rgb(220, 30, 30), 2);
    return hole;
}

// Tile 1 the menu pointer, pulsing over 32 frames (the menu shows frame time / 20 ms); tile 5
// the suppression mark; tiles 0, 2, 3 and 4 numbered stand-ins.
inline void write_misc16x16(const fs::path& data) {
    tileset_builder set(16, 16);
    set.add_tile(0, numbered_icon(0, rgb(60, 120, 60)));
    std::vector<std::uint16_t> pulse;
    std::vector<std::uint16_t> images;
    for (int step = 0; step < 4; ++step)
        images.push_back(set.add_image(pointer_image(step)));
    for (const int step : {0, 1, 2, 3, 3, 2, 1, 0})
        for (int repeat = 0; repeat < 4; ++repeat)
            pulse.push_back(images[static_cast<std::size_t>(step)]);
    set.add_tile(1, pulse);
    for (std::uint16_t number = 2; number < 5; ++number)
        set.add_tile(number, numbered_icon(number, rgb(60, 60, 140)));
    set.add_tile(5, suppression_mark());
    set.write(data, "misc16x16");
}

enum class pose { stand, walk, crouch, jump };

struct figure_colours {
    std::uint32_t tunic;
    std::uint32_t legs;
};

// The heroine on a 64 × 64 tile, facing right.
inline canvas heroine(pose p, int step, figure_colours colours) {
    canvas c(64, 64);
    const std::uint32_t skin = rgb(250, 210, 170);
    const std::uint32_t hair = rgb(150, 40, 20);
    const std::uint32_t outline = rgb(20, 20, 20);
    const int drop = p == pose::crouch ? 16 : p == pose::jump ? -6 : 0;  // how low the body sits
    const int top = 8 + drop;
    c.fill_ellipse(24, top, 14, 14, outline);
    c.fill_ellipse(25, top + 1, 12, 12, skin);
    c.fill_rect(23, top, 10, 5, hair);
    c.fill_rect(35, top + 5, 2, 2, outline);  // the eye, towards the right
    const int body = top + 14;
    const int body_height = p == pose::crouch ? 14 : 18;
    c.fill_rect(23, body, 16, body_height, outline);
    c.fill_rect(24, body + 1, 14, body_height - 2, colours.tunic);
    const int hip = body + body_height;
    switch (p) {
        case pose::stand:
            c.line(27, hip, 27, 60, colours.legs, 4);
            c.line(35, hip, 35, 60, colours.legs, 4);
            c.line(22, body + 2, 20, body + 16, skin, 3);
            c.line(40, body + 2, 42, body + 16, skin, 3);
            break;
        case pose::walk: {
            const int swing = (step % 2 == 0 ? 8 : 3) * (step < 2 ? 1 : -1);
            c.line(31, hip, 31 + swing, 60, colours.legs, 4);
            c.line(31, hip, 31 - swing, 60, colours.legs, 4);
            c.line(31, body + 2, 31 - swing, body + 16, skin, 3);
            break;
        }
        case pose::crouch:
            c.line(27, hip, 20, hip + 6, colours.legs, 4);
            c.line(20, hip + 6, 28, 60, colours.legs, 4);
            c.line(35, hip, 44, hip + 4, colours.legs, 4);
            c.line(44, hip + 4, 40, 60, colours.legs, 4);
            c.line(40, body + 2, 46, body + 10, skin, 3);
            break;
        case pose::jump:
            c.line(27, hip, 22, hip + 10, colours.legs, 4);
            c.line(35, hip, 44, hip + 8, colours.legs, 4);
            c.line(23, body + 2, 16, body - 10, skin, 3);
            c.line(39, body + 2, 46, body - 10, skin, 3);
            break;
    }
    return c;
}

// How many tiles the quest family's set of the pose needs: one past the highest its tables
// name for any aim and arm position.
inline int quest_tile_count(std::int32_t pose) {
    std::int32_t highest = 0;
    for (std::int32_t aim = 0; aim < 3; ++aim)
        for (const std::int32_t spell_state : {0, 1, 3})
            for (const std::int32_t timer : {0, 8})
                highest = std::max(
                    highest, body_tile(sprite_family::quest, {pose, aim, spell_state, timer}));
    return highest + 1;
}

// A tile of four walking steps, shown four ticks each.
inline void add_walking_tile(tileset_builder& set, std::uint16_t tile, figure_colours colours) {
    std::vector<std::uint16_t> steps;
    for (int step = 0; step < 4; ++step)
        steps.push_back(set.add_image(heroine(pose::walk, step, colours)));
    set.add_tile(tile, steps);
}

// The heroine of the later chapters (the quest family): every tile her tables name, told apart
// by the colours of each set. The first tiles of the walking, crouching, standing and jumping
// sets are the ones the help pages show.
inline void write_heroine(const fs::path& data) {
    const figure_colours green{rgb(60, 180, 75), rgb(40, 90, 40)};
    const figure_colours blue{rgb(0, 130, 200), rgb(20, 50, 110)};
    const figure_colours purple{rgb(150, 60, 190), rgb(70, 30, 90)};
    const figure_colours orange{rgb(245, 130, 48), rgb(120, 60, 20)};
    const figure_colours teal{rgb(40, 160, 160), rgb(20, 80, 80)};

    // Walking on the flat, down a slope (pose 2) and up one (pose 3).
    const struct {
        std::int32_t pose;
        figure_colours colours;
    } walking[] = {{1, green}, {2, teal}, {3, teal}};
    for (const auto& w : walking) {
        tileset_builder set(64, 64);
        for (int tile = 0; tile < quest_tile_count(w.pose); ++tile)
            add_walking_tile(set, static_cast<std::uint16_t>(tile), w.colours);
        set.write(data, body_tileset(sprite_family::quest, w.pose));
    }

    // Crouched, going down and coming up again share one set; so do landing's.
    tileset_builder crouch(64, 64);
    for (int tile = 0; tile < quest_tile_count(7); ++tile)
        crouch.add_tile(static_cast<std::uint16_t>(tile), heroine(pose::crouch, 0, blue));
    crouch.write(data, body_tileset(sprite_family::quest, 7));
    tileset_builder land(64, 64);
    for (int tile = 0; tile < quest_tile_count(10); ++tile)
        land.add_tile(static_cast<std::uint16_t>(tile), heroine(pose::crouch, 0, teal));
    land.write(data, body_tileset(sprite_family::quest, 10));

    // Standing: the help shows 1 and 4.
    tileset_builder stand(64, 64);
    for (int number = 0; number < quest_tile_count(0); ++number)
        stand.add_tile(static_cast<std::uint16_t>(number),
                       heroine(pose::stand, 0, number == 4 ? orange : purple));
    stand.write(data, body_tileset(sprite_family::quest, 0));

    tileset_builder jump(64, 64);
    for (int tile = 0; tile < quest_tile_count(4); ++tile)
        jump.add_tile(static_cast<std::uint16_t>(tile), heroine(pose::jump, 0, orange));
    jump.write(data, body_tileset(sprite_family::quest, 4));
    tileset_builder fall(64, 64);
    for (int tile = 0; tile < quest_tile_count(5); ++tile)
        fall.add_tile(static_cast<std::uint16_t>(tile), heroine(pose::jump, 0, purple));
    fall.write(data, body_tileset(sprite_family::quest, 5));
}

// A potion bottle in a 32 × 32 square at (x, y).
inline void draw_potion(canvas& c, int x, int y, std::uint32_t liquid) {
    const std::uint32_t glass = rgb(220, 230, 240);
    c.fill_rect(x + 13, y + 3, 6, 4, rgb(140, 90, 40));  // cork
    c.fill_rect(x + 12, y + 7, 8, 6, glass);
    c.fill_ellipse(x + 5, y + 11, 22, 20, glass);
    c.fill_ellipse(x + 7, y + 14, 18, 15, liquid);
    c.fill_rect(x + 10, y + 17, 3, 6, with_opacity(rgb(255, 255, 255), 180));  // shine
}

// A glowing orb in a 32 × 32 square at (x, y): a soft halo, the ball, a highlight.
inline void draw_globe(canvas& c, int x, int y, int glow) {
    for (int ring = 0; ring < 4; ++ring) {
        const int inset = ring * 2 + (3 - glow);
        c.fill_ellipse(x + inset, y + inset, 32 - 2 * inset, 32 - 2 * inset,
                       with_opacity(rgb(255, 80, 120), 40));
    }
    c.fill_ellipse(x + 8, y + 8, 16, 16, rgb(230, 30, 70));
    c.fill_ellipse(x + 11, y + 10, 6, 5, rgb(255, 190, 200));
}

// A gold coin in a 32 × 32 square.
inline canvas coin_picture() {
    canvas c(32, 32);
    c.fill_ellipse(5, 5, 22, 22, rgb(150, 100, 10));
    c.fill_ellipse(7, 7, 18, 18, rgb(240, 190, 40));
    c.fill_ellipse(11, 10, 6, 4, rgb(255, 240, 160));
    c.text(12, 13, "G", rgb(150, 100, 10));
    return c;
}

// A band between two circles around (cx, cy), its upper half in `upper`, the lower in `lower`.
inline void draw_band(canvas& c, double cx, double cy, double inner, double outer,
                      std::uint32_t upper, std::uint32_t lower) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= inner * inner && d2 <= outer * outer)
                c.plot(x, y, dy < 0 ? upper : lower);
        }
}

// A gold ring seen from the front with a gem of `gem`'s colour on top.
inline canvas ring_picture(std::uint32_t gem) {
    canvas c(32, 32);
    draw_band(c, 16, 19, 7, 10.5, rgb(250, 210, 80), rgb(200, 150, 30));
    c.fill_ellipse(11, 3, 10, 9, shade(gem, 60));
    c.fill_ellipse(12, 4, 8, 7, gem);
    c.fill_rect(14, 5, 2, 2, rgb(255, 255, 255));
    return c;
}

// A round medallion hanging from a chain.
inline canvas medallion_picture() {
    canvas c(32, 32);
    c.line(6, 2, 16, 14, rgb(190, 190, 200));
    c.line(26, 2, 16, 14, rgb(190, 190, 200));
    c.fill_ellipse(8, 12, 16, 16, rgb(200, 150, 30));
    c.fill_ellipse(11, 15, 10, 10, rgb(40, 140, 220));
    c.fill_rect(14, 17, 2, 2, rgb(200, 240, 255));
    return c;
}

// A studded collar, an open band seen from the front.
inline canvas collar_picture() {
    canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double dx = (x + 0.5 - 16) / 13;
            const double dy = (y + 0.5 - 12) / 10;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= 0.55 && d2 <= 1.0 && y > 10)
                c.plot(x, y, rgb(110, 40, 150));
        }
    for (const int x : {5, 11, 20, 26})
        c.fill_rect(x, x == 5 || x == 26 ? 15 : 19, 2, 2, rgb(230, 230, 240));
    return c;
}

// A spell: a scroll of parchment with the magic's sign in its colour.
enum class spell_sign { frost, spark, flame, shade };

inline canvas spell_picture(spell_sign sign) {
    canvas c(32, 32);
    c.fill_rect(6, 4, 20, 24, rgb(235, 220, 170));
    c.fill_rect(4, 3, 24, 3, rgb(180, 150, 90));
    c.fill_rect(4, 26, 24, 3, rgb(180, 150, 90));
    switch (sign) {
        case spell_sign::frost:
            c.line(16, 8, 16, 24, rgb(60, 170, 240), 2);
            c.line(9, 12, 23, 20, rgb(60, 170, 240), 2);
            c.line(9, 20, 23, 12, rgb(60, 170, 240), 2);
            break;
        case spell_sign::spark:
            c.line(19, 7, 12, 16, rgb(230, 200, 0), 2);
            c.line(12, 16, 20, 16, rgb(230, 200, 0), 2);
            c.line(20, 16, 13, 25, rgb(230, 200, 0), 2);
            break;
        case spell_sign::flame:
            c.fill_ellipse(10, 10, 12, 15, rgb(230, 90, 20));
            c.fill_ellipse(13, 15, 6, 9, rgb(250, 210, 60));
            break;
        case spell_sign::shade:
            c.fill_ellipse(9, 9, 14, 14, rgb(60, 20, 80));
            c.fill_ellipse(13, 11, 6, 6, rgb(140, 90, 170));
            break;
    }
    return c;
}

// An old iron key.
inline canvas key_picture() {
    canvas c(32, 32);
    draw_band(c, 9, 16, 3, 6, rgb(140, 130, 120), rgb(110, 100, 90));
    c.fill_rect(14, 15, 15, 3, rgb(120, 110, 100));
    c.fill_rect(22, 18, 2, 5, rgb(120, 110, 100));
    c.fill_rect(26, 18, 2, 4, rgb(120, 110, 100));
    return c;
}

// The items' pictures, in the tile numbers "items.txt" gives them; the potions are tiles 0 and 1,
// as the help pages show them.
inline void write_items(const fs::path& data) {
    tileset_builder items(32, 32);
    canvas healing(32, 32);
    draw_potion(healing, 0, 0, rgb(220, 20, 30));
    items.add_tile(0, healing);
    canvas mana(32, 32);
    draw_potion(mana, 0, 0, rgb(30, 80, 230));
    items.add_tile(1, mana);
    items.add_tile(2, coin_picture());
    const std::uint32_t gems[] = {rgb(20, 20, 20),  rgb(40, 220, 90),  rgb(120, 210, 250),
                                  rgb(240, 70, 20), rgb(250, 240, 60), rgb(255, 255, 230)};
    std::uint16_t tile = 3;
    for (const std::uint32_t gem : gems)
        items.add_tile(tile++, ring_picture(gem));
    items.add_tile(9, medallion_picture());
    items.add_tile(10, collar_picture());
    tile = 11;
    for (const spell_sign sign :
         {spell_sign::frost, spell_sign::spark, spell_sign::flame, spell_sign::shade})
        items.add_tile(tile++, spell_picture(sign));
    items.add_tile(15, key_picture());
    items.write(data, "items");

    tileset_builder globe(32, 32);
    std::vector<std::uint16_t> glow;
    for (const int level : {3, 2, 1, 0, 1, 2}) {
        canvas c(32, 32);
        draw_globe(c, 0, 0, level);
        glow.push_back(globe.add_image(c));
    }
    globe.add_tile(0, glow);
    globe.write(data, "healingglobe");
}

// The inventory box as the help shows it: a row of item cells, the first equipped ("E") and
// the cells with counts.
inline canvas inventory_picture() {
    canvas c(528, 80);
    c.fill_rect(0, 0, 528, 80, rgb(24, 26, 56));
    c.outline_rect(0, 0, 528, 80, rgb(230, 180, 40), 2);
    c.text(8, 6, "INVENTORY", rgb(230, 180, 40));
    for (int i = 0; i < 12; ++i) {
        const int x = 8 + i * 43;
        c.fill_rect(x, 22, 40, 40, rgb(44, 48, 90));
        c.outline_rect(x, 22, 40, 40, rgb(110, 120, 170));
    }
    draw_potion(c, 12, 26, rgb(220, 20, 30));
    draw_potion(c, 55, 26, rgb(30, 80, 230));
    draw_globe(c, 98, 26, 3);
    c.text(10, 24, "E", rgb(255, 230, 60));
    c.text(40, 52, "3", rgb(255, 255, 255));
    c.text(75, 52, "12", rgb(255, 255, 255));
    c.text(126, 52, "1", rgb(255, 255, 255));
    c.text(8, 68, "E = EQUIPPED", rgb(180, 180, 200));
    return c;
}

inline void write_inventory_sample(const fs::path& data) {
    tileset_builder set(528, 80);
    set.add_tile(0, inventory_picture());
    set.write(data, "inventory_sample");
}

}  // namespace interface_detail

using interface_detail::write_border;
using interface_detail::write_heroine;
using interface_detail::write_inventory_sample;
using interface_detail::write_items;
using interface_detail::write_misc16x16;

}  // namespace tarvine::corvel::demo_data
