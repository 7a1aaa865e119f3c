#pragma once

// The den behind the cellar, where a whole walk through the demo finds what it needs on the way:
// fire magic lying by the door, a ledge with a purse of gold (enough for the shop's old key) and
// a marsh toad that two flame darts kill, leaving its body. Its tile set "toad", its monster file
// "monsters/toad.txt", its tile map "demo_den", and its room with the map codes that bring the
// things in, added to the end of "areas/demo.txt".

#include <cstdint>
#include <string>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace route_detail {

using namespace demo_area_detail;

// A squat green toad facing right, its belly pale, its eye gold.
inline canvas toad_picture() {
    canvas c(32, 32);
    const std::uint32_t skin = rgb(70, 130, 50);
    c.fill_ellipse(3, 14, 26, 18, skin);
    c.fill_ellipse(7, 22, 18, 9, rgb(190, 200, 120));
    c.fill_ellipse(17, 10, 10, 10, skin);
    c.fill_ellipse(20, 12, 5, 5, rgb(230, 190, 40));
    c.fill_rect(22, 13, 2, 2, rgb(20, 20, 20));
    for (const int x : {5, 12, 19})
        c.fill_ellipse(x, 17, 4, 3, shade(skin, 70));
    c.fill_rect(2, 28, 8, 4, shade(skin, 80));  // its folded hind leg
    return c;
}

inline void write_toad_tileset(const fs::path& data) {
    tileset_builder set(32, 32);
    set.add_tile(0, toad_picture());
    set.write(data, "toad");
}

// It sits where it was put, harmless, until flame darts kill it.
inline const char* const toad_text = R"(# The marsh toad of the demo's den.
z 18
width 24
x_offset 12
corpse corpses 0
appearance toad 0 -4 0
on init:
    hp = 10
on update:
    apply_gravity()
on death:
    create_corpse(x, y, -1, dx, -4, "corpses", 0)
)";

constexpr std::uint8_t all_sides = 0x0F;

// Map codes of the den's things, unique in the area.
constexpr std::uint8_t purse_code = 0x50;
constexpr std::uint8_t fire_magic_code = 0x51;
constexpr std::uint8_t toad_code = 0x52;

// 20 × 15 cells, one screen: stone underfoot from row 13, the door from the cellar at column 2,
// the fire magic at column 5, a stone ledge two rows above the ground over columns 8 to 11 with
// the purse above it, and the toad at column 16.
inline tile_map_file den_map() {
    map_painter m(20, 15);
    m.fill(0, 0, 20, 13, cellar_back);
    m.fill(0, 0, 20, 2, stone, 0, true);
    m.fill(0, 13, 20, 15, stone, 0, true);
    // Walls that stop her on every side, and a ledge she can jump onto from below.
    for (const int x : {0, 19}) {
        m.fill(x, 0, x + 1, 13, stone);
        for (int y = 0; y < 13; ++y)
            m.at(x, y).collision = all_sides;
    }
    m.fill(8, 11, 12, 12, stone);
    for (int x = 8; x < 12; ++x)
        m.at(x, 11).collision = 0x01;  // the top face only: she walks under it
    m.fill(13, 12, 14, 13, barrel, 1);
    m.code(2, 11, door_code + 0);
    m.code(5, 12, fire_magic_code);
    m.code(10, 9, purse_code);
    m.code(16, 12, toad_code);
    return m.map();
}

inline const char* const den_room_text = R"(
room den:
    layer demo_den primary
    music tunnels
    door 0 cellar 2 pic 0
# The den's purse of gold, on the ledge.
on map_code 0x50:
    create_item(x, y, flag_id, "GOLD_COIN", 50)
    return 0
# Fire magic lying by the den's door.
on map_code 0x51:
    create_item(x, y, flag_id, "FIRE_MAGIC", 1)
    return 0
# The den's toad.
on map_code 0x52:
    create_monster_with_id(x, y, flag_id, "toad", 0)
    return 0
)";

}  // namespace route_detail

// After the area file is written; the den's room goes at its end.
inline void write_den(const fs::path& data) {
    using namespace route_detail;
    write_toad_tileset(data);
    write_file(data / "monsters" / "toad.txt", toad_text);
    write_map(data, "demo_den", den_map());
    demo_area_detail::append_room(data, den_room_text);
}

}  // namespace tarvine::corvel::demo_data
