/*
 * Tracks visited rooms per minimap, draws them and moves them through saved games. set_room fills
 * the masks that draw later tests against each room of the cached minimap. Saving writes the
 * entries and then the current name and room; deserialize and skip_some read that order back
 * through the same two helpers, so loading and skipping cannot drift apart. A change to serialize
 * needs the same change in those helpers.
 */
#include "game/minimap/minimap_state.hpp"

#include <string_view>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/draw.hpp"
#include "game/minimap/minimap_cache.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace tarvine::corvel {

namespace {

// The picture's top-right corner on the canvas.
constexpr std::int32_t minimap_right = canvas_width - 16;
constexpr std::int32_t minimap_top = 16;
constexpr std::uint32_t minimap_opacity = 128;

std::uint32_t minimap_room_bit(std::size_t room) {
    // Rooms 32 apart share a bit: room 34 maps to bit 2, so visiting room 2 reveals both.
    return 1u << (room % 32);
}

}  // namespace

void minimap_state::set_room(const std::string& name, std::int32_t room) {
    current_name_ = name;
    current_room_ = room;
    // A negative room still becomes the current one, but leaves no entry; the check also keeps it
    // from turning into a huge index in the cast.
    if (room >= 0 && !name.empty())
        explored_[name] |= minimap_room_bit(static_cast<std::size_t>(room));
}

void minimap_state::draw(minimap_cache& cache) const {
    if (current_name_.empty())
        return;
    const auto found = explored_.find(current_name_);
    // No entry exists when the name has only been set with negative rooms; a mask of 0 then draws
    // nothing.
    const std::uint32_t mask = found == explored_.end() ? 0 : found->second;
    const auto data = cache.get(current_name_);
    for (std::size_t r = 0; r < data->rooms.size(); ++r) {
        if ((mask & minimap_room_bit(r)) == 0)
            continue;
        const minimap_room& room = data->rooms[r];
        // Compared by full number, not by bit: with room 35 current, room 3 shows too but in its
        // normal colours.
        const bool current = current_room_ >= 0 && r == static_cast<std::size_t>(current_room_);
        const glimmora::bitmap& b = current ? room.highlight : room.normal;
        // Rooms outside the picture keep empty bitmaps, which are passed over here.
        if (!b.empty())
            display::draw_bitmap(b, minimap_right - data->width + room.x0, minimap_top + room.y0, 0,
                                 minimap_opacity);
    }
}

void minimap_state::reset() {
    explored_.clear();
    current_name_.clear();
    current_room_ = 0;
}

void minimap_state::serialize(serializer& out) const {
    out.write_uint(static_cast<std::uint32_t>(explored_.size()));
    for (const auto& [name, mask] : explored_)
        out.write_string(name).write_uint(mask);
    out.write_string(current_name_).write_int(current_room_);
}

namespace {

// A saved state's visited minimaps, each told to each_name, charged and handed to keep(name,
// mask), from `place` on until `spent` answers true after one; whether they were all read.
template <typename Keep>
bool read_visited(deserializer& in, minimap_state::skip_place& place,
                  const std::function<void(std::string_view)>& each_name, Keep keep,
                  const std::function<bool()>& spent) {
    // A resumed call must not read the count again, since the stream already stands at the next
    // entry.
    if (!place.counted) {
        in.read_int(place.left);
        place.counted = true;
    }
    while (place.left > 0) {
        // Counted off before the entry is read, so that on an early return `left` holds just the
        // entries still to come.
        --place.left;
        const std::string_view name = in.read_string_bytes();
        std::uint32_t mask = 0;
        in.read_int(mask);
        if (each_name)
            each_name(name);
        // Charged after each_name has had its chance to refuse the name and before keep stores it.
        in.charge(deserializer::node_bytes<minimap_state::explored_map::value_type> +
                  deserializer::string_bytes(name.size()));
        keep(name, mask);
        // Not asked after the last entry, so false means that at least one more entry is waiting.
        if (place.left > 0 && spent && spent())
            return false;
    }
    return true;
}

// Then the current name, told and charged, whose view holds while the stream's bytes do, and
// room.
std::pair<std::string_view, std::int32_t> read_current(
    deserializer& in, const std::function<void(std::string_view)>& each_name) {
    const std::string_view name = in.read_string_bytes();
    std::int32_t room = 0;
    in.read_int(room);
    if (each_name)
        each_name(name);
    in.charge(deserializer::string_bytes(name.size()));
    return {name, room};
}

}  // namespace

void minimap_state::deserialize(deserializer& in,
                                const std::function<void(std::string_view)>& each_name) {
    // Everything is read into locals first: if the stream throws midway, the members still hold
    // the old state.
    explored_map explored;
    skip_place place;
    read_visited(in, place, each_name,
                 [&](std::string_view room_name, std::uint32_t mask) {
                     // Written in the map's order: each goes in at the end without a search.
                     explored.emplace_hint(explored.end(), std::string(room_name), mask);
                 },
                 {});
    const auto [name, room] = read_current(in, each_name);
    explored_ = std::move(explored);
    // The name is a view into the stream's bytes, so it is copied to outlive them.
    current_name_ = std::string(name);
    current_room_ = room;
}

void minimap_state::skip(deserializer& in, const std::function<void(std::string_view)>& each_name) {
    skip_place place;
    // With no `spent` given, the reading does not pause, and one call covers the whole state.
    skip_some(in, place, {}, each_name);
}

bool minimap_state::skip_some(deserializer& in, skip_place& place,
                              const std::function<bool()>& spent,
                              const std::function<void(std::string_view)>& each_name) {
    // With three entries and `spent` always true, the first two calls read one entry each and
    // return false; the third reads the last entry, the current name and the room, and returns
    // true.
    if (!read_visited(
            in, place, each_name, [](std::string_view, std::uint32_t) {}, spent))
        return false;
    read_current(in, each_name);
    return true;
}

}  // namespace tarvine::corvel
