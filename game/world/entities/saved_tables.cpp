/*
 * Sums the entries of the shown minimap and those explored.
 */
#include "game/world/entities/saved_tables.hpp"

namespace tarvine::corvel::saved_tables {

std::size_t minimap(const minimap_state& state) {
    // Even an empty name counts 6 bytes: 1 for its length, 5 for the number.
    std::size_t bytes = minimap_entry(state.current_name());
    for (const auto& [name, mask] : state.explored())
        bytes += minimap_entry(name);
    return bytes;
}

}  // namespace tarvine::corvel::saved_tables
