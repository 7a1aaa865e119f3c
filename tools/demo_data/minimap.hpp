#pragma once

// The demo area's minimap: the picture "minimaps/demo.bmp", a plan of the area's rooms (each a
// pale outline around a magenta floor, which the game shows dark, or dark blue for the room the
// heroine is in), its room list "minimaps/demo.txt", and a call of set_room("demo", N) at the
// start of every room's entry handler in "areas/demo.txt" (a handler is added where a room has
// none; the overland's handler hides the minimap). Run after every room of the area has been
// written.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvine/testing/bmp_file.hpp"
#include "tools/demo_data/demo_area.hpp"
#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

namespace minimap_detail {

struct minimap_room {
    const char* name;
    std::int32_t x0, y0, x1, y1;  // inclusive
};

// In the order of the room list: the room numbers the entry handlers name. The street runs
// across the middle with the yard and the forge to its west, the shop and its storeroom above
// it, the cellar below its east end with the den beside it, and the lair below the yard.
inline const std::vector<minimap_room> demo_rooms{
    {"street", 34, 20, 73, 31},   {"shop", 40, 8, 53, 19},  {"cellar", 60, 32, 73, 43},
    {"storeroom", 54, 8, 63, 19}, {"yard", 14, 20, 33, 31}, {"ember", 0, 20, 13, 31},
    {"lair", 14, 32, 27, 43},     {"den", 74, 32, 79, 43},
};

constexpr std::int32_t minimap_width = 80;
constexpr std::int32_t minimap_height = 48;
constexpr std::uint32_t outline = 0xd8cca0;
constexpr std::uint32_t floor_colour = 0xff00ff;

inline std::string minimap_picture() {
    std::vector<std::uint32_t> pixels(std::size_t{minimap_width} * minimap_height, 0);
    for (const minimap_room& r : demo_rooms)
        for (std::int32_t y = r.y0; y <= r.y1; ++y)
            for (std::int32_t x = r.x0; x <= r.x1; ++x) {
                const bool edge = x == r.x0 || x == r.x1 || y == r.y0 || y == r.y1;
                pixels[std::size_t(y) * minimap_width + std::size_t(x)] =
                    edge ? outline : floor_colour;
            }
    return tarvine::testing::bmp_file(minimap_width, minimap_height, pixels);
}

inline std::string minimap_room_list() {
    std::string text;
    for (const minimap_room& r : demo_rooms)
        text += std::to_string(r.x0) + " " + std::to_string(r.y0) + " " + std::to_string(r.x1) +
                " " + std::to_string(r.y1) + "\n";
    return text;
}

}  // namespace minimap_detail

inline void write_minimap(const fs::path& data) {
    using namespace minimap_detail;
    using demo_area_detail::with_entry_call;
    write_file(data / "minimaps" / "demo.bmp", minimap_picture());
    write_file(data / "minimaps" / "demo.txt", minimap_room_list());
    const fs::path area = data / "areas" / "demo.txt";
    std::string text = read_file(area);
    for (std::size_t n = 0; n < demo_rooms.size(); ++n)
        text = with_entry_call(std::move(text), demo_rooms[n].name,
                               "set_room(\"demo\", " + std::to_string(n) + ")");
    // The overland is a region of its own, with no plan of rooms: no minimap shows there.
    text = with_entry_call(std::move(text), "overland", "set_room(\"\", -1)");
    write_file(area, text);
}

}  // namespace tarvine::corvel::demo_data
