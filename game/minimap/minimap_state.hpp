#pragma once

// What the minimap has revealed and where the heroine is on it: per minimap name the rooms
// visited, as bits (room mod 32) of a mask, the minimap shown and the room she is in. The game
// state holds the one of the running game and saves it with the game; scripts move it with
// "set_room", and a new game empties it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tarvine::corvel {

class deserializer;
class minimap_cache;
class serializer;

class minimap_state {
public:
    using explored_map = std::map<std::string, std::uint32_t, std::less<>>;

    // Shows the name's minimap with the room as the current one; a room of 0 or more (with a
    // name) counts as visited. An empty name shows no minimap.
    void set_room(const std::string& name, std::int32_t room);
    // The visited rooms of the current minimap, half transparent, its top-right corner 16 pixels
    // in from the top-right of the 640-pixel picture, the current room highlighted. Nothing, and
    // no file read, without a current minimap.
    void draw(minimap_cache& cache) const;
    // Empty, as at program start.
    void reset();

    // The mask count, each name and mask, the current name and room.
    void serialize(serializer& out) const;
    // Replaces the whole state; of a name saved twice the first entry counts. `each_name`, when
    // given, is told each name as it is read, the visited minimaps' in turn and then the one
    // shown, before it is charged or kept: a reader that bounds what the state may take refuses
    // there, before it takes more.
    void deserialize(deserializer& in, const std::function<void(std::string_view)>& each_name = {});
    // A saved state read past, kept nowhere: every length and charge as deserialize.
    static void skip(deserializer& in, const std::function<void(std::string_view)>& each_name = {});
    // The same a part at a time: `place` (fresh for each state) keeps how far it has read, and
    // after each visited minimap, once `spent` answers true, it stops there. Whether it has read
    // past the whole state; each call reads at least one entry.
    struct skip_place {
        bool counted = false;
        std::uint32_t left = 0;
    };
    static bool skip_some(deserializer& in, skip_place& place, const std::function<bool()>& spent,
                          const std::function<void(std::string_view)>& each_name = {});

    const explored_map& explored() const noexcept { return explored_; }
    const std::string& current_name() const noexcept { return current_name_; }
    std::int32_t current_room() const noexcept { return current_room_; }

    bool operator==(const minimap_state&) const = default;

private:
    explored_map explored_;
    std::string current_name_;
    std::int32_t current_room_ = 0;
};

}  // namespace tarvine::corvel
