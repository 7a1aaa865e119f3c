#pragma once

#include "tarvine/core/qstring.hpp"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace tarvine {

namespace fs {
class path;
}

enum class token_type : std::int32_t {
    SYMBOL = 0,
    WORD = 1,  // words and numbers alike: reading a number's value is the scanner's work
    STRING = 2,
    SINGLE_QUOTE_STRING = 3,
    RESOURCE = 4,     // no lexer run makes these two; the scanner and the printer know them
    END_OF_FILE = 5,  // printed "EOF"; the C library owns the name EOF as a macro

};

struct token {
    token_type type = token_type::SYMBOL;
    qstring text;
    qstring file;
    std::int32_t line = 0;    // 1-based
    std::int32_t column = 0;  // 1-based, tabs stop at 1, 5, 9, ...
};

struct lexer_options {
    bool hash_comments = false;
    bool line_comments = false;
    // A quote met inside more "{" than "}" belongs to the string instead of closing it.
    bool brace_nesting = false;
};

// Lexical problems are logged with their position and skipped, so one run reports every
// fault of a text. The only exception that leaves (besides bad_alloc) is
// utf8::invalid_code_point from a "\u" or "\U" escape naming a surrogate or a value above
// U+10FFFF.
std::vector<token> lex(std::string_view text, const qstring& file_name,
                       const lexer_options& options);
std::vector<token> lex(const char* data, std::size_t size, const qstring& file_name,
                       const lexer_options& options);

// Lexes the file the path names (its line ends already turned into line feeds); the tokens
// carry the path's text form as their file name. Raises file_not_found before lexing anything.
std::vector<token> lex_file(const fs::path& file, const lexer_options& options);

std::ostream& operator<<(std::ostream& out, const token& t);

}  // namespace tarvine
