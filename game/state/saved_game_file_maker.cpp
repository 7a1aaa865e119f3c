/*
 * Joins a saved game's file from four pieces: a blank prefix with the file stream's header, the
 * state without its own header, the snapshot's length, and the whole snapshot. The constructor
 * lays these out as views, make_some copies them in order into one reserved buffer, and take fills
 * in the prefix and hands the buffer over.
 */
#include "game/state/saved_game_file_maker.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/state/saved_game_file.hpp"

namespace tarvine::corvel {

saved_game_file_maker::saved_game_file_maker(std::string_view state, std::string_view snapshot) {
    static const std::string file_header = serializer(saved_game_stream_id).bytes();
    head_.assign(saved_game_prefix_bytes, '\0');
    head_ += file_header;
    object_stream::append_unsigned(between_, snapshot.size());
    // Set only once head_ and between_ are complete: appending to them later could move their
    // bytes and leave these views dangling.
    parts_ = {head_, state.substr(snapshot_stream_header().size()), between_, snapshot};
    std::size_t bytes = 0;
    for (const std::string_view part : parts_)
        bytes += part.size();
    // Taken at once, touched as it is filled.
    file_.reserve(bytes);
}

bool saved_game_file_maker::make_some(std::size_t bytes) {
    // With parts of 10 and 5 bytes, a call for 12 copies 10 and then 2 and returns false; the next
    // call resumes at offset 2.
    while (part_ < parts_.size()) {
        const std::string_view part = parts_[part_];
        const std::size_t n = std::min(bytes, part.size() - at_);
        file_.append(part.substr(at_, n));
        at_ += n;
        bytes -= n;
        if (at_ < part.size())
            return false;
        ++part_;
        at_ = 0;
    }
    return true;
}

std::string saved_game_file_maker::take() {
    if (part_ < parts_.size())
        throw std::logic_error("a saved game's file taken before it was made whole");
    const auto n = static_cast<std::uint32_t>(file_.size() - saved_game_prefix_bytes);
    // Low byte first: a stream of 258 bytes gives 2, 1, 0, 0.
    for (std::size_t i = 0; i < saved_game_prefix_bytes; ++i)
        file_[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return std::move(file_);
}

std::string saved_game_file_of(std::string_view state, std::string_view snapshot) {
    saved_game_file_maker file(state, snapshot);
    file.make_some(static_cast<std::size_t>(-1));
    return file.take();
}
}  // namespace tarvine::corvel
