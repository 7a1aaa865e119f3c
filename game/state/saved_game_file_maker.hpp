#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvine::corvel {

// A saved game's file made of a snapshot's stream, its state and its snapshot given as streams
// "state_snapshot" of this build (snapshot_stream_header): the file's stream holds the first's
// state and the second whole, put together in one block with the length prefix before them.
std::string saved_game_file_of(std::string_view state, std::string_view snapshot);

// The same a part at a time, so that the file of a large state, tens of megabytes, is copied
// (and its memory first touched) over several of the game's ticks. The two streams must stay
// where they are, unchanged, until the file is whole.
class saved_game_file_maker {
public:
    saved_game_file_maker(std::string_view state, std::string_view snapshot);
    // Its parts point into its own members: a copy would read another's, a moved one a string
    // moved from.
    saved_game_file_maker(const saved_game_file_maker&) = delete;
    saved_game_file_maker& operator=(const saved_game_file_maker&) = delete;
    saved_game_file_maker(saved_game_file_maker&&) = delete;
    saved_game_file_maker& operator=(saved_game_file_maker&&) = delete;
    // Copies on until `bytes` more are in, or the file is whole; whether it is.
    bool make_some(std::size_t bytes);
    // The file, once whole.
    std::string take();

private:
    std::array<std::string_view, 4> parts_;
    std::string head_;
    std::string between_;
    std::size_t part_ = 0;
    std::size_t at_ = 0;
    std::string file_;
};

}  // namespace tarvine::corvel
