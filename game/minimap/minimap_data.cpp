/*
 * Parses room lists and cuts a minimap picture into two recoloured bitmaps per room.
 * read_room_list gives the corners as written, unchecked against a picture; make_minimap then
 * clamps them to the picture and copies pixel by pixel through minimap_colours_of. A room's index
 * is its number throughout, so neither step may drop or reorder an entry.
 */
#include "game/minimap/minimap_data.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "tarvine/core/log.hpp"
#include "tarvine/libs/sdl/sdl_surface.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::uint32_t minimap_transparent = 0xff000000;
constexpr std::uint32_t minimap_magenta = 0xff00ff;
constexpr std::uint32_t minimap_dark_blue = 0x000080;

struct minimap_colours {
    std::uint32_t normal;
    std::uint32_t highlight;
};

minimap_colours minimap_colours_of(std::uint32_t picture_pixel) {
    // The top byte is dropped, so the comparisons and the colours passed on depend on red, green
    // and blue alone.
    const std::uint32_t c = picture_pixel & 0xffffff;
    if (c == 0)
        return {minimap_transparent, minimap_transparent};
    // The 0 here is black that gets drawn, unlike minimap_transparent, which has its top byte set.
    if (c == minimap_magenta || c == minimap_dark_blue)
        return {0, minimap_dark_blue};
    return {c, c};
}

}  // namespace

std::vector<room_corners> read_room_list(std::string_view text, const std::string& file_name) {
    std::istringstream in{std::string(text)};
    std::vector<room_corners> rooms;
    for (;;) {
        room_corners r;
        int read = 0;
        // Stops at the first failed number: "1 2 3 4 5 6" gives one room, then a group with read
        // at 2, which is discarded.
        for (std::int32_t* corner : {&r.x0, &r.y0, &r.x1, &r.y1}) {
            if (!(in >> *corner))
                break;
            ++read;
        }
        if (read == 4) {
            rooms.push_back(r);
            continue;
        }
        // A failed read blocks further extraction until cleared. Skipping the blanks then sets eof
        // if nothing else is left, so a trailing newline is not reported as an unreadable room.
        in.clear();
        in >> std::ws;
        // The rooms keep their numbers only up to the first that cannot be read, so the list
        // ends there; the modder learns where.
        if (read != 0 || !in.eof())
            log_message(4, "Room list '%s': room %s cannot be read, the list ends before it",
                        file_name, rooms.size());
        return rooms;
    }
}

minimap_data make_minimap(const sdl::argb_surface& picture,
                          const std::vector<room_corners>& rooms) {
    minimap_data data;
    data.width = picture.width();
    data.height = picture.height();
    data.rooms.reserve(rooms.size());
    for (const room_corners& r : rooms) {
        // In 64 bits: corners from a file may lie anywhere in the 32-bit range.
        const std::int64_t x0 = std::max<std::int64_t>(r.x0, 0);
        const std::int64_t y0 = std::max<std::int64_t>(r.y0, 0);
        const std::int64_t x1 = std::min<std::int64_t>(r.x1, std::int64_t{data.width} - 1);
        const std::int64_t y1 = std::min<std::int64_t>(r.y1, std::int64_t{data.height} - 1);
        // Added before the size check, so a room with nothing to show still takes up its number.
        minimap_room& room = data.rooms.emplace_back();
        room.x0 = static_cast<std::int32_t>(x0);
        room.y0 = static_cast<std::int32_t>(y0);
        // True for corners turned inside out and for rooms off the picture: in a picture 48 wide,
        // x from 100 to 120 becomes x0 100, x1 47.
        if (x1 < x0 || y1 < y0)
            continue;
        // Corners are inclusive, hence the 1: x from -3 to 2 is clamped to 0 to 2 and gives a
        // width of 3.
        const auto w = static_cast<std::int32_t>(x1 - x0 + 1);
        const auto h = static_cast<std::int32_t>(y1 - y0 + 1);
        room.normal = glimmora::bitmap(w, h);
        room.highlight = glimmora::bitmap(w, h);
        for (std::int32_t i = 0; i < h; ++i) {
            const std::uint32_t* source = picture.row(room.y0 + i) + room.x0;
            std::uint32_t* normal = room.normal.row(i);
            std::uint32_t* highlight = room.highlight.row(i);
            for (std::int32_t j = 0; j < w; ++j) {
                const minimap_colours c = minimap_colours_of(source[j]);
                normal[j] = c.normal;
                highlight[j] = c.highlight;
            }
        }
    }
    return data;
}

}  // namespace tarvine::corvel
