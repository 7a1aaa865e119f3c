#pragma once

// One token of the game's text data and scripts, as the script tokenizer makes it.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

namespace tarvine::corvel {

enum class token_kind : std::int32_t {
    indent = 0,
    dedent = 1,
    newline = 2,
    symbol = 3,
    word = 4,
    string = 5,
    eof = 6,
};

// A plain value; line and column count from 1, the column in bytes.
struct token {
    token() = default;
    token(token_kind kind, std::string text, std::string file_name, std::int32_t line,
          std::int32_t column)
        : kind(kind),
          text(std::move(text)),
          file_name(std::move(file_name)),
          line(line),
          column(column) {}

    bool operator==(const token&) const = default;

    token_kind kind = token_kind::eof;
    std::string text;  // symbol, word or string contents; empty for the other kinds
    std::string file_name;
    std::int32_t line = 1;
    std::int32_t column = 1;
};

// "INDENT", "WORD", ...; "<unkown>" for a value outside the enumeration, the spelling the logs
// have always had.
const char* token_kind_name(token_kind kind);

// `WORD ('speed') [File: 'missiles.txt' Line: 7 Column: 5]`; parse errors and the stream's
// warning name tokens this way.
std::ostream& operator<<(std::ostream& out, const token& t);
std::string to_string(const token& t);

// `Lexer error in file "items.txt" at line 4, column 9`, the start of every lexical error line.
std::string lexer_error_message(const std::string& file_name, std::int32_t line,
                                std::int32_t column);

}  // namespace tarvine::corvel
