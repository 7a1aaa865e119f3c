#pragma once

// The game variables that the game's own code reads and writes beside whatever its scripts keep:
// the heroine's effects, the chapter and the difficulty, where the overland figure stands and
// where it left its vehicles. Play adds each as it first reads or sets it, asking no room among
// the tables a saved game holds, so every count of a saved game's tables holds room for all of
// them whether a state has them yet or not (saved_tables.hpp). The game's code names them only as
// own_variable, which takes no name missing here: the list is every one there is.

#include <algorithm>
#include <array>
#include <cstddef>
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

// The name's place among them, or none.
constexpr std::optional<std::size_t> own_variable_index(std::string_view name) noexcept {
    const auto at = std::lower_bound(own_variable_names.begin(), own_variable_names.end(), name);
    if (at == own_variable_names.end() || *at != name)
        return std::nullopt;
    return static_cast<std::size_t>(at - own_variable_names.begin());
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
