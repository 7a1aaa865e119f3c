#pragma once

#include <cstddef>

#include "game/script/serialization/deserializer.hpp"

namespace tarvine::corvel {

// Where a reader that reads a part at a time stops: once it has read `bytes` of the stream, or
// `entries` entries of its lists and tables and of what its objects hold, or what loading would
// build of them takes `memory` (deserializer::charge). Each part reads at least one entry, so
// that a reader called again always gets on.
class read_slice {
public:
    read_slice(const deserializer& in, std::size_t bytes, std::size_t entries,
               std::size_t memory) noexcept
        : in_(in),
          start_(in.bytes_left()),
          charged_(in.memory_charged()),
          bytes_(bytes),
          entries_(entries),
          memory_(memory) {}
    // Counts an entry read; whether the part is over.
    bool entry_read() noexcept {
        ++read_;
        if (entries_ > 0)
            --entries_;
        const std::size_t charged = in_.memory_charged();
        return entries_ == 0 || start_ - in_.bytes_left() >= bytes_ ||
               (charged > charged_ && charged - charged_ >= memory_);
    }
    // The entries it has read: for tests.
    std::size_t entries_read() const noexcept { return read_; }
    // A slice without an end, for the readers that read a whole stream at once.
    static read_slice whole(const deserializer& in) noexcept {
        constexpr auto all = static_cast<std::size_t>(-1);
        return {in, all, all, all};
    }

private:
    const deserializer& in_;
    std::size_t start_;
    std::size_t charged_;
    std::size_t bytes_;
    std::size_t entries_;
    std::size_t memory_;
    std::size_t read_ = 0;
};

}  // namespace tarvine::corvel
