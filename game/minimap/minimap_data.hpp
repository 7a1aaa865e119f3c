#pragma once

// A minimap's pieces: its picture cut into the rooms of its room list, each room ready to draw
// as it shows for a visited room and as it shows for the room the heroine is in. The picture's
// black is transparent; its magenta and dark blue (0x000080) are black in a visited room and
// dark blue in the current one; every other colour stays.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"

namespace tarvine::sdl {
class argb_surface;
}

namespace tarvine::corvel {

// Inclusive corners in the picture: x1 - x0 + 1 pixels wide.
struct room_corners {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    bool operator==(const room_corners&) const = default;
};

// Whitespace-separated decimal numbers four at a time, x0 y0 x1 y1; the list ends at the first
// group that cannot be read whole, logged naming `file_name` when any text is left.
std::vector<room_corners> read_room_list(std::string_view text, const std::string& file_name);

struct minimap_room {
    glimmora::bitmap normal;
    glimmora::bitmap highlight;
    // Where the bitmaps' top-left pixel lies in the picture.
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
};

struct minimap_data {
    // In the order of the room list, so that room numbers stay; a room that lies wholly outside
    // the picture keeps its place with empty bitmaps.
    std::vector<minimap_room> rooms;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Each room is cut to the picture: a room list made for another picture shows what lies on this
// one instead of reading past it.
minimap_data make_minimap(const sdl::argb_surface& picture, const std::vector<room_corners>& rooms);

}  // namespace tarvine::corvel
