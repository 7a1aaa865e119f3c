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
    if (!vars_.try_emplace(std::move(name), value).second)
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

level_flag_table::flag_set& level_flag_table::made(const std::string& level) {
    const auto [at, added] = levels_.try_emplace(level);
    if (added)
        bytes_ += saved_tables::level(level);
    return at->second;
}

const level_flag_table::flag_set& level_flag_table::flags_of(const std::string& level) {
    return made(level);
}

bool level_flag_table::set(const std::string& level, std::int32_t n, bool on) {
    flag_set& flags = made(level);
    if (on ? !flags.insert(n).second : flags.erase(n) == 0)
        return false;
    if (on)
        bytes_ += saved_tables::flag(n);
    else
        bytes_ -= saved_tables::flag(n);
    return true;
}

void level_flag_table::clear_level(const std::string& level) {
    flag_set& flags = made(level);
    for (const std::int32_t f : flags)
        bytes_ -= saved_tables::flag(f);
    flags.clear();
}

bool level_flag_table::add_level(std::string level, flag_set flags) {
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
    if (!cells_.insert(cell).second)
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
    std::size_t bytes = bytes_ - saved_tables::minimap_place(state_.current_name()) +
                        saved_tables::minimap_place(name);
    if (room >= 0 && !name.empty() && !state_.explored().contains(name))
        bytes += saved_tables::minimap_rooms(name);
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

void minimap_table::deserialize(deserializer& in, const std::function<void()>& each_room) {
    state_.deserialize(in, each_room);
    bytes_ = saved_tables::minimap(state_);
}

}  // namespace tarvine::corvel
