// make_demo_data: writes the game's demo data set, the default data of the game and the fixture
// of the tests, into DIR/res00/ and DIR/res00p/, which the build packs into the archives
// "res/res00" and "res/res00p".
//
//   make_demo_data DIR
//
// Everything is drawn, composed or synthesised here, so the data holds nothing that anyone
// would have to licence but the one font copied from the system; sounds go through the system's
// Opus encoder. Exit status: 0 success, 1 a failure (named on standard error), 2 wrong usage.

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/gfx/tile_files.hpp"
#include "tarvine/testing/tracker_module.hpp"
#include "tarvine/util/riff_writer.hpp"
#include "tools/demo_data/canvas.hpp"
#include "tools/demo_data/glyphs.hpp"
#include "tools/demo_data/music.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tarvine::corvel::demo_data;
using tarvine::corvel::map_cell;
using tarvine::corvel::tile_map_file;
using tarvine::corvel::tileset_file;

const char* const system_font = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraSeBd.ttf";

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects equal-sized pictures as images of a tile set and tiles made of them.
class tileset_builder {
public:
    tileset_builder(int tile_width, int tile_height) {
        file_.tile_width = tile_width;
        file_.tile_height = tile_height;
    }

    // The new image's number in tile words (from 1).
    std::uint16_t add_image(const canvas& picture) {
        if (picture.width() != file_.tile_width || picture.height() != file_.tile_height)
            throw std::logic_error("an image of another size than its tile set's");
        file_.pixels.insert(file_.pixels.end(), picture.pixels().begin(), picture.pixels().end());
        return static_cast<std::uint16_t>(file_.image_count());
    }

    void add_tile(std::uint16_t number, std::vector<std::uint16_t> frames) {
        file_.tiles.push_back({number, std::move(frames), 0});
    }

    // A tile of one new image.
    void add_tile(std::uint16_t number, const canvas& picture) {
        add_tile(number, {add_image(picture)});
    }

    void write(const fs::path& data, const std::string& name) const {
        write_file(data / "tilesets" / (name + ".corvel_tileset"),
                   tarvine::corvel::write_tileset_file(file_));
    }

private:
    tileset_file file_;
};

// ---- version texts ----

// The patch archive's text is the version the title shows; the base archive's would only show
// if the patch archive were missing.
void write_versions(const fs::path& base, const fs::path& patch) {
    write_file(base / "version.txt", "0.0.0-base\n");
    write_file(patch / "version.txt", "0.1.0\n");
}

// ---- title ----

// The title over a translucent band, everything else clear so the cave scrolls behind it.
canvas title_picture() {
    canvas c(640, 480);
    const std::uint32_t band = with_opacity(rgb(10, 6, 24), 150);
    const std::uint32_t gold = rgb(255, 204, 64);
    c.fill_rect(0, 88, 640, 150, band);
    c.fill_rect(0, 86, 640, 2, gold);
    c.fill_rect(0, 238, 640, 2, gold);
    // A drop shadow, then the letters with a dark red outline.
    c.outlined_text(320 + 5, 110 + 5, "HARROWMERE", with_opacity(rgb(0, 0, 0), 160),
                    with_opacity(rgb(0, 0, 0), 160), 7, 3);
    c.outlined_text(320, 110, "HARROWMERE", gold, rgb(120, 20, 10), 7, 3);
    // A lighter upper half of each letter, as polished metal.
    for (int y = 110; y < 110 + 3 * 7; ++y)
        for (int x = 0; x < 640; ++x)
            if (c.at(x, y) == gold)
                c.plot(x, y, with_opacity(rgb(255, 255, 200), 90));
    c.outlined_text(320, 190, "THE DEEP CAVERNS", rgb(170, 210, 255), rgb(20, 30, 80), 2, 2);
    c.outlined_text(320, 440, "DEMO DATA", with_opacity(rgb(220, 220, 220), 200),
                    with_opacity(rgb(0, 0, 0), 200), 1, 1);
    return c;
}

void write_title(const fs::path& data) {
    tileset_builder set(640, 480);
    set.add_tile(0, title_picture());
    set.write(data, "title");
}

// ---- cavern ----

constexpr int cave_tile = 32;
constexpr std::uint32_t rock = rgb(110, 104, 98);
constexpr std::uint32_t rock_dark = rgb(70, 66, 62);

// Tile numbers of the cavern set.
enum cavern_tile : std::uint16_t {
    wall,
    solid_rock,
    floor_top,
    ceiling_under,
    rock_left,
    rock_right,
    crystal,
    torch,
    mushroom,
    first_marker,  // ten plaques with the digits 0 to 9
};

// Grey stone with a fixed scatter of darker specks.
void draw_rock(canvas& c, int seed) {
    c.fill_rect(0, 0, cave_tile, cave_tile, rock);
    std::uint32_t state = 0x9e3779b9u * static_cast<std::uint32_t>(seed + 1);
    for (int i = 0; i < 24; ++i) {
        state = state * 1664525u + 1013904223u;
        const int x = static_cast<int>(state >> 27);
        const int y = static_cast<int>((state >> 22) & 31);
        c.fill_rect(x, y, 2, 2, rock_dark);
    }
}

canvas cave_wall() {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(0, 0, cave_tile, cave_tile, rgb(58, 40, 54));
    // Bricks of 16 × 8, every other row shifted by half a brick.
    for (int row = 0; row < 4; ++row) {
        c.fill_rect(0, row * 8, cave_tile, 1, rgb(36, 24, 34));
        const int shift = row % 2 == 0 ? 0 : 8;
        for (int x = shift; x < cave_tile; x += 16)
            c.fill_rect(x, row * 8, 1, 8, rgb(36, 24, 34));
    }
    return c;
}

canvas cave_rock(cavern_tile kind) {
    canvas c(cave_tile, cave_tile);
    if (kind == ceiling_under) {
        // The underside of the ceiling: stone above, stalactites hanging into the cave.
        c.fill_rect(0, 0, cave_tile, 10, rock);
        for (int x = 0; x < cave_tile; ++x) {
            const int reach = 10 + (x % 11 < 6 ? (x % 11) * 3 : (10 - x % 11) * 3);
            c.fill_rect(x, 10, 1, reach - 10, rock_dark);
        }
        return c;
    }
    draw_rock(c, kind);
    if (kind == floor_top) {
        c.fill_rect(0, 0, cave_tile, 5, rgb(60, 160, 60));
        c.fill_rect(0, 5, cave_tile, 2, rgb(30, 100, 30));
    } else if (kind == rock_left) {
        c.fill_rect(0, 0, 3, cave_tile, rgb(170, 164, 150));
    } else if (kind == rock_right) {
        c.fill_rect(cave_tile - 3, 0, 3, cave_tile, rgb(40, 36, 34));
    }
    c.outline_rect(0, 0, cave_tile, cave_tile, with_opacity(rgb(0, 0, 0), 60));
    return c;
}

// A cyan crystal; the second frame glints.
canvas cave_crystal(bool glint) {
    canvas c(cave_tile, cave_tile);
    const std::uint32_t body = rgb(40, 200, 220);
    for (int y = 8; y < cave_tile; ++y) {
        const int half = (y - 8) / 3 + 1;
        c.fill_rect(16 - half, y, 2 * half, 1, body);
    }
    c.line(16, 9, 16, 31, rgb(180, 250, 255));
    if (glint) {
        c.line(10, 12, 22, 12, rgb(255, 255, 255));
        c.line(16, 6, 16, 18, rgb(255, 255, 255));
    }
    return c;
}

// A torch on its bracket; the flame flickers through four frames.
canvas cave_torch(int frame) {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(14, 16, 4, 14, rgb(110, 70, 30));
    c.fill_rect(10, 16, 12, 3, rgb(80, 80, 90));
    const int lean = frame % 2 == 0 ? -1 : 1;
    const int tall = 10 + frame;
    c.fill_ellipse(11 + lean, 15 - tall, 10, tall + 2, rgb(255, 140, 0));
    c.fill_ellipse(13 + lean, 15 - tall + 4, 6, tall - 3, rgb(255, 240, 120));
    return c;
}

canvas cave_mushroom() {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(13, 18, 6, 14, rgb(240, 230, 210));
    c.fill_ellipse(4, 8, 24, 14, rgb(210, 30, 40));
    for (const int x : {9, 16, 22})
        c.fill_ellipse(x - 2, 11, 4, 4, rgb(255, 255, 255));
    return c;
}

// A yellow plaque with a digit, so that a picture of the scrolled map shows where it is.
canvas cave_marker(int digit) {
    canvas c(cave_tile, cave_tile);
    c.fill_rect(4, 4, 24, 24, rgb(240, 200, 40));
    c.outline_rect(4, 4, 24, 24, rgb(60, 40, 0), 2);
    c.text(8, 8, std::string(1, static_cast<char>('0' + digit)), rgb(20, 20, 20), 2);
    return c;
}

void write_cavern_tileset(const fs::path& data) {
    tileset_builder set(cave_tile, cave_tile);
    set.add_tile(wall, cave_wall());
    for (const cavern_tile kind : {solid_rock, floor_top, ceiling_under, rock_left, rock_right})
        set.add_tile(kind, cave_rock(kind));
    const std::uint16_t still = set.add_image(cave_crystal(false));
    const std::uint16_t glint = set.add_image(cave_crystal(true));
    set.add_tile(crystal, {still, still, still, still, still, still, glint, glint});
    std::vector<std::uint16_t> flames;
    for (int frame = 0; frame < 4; ++frame)
        flames.push_back(set.add_image(cave_torch(frame)));
    set.add_tile(torch, flames);
    set.add_tile(mushroom, cave_mushroom());
    for (int digit = 0; digit < 10; ++digit)
        set.add_tile(static_cast<std::uint16_t>(first_marker + digit), cave_marker(digit));
    set.write(data, "cavern");
}

// 40 × 15 cells, 1280 × 480 pixels: ceiling and floor run across so the map wraps seamlessly
// when the title scrolls it; a pillar, two ledges and decorations break it up, and a plaque
// every fourth column counts 0 to 9.
tile_map_file cavern_map() {
    tile_map_file map;
    map.tile_set = "cavern";
    map.width = 40;
    map.height = 15;
    map.cells.resize(static_cast<std::size_t>(map.width * map.height));
    const auto word = [](cavern_tile t) { return static_cast<std::uint16_t>(t + 1); };
    const auto cell = [&](int x, int y) -> map_cell& {
        return map.cells[static_cast<std::size_t>(y * map.width + x)];
    };
    const auto solid = [&](int x, int y, cavern_tile t) {
        cell(x, y).layers[0] = word(t);
        cell(x, y).collision = 1;
    };
    const auto decorate = [&](int x, int y, int layer, cavern_tile t) {
        cell(x, y).layers[static_cast<std::size_t>(layer)] = word(t);
    };
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            cell(x, y).layers[0] = word(wall);
            cell(x, y).back_layers = 2;  // decorations on layer 2 stand before the entities
        }
    for (int x = 0; x < map.width; ++x) {
        solid(x, 0, solid_rock);
        decorate(x, 1, 1, ceiling_under);
        solid(x, 13, floor_top);
        solid(x, 14, solid_rock);
    }
    for (int y = 2; y < 13; ++y) {
        solid(24, y, rock_left);
        solid(25, y, rock_right);
    }
    for (int x = 8; x < 13; ++x) {
        solid(x, 9, floor_top);
        decorate(x, 10, 1, ceiling_under);
    }
    for (int x = 30; x < 36; ++x) {
        solid(x, 7, floor_top);
        decorate(x, 8, 1, ceiling_under);
    }
    for (const int x : {2, 14, 20, 30})
        decorate(x, 5, 1, torch);
    for (const int x : {5, 17, 33, 38})
        decorate(x, 12, 2, crystal);
    for (const int x : {10, 28})
        decorate(x, 12, 2, mushroom);
    decorate(32, 6, 2, mushroom);
    for (int x = 0; x < map.width; x += 4)
        decorate(x, 3, 2, static_cast<cavern_tile>(first_marker + x / 4));
    return map;
}

void write_cavern(const fs::path& data) {
    write_cavern_tileset(data);
    write_file(data / "maps" / "drow_cavern1.corvel_map",
               tarvine::corvel::write_tile_map_file(cavern_map()));
}

// ---- window frames and the menu pointer ----

// The six 8 × 8 frames of a window border (edge across, edge down, corners top left, bottom
// left, bottom right, top right) in one colour; the band sits in the middle so that one image
// serves both sides.
std::vector<canvas> border_frames(std::uint32_t colour) {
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
void write_border(const fs::path& data) {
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
canvas pointer_image(int step) {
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
canvas numbered_icon(int digit, std::uint32_t colour) {
    canvas c(16, 16);
    c.fill_rect(1, 1, 14, 14, colour);
    c.outline_rect(1, 1, 14, 14, shade(colour, 40));
    c.text(4, 4, std::string(1, static_cast<char>('0' + digit)), rgb(255, 255, 255));
    return c;
}

// A red ring with a bar: the mark of suppressed spells.
canvas suppression_mark() {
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
void write_misc16x16(const fs::path& data) {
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

// ---- help pictures ----

enum class pose { stand, walk, crouch, jump };

struct figure_colours {
    std::uint32_t tunic;
    std::uint32_t legs;
};

// The heroine on a 64 × 64 tile, facing right, with the tile's label in the top left corner.
canvas heroine(pose p, int step, figure_colours colours, const std::string& label) {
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
    c.fill_rect(1, 1, 8 * static_cast<int>(label.size()) + 2, 10, with_opacity(rgb(0, 0, 0), 160));
    c.text(2, 2, label, rgb(255, 255, 255));
    return c;
}

void write_heroine(const fs::path& data) {
    const figure_colours green{rgb(60, 180, 75), rgb(40, 90, 40)};
    const figure_colours blue{rgb(0, 130, 200), rgb(20, 50, 110)};
    const figure_colours purple{rgb(150, 60, 190), rgb(70, 30, 90)};
    const figure_colours orange{rgb(245, 130, 48), rgb(120, 60, 20)};

    tileset_builder walk(64, 64);
    std::vector<std::uint16_t> steps;
    for (int step = 0; step < 4; ++step)
        steps.push_back(walk.add_image(heroine(pose::walk, step, green, "W")));
    walk.add_tile(0, steps);
    walk.write(data, "quest_ondrel_walk");

    tileset_builder crouch(64, 64);
    crouch.add_tile(0, heroine(pose::crouch, 0, blue, "C"));
    crouch.write(data, "quest_ondrel_crouch");

    // Five standing tiles, each numbered; the help shows 1 and 4.
    tileset_builder stand(64, 64);
    for (std::uint16_t number = 0; number < 5; ++number)
        stand.add_tile(number, heroine(pose::stand, 0, number == 4 ? orange : purple,
                                       "S" + std::to_string(number)));
    stand.write(data, "quest_ondrel_stand");

    tileset_builder jump(64, 64);
    jump.add_tile(0, heroine(pose::jump, 0, orange, "J"));
    jump.write(data, "quest_ondrel_jump");
}

// A potion bottle in a 32 × 32 square at (x, y).
void draw_potion(canvas& c, int x, int y, std::uint32_t liquid) {
    const std::uint32_t glass = rgb(220, 230, 240);
    c.fill_rect(x + 13, y + 3, 6, 4, rgb(140, 90, 40));  // cork
    c.fill_rect(x + 12, y + 7, 8, 6, glass);
    c.fill_ellipse(x + 5, y + 11, 22, 20, glass);
    c.fill_ellipse(x + 7, y + 14, 18, 15, liquid);
    c.fill_rect(x + 10, y + 17, 3, 6, with_opacity(rgb(255, 255, 255), 180));  // shine
}

// A glowing orb in a 32 × 32 square at (x, y): a soft halo, the ball, a highlight.
void draw_globe(canvas& c, int x, int y, int glow) {
    for (int ring = 0; ring < 4; ++ring) {
        const int inset = ring * 2 + (3 - glow);
        c.fill_ellipse(x + inset, y + inset, 32 - 2 * inset, 32 - 2 * inset,
                       with_opacity(rgb(255, 80, 120), 40));
    }
    c.fill_ellipse(x + 8, y + 8, 16, 16, rgb(230, 30, 70));
    c.fill_ellipse(x + 11, y + 10, 6, 5, rgb(255, 190, 200));
}

void write_items(const fs::path& data) {
    tileset_builder items(32, 32);
    canvas healing(32, 32);
    draw_potion(healing, 0, 0, rgb(220, 20, 30));
    items.add_tile(0, healing);
    canvas mana(32, 32);
    draw_potion(mana, 0, 0, rgb(30, 80, 230));
    items.add_tile(1, mana);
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
canvas inventory_picture() {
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

void write_inventory_sample(const fs::path& data) {
    tileset_builder set(528, 80);
    set.add_tile(0, inventory_picture());
    set.write(data, "inventory_sample");
}

// ---- fonts ----

// The 8 × 8 bitmap font: printable ASCII and the accented letters of Latin-1 from the glyph
// table, every other code blank.
std::string default_font() {
    std::string bytes(2048, '\0');
    for (int code = 0; code < 256; ++code) {
        const glyph_rows rows =
            code >= first_accented ? accented_glyph(code) : glyph_of(static_cast<char>(code));
        for (int r = 0; r < 8; ++r)
            bytes[static_cast<std::size_t>(8 * code + r)] =
                static_cast<char>(rows[static_cast<std::size_t>(r)]);
    }
    return bytes;
}

void write_fonts(const fs::path& data) {
    write_file(data / "fonts" / "default.fnt", default_font());
    write_file(data / "fonts" / "VeraSeBd.ttf", read_file(system_font));
}

// ---- music and sounds ----

void write_music(const fs::path& data) {
    using tarvine::testing::write_tracker_module;
    write_file(data / "music" / "main.it", write_tracker_module(main_theme()));
    write_file(data / "music" / "guild.it", write_tracker_module(guild_theme()));
    write_file(data / "music" / "tunnels.it", write_tracker_module(tunnels_theme()));
    write_file(data / "music" / "rain.it", write_tracker_module(rain_theme()));
}

// A 48 kHz mono 16-bit WAV file of the samples.
std::string wav_file(const std::vector<std::int16_t>& samples) {
    constexpr std::uint32_t rate = 48000;
    tarvine::riff_writer riff(0x45564157);  // "WAVE"
    riff.begin_chunk(0x20746d66);           // "fmt "
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            riff.stream().put(static_cast<char>((value >> (8 * i)) & 255));
    };
    put(1, 2);  // PCM
    put(1, 2);  // channels
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);  // bytes per frame
    put(16, 2);
    riff.end_chunk();
    riff.begin_chunk(0x61746164);  // "data"
    for (const std::int16_t s : samples)
        put(static_cast<std::uint16_t>(s), 2);
    riff.end_chunk();
    riff.end_chunk();
    return riff.data();
}

// The menu's click: 60 ms of a falling tone that dies away.
std::vector<std::int16_t> click_sound() {
    std::vector<std::int16_t> samples;
    const int length = 48000 * 60 / 1000;
    double phase = 0;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / length;
        phase += 2 * M_PI * (1800 - 1000 * t) / 48000;
        samples.push_back(
            static_cast<std::int16_t>(std::lround(12000 * (1 - t) * (1 - t) * std::sin(phase))));
    }
    return samples;
}

// Runs the system's Opus encoder on the file, without a shell, with a fixed stream serial so
// that every build writes the same bytes.
void encode_opus(const fs::path& wav, const fs::path& opus) {
    const std::string in = wav.string();
    const std::string out = opus.string();
    std::vector<std::string> args = {"opusenc", "--quiet", "--serial", "1", in, out};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, "opusenc", nullptr, nullptr, argv.data(), environ);
    if (failed != 0)
        throw std::runtime_error(std::string("cannot run opusenc: ") + std::strerror(failed));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost the opusenc process");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("opusenc failed on " + in);
}

void write_sounds(const fs::path& data, const fs::path& work) {
    const fs::path wav = work / "menu.wav";
    write_file(wav, wav_file(click_sound()));
    fs::create_directories(data / "sounds");
    encode_opus(wav, data / "sounds" / "menu.opus");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_data DIR\n";
        return 2;
    }
    try {
        const fs::path root = argv[1];
        // Whatever an earlier run left would otherwise be packed too.
        for (const char* part : {"res00", "res00p", "work"})
            fs::remove_all(root / part);
        const fs::path base = root / "res00";
        const fs::path patch = root / "res00p";
        write_versions(base, patch);
        write_title(base);
        write_cavern(base);
        write_border(base);
        write_misc16x16(base);
        write_heroine(base);
        write_items(base);
        write_inventory_sample(base);
        write_fonts(base);
        write_music(base);
        write_sounds(base, root / "work");
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_demo_data: " << e.what() << '\n';
        return 1;
    }
}
