/*
 * Loads a complete table in one call by running the resumable header readers from a fresh place,
 * with a lambda storing each entry.
 */
#include "game/state/table_readers.hpp"

#include "game/state/table_bytes.hpp"

namespace tarvine::corvel {

void read_level_flag_sets(deserializer& in, level_flag_sets& target) {
    // Entries left here would win over the stream's, since emplace never overwrites.
    target.clear();
    unbounded none;
    table_place place;
    read_slice all = read_slice::whole(in);
    read_flag_sets(
        in, none,
        [&](std::string_view name, std::set<std::int32_t> flags) {
            target.emplace(std::string(name), std::move(flags));
        },
        place, all);
}

void read_string_map(deserializer& in, string_int_map& target) {
    target.clear();
    unbounded none;
    // Starts uncounted, so the reader takes the entry count from the stream first.
    table_place place;
    read_slice all = read_slice::whole(in);
    read_variables(
        in, none,
        [&](std::string_view name, std::int32_t value) {
            // For "a" 1 then "a" 2, 1 stays.
            target.emplace(std::string(name), value);
        },
        place, all);
}

}  // namespace tarvine::corvel
