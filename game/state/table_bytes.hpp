#pragma once

// What a saved state's tables take, counted as they are read (state_reader.hpp).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/world/entities/own_variables.hpp"
#include "game/world/entities/saved_tables.hpp"

namespace tarvine::corvel {

// What the tables take, counted entry by entry as they are read with the measures the running
// game keeps its count by (saved_tables.hpp), and refused the moment the count passes their
// bound: a state the game holds within it reads back, to the byte, and a table far past it is
// refused once the bound's bytes are read, not its own, a file of tens of megabytes of one table
// within a fraction of a second. Each entry counts at least the bytes it takes in the stream.
// What play adds asking no room, the map cells of the view and the game's own variables, counts
// as play may yet fill it (saved_tables.hpp): a state taken must stay one the reader takes when
// play has added them, or the game could never be saved again. Each add raises
// deserializer::error once the tables take more than they may.
class table_bytes {
public:
    // What scripts and a level's own data ask room for.
    void add(std::size_t bytes) {
        asked_ += bytes;
        check();
    }
    void add_cell(std::int32_t x, std::int32_t y) {
        play_ += saved_tables::cell(x, y);
        check();
    }
    void add_variable(std::string_view name) {
        // One of the game's own counts from the start; met again, it is the file's own excess.
        if (const auto own = own_variable_index(name); own && !own_seen_[*own]) {
            own_seen_[*own] = true;
            return;
        }
        add(saved_tables::variable(name));
    }

private:
    void check() const {
        if (asked_ + std::max(play_, saved_tables::unrefused_reserve) > saved_tables::most)
            refuse();
    }
    [[noreturn]] static void refuse();

    // The four tables' counts, written however empty they are.
    std::size_t asked_ = saved_tables::empty_tables;
    std::size_t play_ = saved_tables::own_variables();
    std::array<bool, own_variable_names.size()> own_seen_{};
};

// The bound of a map read outside a game's state: none.
struct unbounded {
    void add(std::size_t) const noexcept {}
    void add_variable(std::string_view) const noexcept {}
};

}  // namespace tarvine::corvel
