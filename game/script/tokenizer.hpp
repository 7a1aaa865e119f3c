#pragma once

// Splits the game's indentation-based text (data files and the scripts inside them) into tokens.

#include <string>
#include <string_view>
#include <vector>

#include "game/script/token.hpp"

namespace tarvine::corvel {

// Appends the tokens of `text` to `tokens`, ending with one EOF token; INDENT and DEDENT pair up
// like brackets. Never fails on bad text: each lexical error is one error-level log line naming
// `file_name`, line and column, and the offending bytes are dropped; the lines are counted with
// the reader's file_errors, or, without one, with the tokenizer's own. A carriage return right
// before a line feed is part of the line end, so CRLF text gives the tokens of its LF twin.
void tokenize_script(std::string_view text, std::vector<token>& tokens,
                     const std::string& file_name);

}  // namespace tarvine::corvel
