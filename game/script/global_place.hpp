#pragma once

#include <cstdint>

namespace tarvine::corvel {

// Where a node that reads or writes a global found it last time, kept by the node between runs:
// a context whose globals stay where they are until they change as a whole (the game's
// variables) goes straight there while `generation` is still theirs. Empty: not found yet.
struct global_place {
    const void* owner = nullptr;
    std::uint64_t generation = 0;
    std::int32_t* cell = nullptr;
};

}  // namespace tarvine::corvel
