#pragma once

// The game variables that the game's own code reads and writes beside whatever its scripts keep:
// the heroine's effects, the chapter and the difficulty, where the overland figure stands and
// where it left its vehicles. Play adds each as it first reads or sets it, asking no room among
// the tables a saved game holds, so every count of a saved game's tables holds room for all of
// them whether a state has them yet or not (saved_tables.hpp). The game's code names them only as
// own_variable, which takes no name missing here: the list is every one there is.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvine::corvel {

// In the order of their bytes.
inline constexpr std::array<std::string_view, 17> own_variable_names = {"boat_x",
                                                                        "boat_y",
                                                                        "chapter",
                                                                        "difficulty",
                                                                        "dragon_x",
                                                                        "dragon_y",
                                                                        "overland_player_dir",
                                                                        "overland_player_x",
                                                                        "overland_player_y",
                                                                        "player_morph",
                                                                        "player_phase",
                                                                        "player_power",
                                                                        "player_radiance",
                                                                        "player_resistance",
                                                                        "player_shadow",
                                                                        "player_speed",
                                                                        "player_stealth"};
static_assert(std::is_sorted(own_variable_names.begin(), own_variable_names.end()));

namespace own_variables_detail {

inline constexpr std::size_t longest_name = [] {
    std::size_t most = 0;
    for (const std::string_view name : own_variable_names)
        most = std::max(most, name.size());
    return most;
}();

// For each length, the names of that length, a bit each by their place in the list.
inline constexpr std::array<std::uint32_t, longest_name + 1> names_of_length = [] {
    static_assert(own_variable_names.size() <= 32);
    std::array<std::uint32_t, longest_name + 1> masks{};
    for (std::size_t i = 0; i < own_variable_names.size(); ++i)
        masks[own_variable_names[i].size()] |= std::uint32_t{1} << i;
    return masks;
}();

}  // namespace own_variables_detail

// The name's place among them, or none. A saved game's reader asks it for each of up to half a
// million variable names, nearly all a script's: the length and the first byte settle most of
// them, and no name is compared with more than the few of its own length.
constexpr std::optional<std::size_t> own_variable_index(std::string_view name) noexcept {
    if (name.size() > own_variables_detail::longest_name)
        return std::nullopt;
    for (std::uint32_t left = own_variables_detail::names_of_length[name.size()]; left != 0;
         left &= left - 1) {
        const auto i = static_cast<std::size_t>(std::countr_zero(left));
        const std::string_view own = own_variable_names[i];
        if (own.front() == name.front() && own == name)
            return i;
    }
    return std::nullopt;
}

// One of the game's own variables, named where the code is compiled: a name not in the list
// does not compile.
class own_variable {
public:
    consteval own_variable(const char* name) : name_(name) {
        if (!own_variable_index(name))
            throw "not one of the game's own variables: list it in own_variable_names";
    }
    constexpr std::string_view name() const noexcept { return name_; }

private:
    std::string_view name_;
};

}  // namespace tarvine::corvel
