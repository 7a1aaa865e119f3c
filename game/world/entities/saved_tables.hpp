#pragma once

// What the game state's tables take in a saved game's stream: the game variables, the level flags
// of every level that holds one, the minimap's rooms and the triggered map cells. Scripts grow the
// first three, play the last; all four share one room, so that together with the objects and what
// the scripts keep a state always fits half a saved game (the other half is its snapshot, an
// earlier state). Counted in the bytes the stream writes, a value that may change as if it took
// the most a 32-bit value takes, and every count before a table or a level's flags as its
// largest; a flag as the most too, for what it takes in memory. The reader counts a saved game's
// tables entry by entry with the same measures, and play's share as play may yet fill it: the
// game's own variables as held whether the state holds them yet or not, and the map cells as no
// less than the rest of the reserve. So tables the game holds within its bounds are tables the
// reader takes, to the byte, and what play adds on its own account to tables the reader took
// leaves them tables it takes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/minimap/minimap_state.hpp"
#include "game/world/entities/own_variables.hpp"

namespace tarvine::corvel::saved_tables {

// Far above what a game of the demo holds (a few hundred bytes), and room for half a million game
// variables of seven-letter names or 1.4 million level flags.
// A saved game's tables take no more.
inline constexpr std::size_t most = std::size_t{7} << 20;
// Play's share, beyond what scripts may ask for: what nothing refuses (below) and what a level's
// own data sets, the minimap room its entry shows and the flags of the objects its map codes
// bring in, so that scripts that fill their share still leave every level its own objects.
inline constexpr std::size_t play_reserve = std::size_t{256} << 10;
// What scripts may fill.
inline constexpr std::size_t room = most - play_reserve;
// What play adds that nothing refuses: the map cells of a view's keep window (a few thousand) and
// the game's own variables (own_variables.hpp).
inline constexpr std::size_t unrefused_reserve = std::size_t{64} << 10;
// What a level's own data may fill, with what scripts hold: the rest of play's share.
inline constexpr std::size_t level_data_room = most - unrefused_reserve;

// The most bytes a 32-bit count or value takes.
inline constexpr std::size_t count_bytes = 5;

// A value as the stream writes it: 7 bits a byte, the last byte's bit 6 the sign.
constexpr std::size_t int_bytes(std::int64_t v) noexcept {
    std::size_t n = 1;
    if (v >= 0)
        for (; v >= 64; v >>= 7)
            ++n;
    else
        for (; v < -64; v >>= 7)
            ++n;
    return n;
}
constexpr std::size_t text_bytes(std::size_t length) noexcept {
    return int_bytes(static_cast<std::int64_t>(length)) + length;
}

// The four tables' counts, which the stream writes however empty they are.
inline constexpr std::size_t empty_tables = 4 * count_bytes;
// A game variable; its value changes without the table knowing.
constexpr std::size_t variable(std::string_view name) noexcept {
    return text_bytes(name.size()) + count_bytes;
}
// A level's entry in the flags, without its flags.
constexpr std::size_t level(std::string_view name) noexcept {
    return text_bytes(name.size()) + count_bytes;
}
// A flag takes a node of 48 bytes when read, however few bytes the stream writes it in: each
// counts as the most a value takes, so that tables filled with flags of a byte or two, in one
// level or in many, read back within what their saved game's size allows.
constexpr std::size_t flag(std::int32_t) noexcept {
    return count_bytes;
}
constexpr std::size_t cell(std::int32_t x, std::int32_t y) noexcept {
    return int_bytes(x) + int_bytes(y);
}
// All of the game's own variables.
constexpr std::size_t own_variables() noexcept {
    std::size_t bytes = 0;
    for (const std::string_view name : own_variable_names)
        bytes += variable(name);
    return bytes;
}
// A minimap's name with its number: a minimap visited with the mask of its rooms, which gains
// bits, or the one shown with the room the heroine is in.
constexpr std::size_t minimap_entry(std::string_view name) noexcept {
    return text_bytes(name.size()) + count_bytes;
}
// A whole minimap state, without its count.
std::size_t minimap(const minimap_state& state);

}  // namespace tarvine::corvel::saved_tables
