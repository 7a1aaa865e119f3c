/*
 * Tokenizes the text of an area once and walks its statements in file order, so that later
 * commands override earlier ones. Map-code handlers are compiled at once, while a room is kept as
 * a pair of pointers into the token list and read when build() makes a Level of it. A caller gets
 * such a room as a stream from room() and hands it back to build(). The token list therefore stays
 * as it is once the constructor has filled it.
 */
#include "game/level/game_area.hpp"

#include <utility>

#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/read_statements.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

game_area::game_area(std::string name, std::string_view text, const area_importer& import)
    : name_(std::move(name)) {
    const std::string file_name = "areas/" + name_ + ".txt";
    const file_errors errors(file_name);
    // Fills tokens_ before a stream or a room points into it: growing the vector later would leave
    // those pointers dangling.
    tokenize_script(text, tokens_, file_name);
    token_stream stream(tokens_);
    read_statements(stream, [&](token_stream& command) { read_command(command, import); });
}

void game_area::read_command(token_stream& stream, const area_importer& import) {
    const token& at = stream.peek();
    const std::string command = stream.expect_word();
    if (command == "room") {
        std::string room_name = stream.expect_word();
        stream.expect_symbol(":");
        const token_stream block = stream.take_indented_block();
        // Past the block: a room left out costs only itself.
        if (const std::size_t level_name = name_.size() + 1 + room_name.size();
            level_name > max_level_name_bytes) {
            // For the area "caves", a room name of 249 bytes gives 5 + 1 + 249 = 255 and stays;
            // one of 250 is left out.
            file_errors::log(format_string(
                "Room '%s' of %s on line %s is left out: its level's name takes %s bytes, more "
                "than the %s a level's name may take",
                log_quote(room_name), at.file_name(), at.line, level_name, max_level_name_bytes));
            return;
        }
        // The later room of a name is the one played; that the earlier one goes unplayed is said.
        if (const auto earlier = rooms_.find(room_name); earlier != rooms_.end())
            file_errors::log(format_string(
                "Room '%s' of %s on line %s replaces the room of that name on line %s",
                log_quote(room_name), at.file_name(), at.line, earlier->second.room_line));
        rooms_.insert_or_assign(std::move(room_name),
                                token_range{block.current(), block.end_marker(), at.line});
    } else if (command == "on") {
        read_handler(stream);
    } else if (command == "import") {
        const token& name_token = stream.peek();
        const std::string imported = stream.expect_word();
        stream.expect_newline();
        // Past the line end: a refused import costs only its line.
        std::shared_ptr<const game_area> other;
        try {
            other = import(imported, name_token);
        } catch (const parse_error& e) {
            file_errors::log(e.what());
            return;
        }
        // Slots the other area leaves empty keep this area's handler; filled ones overwrite it. An
        // "on map_code" after the import line replaces the imported handler in turn.
        for (std::size_t code = 0; code < handlers_.size(); ++code)
            if (other->handlers_[code])
                handlers_[code] = other->handlers_[code];
    } else if (command == "name") {
        std::string display_name = stream.expect_string();
        stream.expect_newline();
        display_name_ = std::move(display_name);
    } else {
        throw parse_error(at, "not an area command");
    }
}

void game_area::read_handler(token_stream& stream) {
    stream.expect_keyword("map_code");
    const token& code_token = stream.peek();
    const std::int32_t code = stream.parse_int();
    // Codes 0 to 255 have a slot. The token was peeked before parsing, so the error points at the
    // number, or at the sign of a negative one.
    if (code < 0 || code >= static_cast<std::int32_t>(handlers_.size()))
        throw parse_error(code_token, "Illegal map code");
    stream.expect_symbol(":");
    const token_stream body = stream.take_indented_block();
    // Past the block: an error now costs only the block, not the command after it.
    try {
        // The slot is assigned after compiling succeeds, so a body that fails leaves an earlier
        // handler of the same code in place.
        handlers_[static_cast<std::size_t>(code)] = compile_function(
            level_symbols(), body.current(), body.end_marker(), {"x", "y", "flag_id"});
    } catch (const parse_error& e) {
        file_errors::log(e.what());
    }
}

Level game_area::build(const token_stream& room, const tile_map_loader& load_map) const {
    // Stands while the constructor below logs through file_errors::log, so that a room's errors
    // count against a cap for this file.
    const file_errors errors("areas/" + name_ + ".txt");
    return Level(name_, handlers_, display_name_, room, load_map);
}

std::optional<token_stream> game_area::room(std::string_view room_name) const {
    const auto found = rooms_.find(room_name);
    if (found == rooms_.end())
        return std::nullopt;
    // The stream points into tokens_, so it is good only while this area lives.
    return token_stream(found->second.first, found->second.end);
}

std::vector<std::string> game_area::room_names() const {
    std::vector<std::string> names;
    for (const auto& [room_name, range] : rooms_)
        names.push_back(room_name);
    return names;
}

}  // namespace tarvine::corvel
