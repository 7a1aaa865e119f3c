#pragma once

// The demo area "demo": a rainy street wider than the screen, the shop off it and the cellar
// below, with their tile sets "village" and "doors", tile maps "demo_*" and "areas/demo.txt".

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace demo_area_detail {

using tarvine::corvel::map_cell;
using tarvine::corvel::tile_map_file;

constexpr int cell = 32;

// Tile numbers of the village set.
enum village_tile : std::uint16_t {
    sky,
    hill,
    hill_top,
    rain,
    cobbles,
    earth,
    plaster,
    timber,
    window,
    roof,
    planks,
    panelling,
    counter,
    shelf,
    stone,
    lamp,
    barrel,
    cellar_back,  // the cellar's far wall, darker than the stone one walks on
};

inline canvas village_sky() {
    canvas c(cell, cell);
    for (int y = 0; y < cell; ++y)
        c.fill_rect(0, y, cell, 1, rgb(40, 50 + y / 2, 90 + y));
    return c;
}

// Rolling hills in the distance: the top tile carries the ridge against the sky.
inline canvas village_hill(bool top) {
    canvas c = village_sky();
    const std::uint32_t green = rgb(36, 80, 48);
    if (!top) {
        c.fill_rect(0, 0, cell, cell, green);
    } else {
        for (int x = 0; x < cell; ++x) {
            const int ridge = 12 + (x < 16 ? 16 - x : x - 16) / 2;
            c.fill_rect(x, ridge, 1, cell - ridge, green);
        }
    }
    for (int x = 3; x < cell; x += 9)
        c.fill_rect(x, 26, 3, 3, rgb(26, 60, 36));
    return c;
}

// Slanted streaks on clear ground, so the storm layer shows the street through the rain.
inline canvas village_rain() {
    canvas c(cell, cell);
    const std::uint32_t drop = with_opacity(rgb(190, 215, 255), 220);
    for (const int x : {3, 13, 22, 29})
        c.line(x, (x * 7) % 20, x - 3, (x * 7) % 20 + 10, drop, 2);
    return c;
}

inline canvas village_ground(village_tile kind) {
    canvas c(cell, cell);
    c.fill_rect(0, 0, cell, cell, rgb(96, 70, 44));
    for (int i = 0; i < 6; ++i)
        c.fill_rect((i * 13) % 29, (i * 11) % 27 + 3, 3, 2, rgb(70, 50, 30));
    if (kind == cobbles) {
        c.fill_rect(0, 0, cell, 10, rgb(120, 120, 128));
        for (int x = 0; x < cell; x += 8)
            c.outline_rect(x, 1, 8, 8, rgb(70, 70, 78));
    }
    return c;
}

// The outside of a house: white plaster, dark timber, a lit window, a red roof.
inline canvas village_house(village_tile kind) {
    canvas c(cell, cell);
    const std::uint32_t wood = rgb(80, 50, 30);
    if (kind == roof) {
        c.fill_rect(0, 0, cell, cell, rgb(150, 40, 30));
        for (int y = 0; y < cell; y += 8)
            c.fill_rect(0, y + 6, cell, 2, rgb(100, 24, 18));
        return c;
    }
    c.fill_rect(0, 0, cell, cell, rgb(225, 215, 190));
    if (kind == timber) {
        c.line(0, 0, cell - 1, cell - 1, wood, 3);
        c.fill_rect(0, 0, cell, 3, wood);
    } else if (kind == window) {
        c.fill_rect(6, 6, 20, 20, rgb(255, 210, 90));
        c.outline_rect(6, 6, 20, 20, wood, 3);
        c.fill_rect(15, 6, 2, 20, wood);
        c.fill_rect(6, 15, 20, 2, wood);
    }
    return c;
}

inline canvas village_inside(village_tile kind) {
    canvas c(cell, cell);
    if (kind == planks) {
        c.fill_rect(0, 0, cell, cell, rgb(150, 100, 55));
        for (int y = 0; y < cell; y += 8)
            c.fill_rect(0, y, cell, 1, rgb(90, 60, 30));
        c.fill_rect(20, 0, 1, 8, rgb(90, 60, 30));
        c.fill_rect(8, 8, 1, 8, rgb(90, 60, 30));
    } else if (kind == panelling) {
        c.fill_rect(0, 0, cell, cell, rgb(95, 60, 40));
        for (int x = 0; x < cell; x += 8)
            c.fill_rect(x, 0, 2, cell, rgb(75, 45, 30));
    } else if (kind == stone || kind == cellar_back) {
        const std::uint32_t percent = kind == stone ? 100 : 45;
        c.fill_rect(0, 0, cell, cell, shade(rgb(80, 84, 92), percent));
        const std::uint32_t joint = shade(rgb(50, 52, 60), percent);
        c.outline_rect(0, 0, 16, 16, joint);
        c.outline_rect(16, 0, 16, 16, joint);
        c.outline_rect(8, 16, 16, 16, joint);
    }
    return c;
}

// Furnishings drawn over other tiles.
inline canvas village_thing(village_tile kind) {
    canvas c(cell, cell);
    if (kind == counter) {
        c.fill_rect(0, 8, cell, 24, rgb(120, 70, 35));
        c.fill_rect(0, 6, cell, 4, rgb(180, 120, 60));
        c.outline_rect(4, 14, 24, 14, rgb(80, 45, 20), 2);
    } else if (kind == shelf) {
        c.fill_rect(0, 26, cell, 4, rgb(120, 70, 35));
        c.fill_ellipse(4, 12, 8, 14, rgb(220, 40, 40));
        c.fill_ellipse(18, 12, 8, 14, rgb(40, 80, 230));
        c.fill_rect(6, 8, 4, 5, rgb(200, 200, 200));
        c.fill_rect(20, 8, 4, 5, rgb(200, 200, 200));
    } else if (kind == lamp) {
        c.fill_rect(15, 0, 2, 10, rgb(40, 40, 40));
        c.fill_rect(10, 10, 12, 14, rgb(40, 40, 40));
        c.fill_rect(12, 12, 8, 10, rgb(255, 220, 110));
    } else if (kind == barrel) {
        c.fill_ellipse(5, 4, 22, 28, rgb(130, 80, 40));
        c.fill_rect(5, 10, 22, 2, rgb(60, 60, 60));
        c.fill_rect(5, 24, 22, 2, rgb(60, 60, 60));
    }
    return c;
}

inline void write_village_tileset(const fs::path& data) {
    tileset_builder set(cell, cell);
    set.add_tile(sky, village_sky());
    set.add_tile(hill, village_hill(false));
    set.add_tile(hill_top, village_hill(true));
    set.add_tile(rain, village_rain());
    set.add_tile(cobbles, village_ground(cobbles));
    set.add_tile(earth, village_ground(earth));
    for (const village_tile kind : {plaster, timber, window, roof})
        set.add_tile(kind, village_house(kind));
    for (const village_tile kind : {planks, panelling, stone, cellar_back})
        set.add_tile(kind, village_inside(kind));
    for (const village_tile kind : {counter, shelf, lamp, barrel})
        set.add_tile(kind, village_thing(kind));
    set.write(data, "village");
}

// Door pictures, two cells tall, drawn from the door's cell down: a plain wooden door, the
// iron-bound one that needs a key, and a portal.
inline canvas door_picture(int kind) {
    canvas c(cell, 2 * cell);
    if (kind == 2) {
        c.fill_ellipse(2, 2, 28, 60, rgb(90, 30, 140));
        c.fill_ellipse(8, 12, 16, 40, rgb(170, 90, 230));
        c.fill_ellipse(13, 24, 6, 16, rgb(240, 210, 255));
        return c;
    }
    c.fill_rect(2, 2, 28, 62, rgb(110, 70, 35));
    for (int x = 2; x < 30; x += 7)
        c.fill_rect(x, 2, 1, 62, rgb(80, 50, 25));
    c.fill_ellipse(22, 34, 4, 4, rgb(230, 200, 80));
    if (kind == 1) {
        for (const int y : {10, 50})
            c.fill_rect(2, y, 28, 4, rgb(70, 70, 80));
        c.fill_rect(11, 28, 10, 10, rgb(200, 170, 40));
        c.fill_rect(15, 31, 2, 5, rgb(20, 20, 20));
    }
    return c;
}

inline void write_doors_tileset(const fs::path& data) {
    tileset_builder set(cell, 2 * cell);
    for (std::uint16_t kind = 0; kind < 3; ++kind)
        set.add_tile(kind, door_picture(kind));
    set.write(data, "doors");
}

// A solid cell's collision byte: every face, so that walls stop the heroine as floors hold her.
constexpr std::uint8_t solid_faces = 0x0F;

// A map over the village set, and ways to fill its cells.
class map_painter {
public:
    map_painter(int width, int height) {
        map_.tile_set = "village";
        map_.width = width;
        map_.height = height;
        map_.cells.resize(static_cast<std::size_t>(width * height));
        // Walls and furnishings (layers 0 and 1) stand behind the doors and the entities.
        for (map_cell& c : map_.cells)
            c.back_layers = 2;
    }
    map_cell& at(int x, int y) { return map_.cells[static_cast<std::size_t>(y * map_.width + x)]; }
    void fill(int x0, int y0, int x1, int y1, village_tile t, int layer = 0, bool solid = false) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                at(x, y).layers[static_cast<std::size_t>(layer)] =
                    static_cast<std::uint16_t>(t + 1);
                if (solid)
                    at(x, y).collision = solid_faces;
            }
    }
    void code(int x, int y, std::uint8_t map_code) { at(x, y).map_code = map_code; }
    const tile_map_file& map() const { return map_; }

private:
    tile_map_file map_;
};

// Door n's cell carries 0x10 + n; 0x20 marks where a rat appears, 0x21 a lamp to light.
constexpr std::uint8_t door_code = 0x10;
constexpr std::uint8_t rat_code = 0x20;
constexpr std::uint8_t lamp_code = 0x21;

// 40 × 15 cells, 1280 pixels wide: open sky above, so the hills behind show, two houses.
inline tile_map_file street_map() {
    map_painter m(40, 15);
    m.fill(0, 13, 40, 14, cobbles, 0, true);
    m.fill(0, 14, 40, 15, earth, 0, true);
    for (const int left : {4, 20}) {
        m.fill(left, 4, left + 10, 5, roof);
        m.fill(left, 5, left + 10, 13, plaster);
        m.fill(left, 5, left + 10, 6, timber);
        for (const int x : {left + 1, left + 7})
            m.fill(x, 7, x + 2, 8, window);
    }
    // Where she comes in stands clear of the edges that lead on: a key still held from the room
    // before does not carry her on into a third before the player has let it go.
    m.code(8, 11, door_code + 0);   // the shop's door
    m.code(24, 11, door_code + 1);  // the cellar's, locked
    m.code(36, 11, door_code + 2);  // where the cellar's left edge comes out
    m.code(3, 11, door_code + 3);   // where the yard's right edge comes out
    m.fill(12, 9, 13, 10, lamp, 1);
    m.code(12, 9, lamp_code);
    for (const int x : {16, 32})
        m.code(x, 12, rat_code);
    return m.map();
}

inline tile_map_file shop_map() {
    map_painter m(20, 15);
    m.fill(0, 0, 20, 13, panelling);
    m.fill(0, 13, 20, 15, planks, 0, true);
    m.fill(0, 0, 1, 13, stone, 0, true);
    m.fill(19, 0, 20, 13, stone, 0, true);
    m.fill(8, 12, 14, 13, counter, 1);
    m.fill(8, 6, 14, 8, shelf, 1);
    for (const int x : {5, 16})
        m.fill(x, 3, x + 1, 4, lamp, 1);
    m.code(2, 11, door_code + 0);
    return m.map();
}

// Open at its left edge, which leads back up to the street's far end; a door at its right
// leads to the den (route.hpp).
inline tile_map_file cellar_map() {
    map_painter m(20, 15);
    m.fill(0, 0, 20, 15, cellar_back);
    m.fill(0, 0, 20, 2, stone, 0, true);
    m.fill(0, 13, 20, 15, stone, 0, true);
    m.fill(19, 0, 20, 13, stone, 0, true);
    m.fill(0, 2, 1, 10, stone, 0, true);
    for (const int x : {5, 6, 14})
        m.fill(x, 12, x + 1, 13, barrel, 1);
    m.code(10, 11, door_code + 0);  // the portal back to the street
    m.code(3, 11, door_code + 1);   // arrival from the street's right edge, clear of the left
    m.code(17, 11, door_code + 2);  // the door to the den
    m.code(16, 12, rat_code);
    return m.map();
}

// Hills for the parallax layer behind the street: it repeats.
inline tile_map_file hills_map() {
    map_painter hills(20, 15);
    hills.fill(0, 0, 20, 15, sky);
    for (int x = 0; x < 20; ++x) {
        const int top = x % 10 < 5 ? 9 : 10;
        hills.fill(x, top, x + 1, top + 1, hill_top);
        hills.fill(x, top + 1, x + 1, 15, hill);
    }
    return hills.map();
}

// Rain for the street's storm layer.
inline tile_map_file rain_map() {
    map_painter drops(20, 15);
    drops.fill(0, 0, 20, 15, rain);
    return drops.map();
}

inline void write_map(const fs::path& data, const std::string& name, const tile_map_file& map) {
    write_file(data / "maps" / (name + ".corvel_map"), tarvine::corvel::write_tile_map_file(map));
}

// Rooms written after the area's own go on the end of its file.
inline void append_room(const fs::path& data, const std::string& room_text) {
    const fs::path area = data / "areas" / "demo.txt";
    write_file(area, read_file(area) + room_text);
}

// The area text with the room's entry handler starting with the call (one statement). The
// room's block is its indented lines (blank ones between them included); a new handler goes
// after its last one.
inline std::string with_entry_call(std::string area, const std::string& room,
                                   const std::string& call) {
    const std::string header = "\nroom " + room + ":\n";
    const std::size_t start = area.find(header);
    if (start == std::string::npos)
        throw std::runtime_error("the demo area has no room " + room);
    std::size_t block_end = start + header.size();
    for (std::size_t line = block_end;
         line < area.size() && (area[line] == ' ' || area[line] == '\n');) {
        const std::size_t next = std::min(area.find('\n', line), area.size() - 1) + 1;
        if (area[line] == ' ')
            block_end = next;
        line = next;
    }
    const std::string statement = "        " + call + "\n";
    const std::string handler = "    on entry:\n";
    const std::size_t found = area.find(handler, start);
    if (found != std::string::npos && found < block_end)
        return area.insert(found + handler.size(), statement);
    if (block_end == area.size() && !area.ends_with('\n')) {
        area += '\n';
        ++block_end;
    }
    return area.insert(block_end, handler + statement);
}

inline const char* const area_text =
    R"(# The demo area: a rainy street, the shop off it with its storeroom, and the cellar below it.
name "Harrow Street"

# Where rats come out of their holes.
on map_code 0x20:
    $demo_rats = $demo_rats + 1
    return x * 32 + y

# Street lamps, lit as they come into view.
on map_code 0x21:
    $demo_lamps_lit = $demo_lamps_lit + 1 + flag_id
    return 0

# A pile of gold coins, dropped from where the cell is.
on map_code 0x30:
    create_item(x, y, flag_id, "GOLD_COIN", 25)
    return 0

room street:
    layer demo_hills scroll 4 8
    layer demo_street primary
    layer demo_rain storm 3 -12
    music rain
    exit right cellar 1
    exit left yard 1
    door 0 shop 0 pic 0
    door 1 cellar 0 key OLD_KEY pic 1
    entry 2 left
    entry 3 right
    on entry:
        $demo_street_visits = $demo_street_visits + 1

room shop:
    layer demo_shop primary
    music guild
    door 0 street 0 pic 0
    # The shopkeeper first buys what the heroine would sell, then shows the shelves.
    on entry:
        sell_menu()
        buy_menu("HEALING_POTION", "MANA_POTION", "RING_LIGHT", "RING_SPEED", "OLD_KEY")

room cellar:
    layer demo_cellar primary
    music tunnels
    exit left street 2
    door 0 street 1 pic 2 no_open
    entry 1 right
    door 2 den 0 pic 0

room storeroom:
    layer demo_storeroom primary
    music guild
    door 0 shop 0 pic 0
)";

inline void write_demo_area(const fs::path& data) {
    write_village_tileset(data);
    write_doors_tileset(data);
    write_map(data, "demo_street", street_map());
    write_map(data, "demo_shop", shop_map());
    write_map(data, "demo_cellar", cellar_map());
    write_map(data, "demo_hills", hills_map());
    write_map(data, "demo_rain", rain_map());
    write_file(data / "areas" / "demo.txt", area_text);
}

// The rooms a player passes through. Each is a save point as she enters it, so that "Try again"
// after a death takes her back to where she came into the room, with what she carried then;
// a save point also makes her life and mana whole.
inline const char* const save_point_rooms[] = {"street", "shop",     "cellar", "den",
                                               "yard",   "overland", "ember"};

// Once every room is in the area file.
inline void write_save_points(const fs::path& data) {
    const fs::path area = data / "areas" / "demo.txt";
    std::string text = read_file(area);
    for (const char* room : save_point_rooms)
        text = with_entry_call(std::move(text), room, "save_game_state()");
    write_file(area, text);
}

}  // namespace demo_area_detail

using demo_area_detail::write_demo_area;
using demo_area_detail::write_save_points;

}  // namespace tarvine::corvel::demo_data
