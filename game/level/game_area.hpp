#pragma once

// An area file ("areas/NAME.txt") read: its display name, its map-code handlers and its rooms,
// each kept as its block of tokens until a level is built from it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/level.hpp"
#include "game/script/token.hpp"
#include "game/script/token_stream.hpp"

namespace tarvine::corvel {

class game_area;

// The area an "import" names; raises parse_error (naming `at`) for one that cannot be imported.
using area_importer =
    std::function<std::shared_ptr<const game_area>(const std::string& name, const token& at)>;

class game_area {
public:
    // Reads the text of the area file. Each bad command is logged at error level and skipped
    // with its block; reading goes on. Errors of the importer other than parse errors (a missing
    // area file) reach the caller.
    game_area(std::string name, std::string_view text, const area_importer& import);
    // Rooms are ranges of the tokens.
    game_area(const game_area&) = delete;
    game_area& operator=(const game_area&) = delete;

    const std::string& name() const noexcept { return name_; }
    const std::string& display_name() const noexcept { return display_name_; }
    const map_code_handlers& handlers() const noexcept { return handlers_; }
    // The room's block of level commands; nothing when the area has no such room.
    std::optional<token_stream> room(std::string_view room_name) const;
    // The room names, sorted.
    std::vector<std::string> room_names() const;

    // The room built into a level over the area's handlers and display name. Its errors are
    // capped in the log as those of reading the file are.
    Level build(const token_stream& room, const tile_map_loader& load_map) const;

private:
    struct token_range {
        const token* first;
        const token* end;
        // Where its "room" line stands.
        std::int32_t room_line = 0;
    };

    void read_command(token_stream& stream, const area_importer& import);
    void read_handler(token_stream& stream);

    std::string name_;
    std::string display_name_;
    std::vector<token> tokens_;
    std::map<std::string, token_range, std::less<>> rooms_;
    map_code_handlers handlers_;
};

}  // namespace tarvine::corvel
