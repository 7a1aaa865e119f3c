#include "game/world/entities/game_tables.hpp"

#include <atomic>

#include "game/world/entities/saved_tables.hpp"

namespace tarvine::corvel {

void generation_mark::renew() noexcept {
    // Shared by every table and game of the process, so that no two meet one value.
    static std::atomic<std::uint64_t> last{0};
    value = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::int32_t& game_variables::get(const std::string& name) {
    const auto [at, made] = vars_.try_emplace(name, 0);
    if (made)
        bytes_ += saved_tables::variable(name);
    return at->second;
}

bool game_variables::add(std::string name, std::int32_t value) {
    const std::size_t bytes = saved_tables::variable(name);
    // A saved game holds the variables in the table's order: each read back goes in at the end
    // without a search down the tree, which a name out of order still takes.
    const std::size_t before = vars_.size();
    vars_.try_emplace(vars_.end(), std::move(name), value);
    if (vars_.size() == before)
        return false;
    bytes_ += bytes;
    return true;
}

void game_variables::clear() {
    vars_.clear();
    bytes_ = 0;
    // The scripts' places in the old variables are gone.
    generation_.renew();
}

bool level_flag_table::set(const std::string& level, std::int32_t n, bool on) {
    if (on) {
        const auto [at, added] = levels_.try_emplace(level);
        // A flag past the level's last, as flags numbered counting up are set, goes in without a
        // search down the tree; any other costs one comparison more.
        flag_set& flags = at->second;
        const std::size_t before = flags.size();
        flags.insert(flags.end(), n);
        if (flags.size() == before)
            return false;
        bytes_ += (added ? saved_tables::level(level) : 0) + saved_tables::flag(n);
        return true;
    }
    const auto at = levels_.find(level);
    if (at == levels_.end() || at->second.erase(n) == 0)
        return false;
    bytes_ -= saved_tables::flag(n);
    if (at->second.empty())
        erase(at);
    return true;
}

void level_flag_table::clear_level(std::string_view level) {
    if (const auto at = levels_.find(level); at != levels_.end())
        erase(at);
}

void level_flag_table::erase(map::iterator level) {
    std::size_t bytes = saved_tables::level(level->first);
    for (const std::int32_t f : level->second)
        bytes += saved_tables::flag(f);
    bytes_ -= bytes;
    levels_.erase(level);
}

bool level_flag_table::add_level(std::string level, flag_set flags) {
    if (flags.empty())
        return false;
    std::size_t bytes = saved_tables::level(level);
    for (const std::int32_t f : flags)
        bytes += saved_tables::flag(f);
    if (!levels_.try_emplace(std::move(level), std::move(flags)).second)
        return false;
    bytes_ += bytes;
    return true;
}

void level_flag_table::clear() {
    levels_.clear();
    bytes_ = 0;
}

const level_flag_table::flag_set* level_flag_table::find(std::string_view level) const {
    const auto at = levels_.find(level);
    return at == levels_.end() ? nullptr : &at->second;
}

std::size_t triggered_cell_set::cell_bytes(map_cell_position cell) noexcept {
    return saved_tables::cell(cell.first, cell.second);
}

bool triggered_cell_set::insert(map_cell_position cell) {
    // A saved game holds the cells in order: each read back goes in at the end without a search
    // down the tree, which a cell out of order still takes.
    const std::size_t before = cells_.size();
    cells_.insert(cells_.end(), cell);
    if (cells_.size() == before)
        return false;
    bytes_ += cell_bytes(cell);
    return true;
}

void triggered_cell_set::clear() {
    cells_.clear();
    bytes_ = 0;
}

minimap_table::minimap_table() : bytes_(saved_tables::minimap(state_)) {}

void minimap_table::set_room(const std::string& name, std::int32_t room) {
    // The place shown is replaced, and a room of a minimap not visited before adds its mask.
    std::size_t bytes = bytes_ - saved_tables::minimap_entry(state_.current_name()) +
                        saved_tables::minimap_entry(name);
    if (room >= 0 && !name.empty() && !state_.explored().contains(name))
        bytes += saved_tables::minimap_entry(name);
    state_.set_room(name, room);
    bytes_ = bytes;
}

void minimap_table::reset() {
    replace(minimap_state());
}

void minimap_table::replace(minimap_state state) {
    state_ = std::move(state);
    bytes_ = saved_tables::minimap(state_);
}

void minimap_table::deserialize(deserializer& in,
                                const std::function<void(std::string_view)>& each_name) {
    state_.deserialize(in, each_name);
    bytes_ = saved_tables::minimap(state_);
}

}  // namespace tarvine::corvel
