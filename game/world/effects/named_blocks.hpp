#pragma once

// The walk shared by the game's table files ("particles.txt", "missiles.txt"): entries written
// as a line "KEYWORD NAME:" and an indented block with one property per line. A parse error in
// a property line costs that line, one in an entry's head the whole entry; each is logged at
// error level and reading goes on, so one damaged entry never loses the rest of the file.

#include <functional>
#include <string>
#include <string_view>

namespace tarvine::corvel {

class token_stream;

struct named_block_reader {
    // Whether an entry of that name was read already: the later one is refused.
    std::function<bool(const std::string& name)> known;
    // Called once per entry head read whole, before its lines.
    std::function<void(const std::string& name)> begin;
    // Reads one property line up to and including its newline; parse errors pass through.
    std::function<void(token_stream& line)> read_line;
    // Called after the entry's last line, whether or not its lines read cleanly.
    std::function<void()> end;
};

// Tokenizes the text (errors name file_name) and reads every entry through the reader.
// `duplicate` is the parse error's message for a name read before.
void read_named_blocks(std::string_view text, const char* file_name, std::string_view keyword,
                       const std::string& duplicate, const named_block_reader& reader);

}  // namespace tarvine::corvel
