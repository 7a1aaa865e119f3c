#pragma once

// What a saved game may take, on disk and in memory: the bounds its writer keeps and its readers
// refuse past.

#include <cstddef>
#include <cstdint>

namespace tarvine::corvel {

// The largest saved game's file the game reads or writes, far above what a game of the demo
// saves (a crowded level saves in tens of kilobytes): a larger file is refused before a byte of
// it is read, and a larger state is not written.
inline constexpr std::uint64_t max_saved_game_bytes = std::uint64_t{32} << 20;
// The most one state takes in a saved game, the snapshot's as the running one's: half the file,
// less room for the header. The running game cannot pass it (what scripts keep, the tables and the
// objects each have a bound that leaves room for the others), and the reader refuses a state
// that takes more, or whose objects or tables take more than the game lets them, so that a game
// loaded can grow as far as one played.
inline constexpr std::size_t max_state_bytes = (max_saved_game_bytes - (64 << 10)) / 2;
// What reading a saved game of that many bytes may take in memory: 16 times its size and 64 MiB
// (the level's, the fonts' and the tables' share), whatever its tables hold. A stream that would
// take more is refused as it is read.
constexpr std::size_t saved_game_memory_budget(std::size_t file_bytes) noexcept {
    return (std::size_t{64} << 20) + 16 * file_bytes;
}

}  // namespace tarvine::corvel
