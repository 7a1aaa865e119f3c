#pragma once

// "game.txt", the data that decides how a new game begins: entries of "on", an event name, ":"
// and an indented block of script. The one event is "new_game", run once when a new game
// starts; it sets the heroine's strength and asks for the first level. Main thread only.

#include <optional>
#include <string_view>
#include <vector>

#include "game/script/script_function.hpp"
#include "game/script/token.hpp"
#include "game/script/token_stream.hpp"

namespace tarvine::corvel {

class game_script {
public:
    // A parse error costs its entry only: it is logged at error level and reading goes on with
    // the next entry. A later "new_game" entry replaces an earlier one.
    explicit game_script(std::string_view text);
    game_script(const game_script&) = delete;
    game_script& operator=(const game_script&) = delete;

    const std::optional<script_function>& new_game() const noexcept { return new_game_; }

private:
    void read_entry(token_stream& stream);

    std::vector<token> tokens_;
    std::optional<script_function> new_game_;
};

// The program's, read from "game.txt" of the game's data archive on the first call and kept
// until forget_game_script. A missing file raises the archive's error, and the next call tries
// again.
const game_script& get_game_script();
// Drops it, for a "game.txt" that changed: the next call reads the file again.
void forget_game_script();

}  // namespace tarvine::corvel
