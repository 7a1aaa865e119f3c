#pragma once

// The loop of the readers of the game's data files: statement after statement until the end,
// past blank lines, where a statement that does not parse costs only itself.

#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/token_stream.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

// `read_statement` takes one statement from the stream; its parse_error is logged at error level
// and the stream moves on to the next statement.
template <class Reader>
void read_statements(token_stream& stream, Reader&& read_statement) {
    while (!stream.at_end()) {
        if (stream.peek().kind == token_kind::newline) {
            stream.advance();
            continue;
        }
        try {
            read_statement(stream);
        } catch (const parse_error& e) {
            file_errors::log(e.what());
            skip_to_next_statement(stream);
        }
    }
}

}  // namespace tarvine::corvel
