#pragma once

// A way into a level: the level's name and the entry the player arrives by.

#include <cstdint>
#include <string>

namespace tarvine::corvel {

struct level_entry {
    std::string level;  // empty: no way in
    std::int32_t entry = 0;
    bool operator==(const level_entry&) const = default;
};

}  // namespace tarvine::corvel
