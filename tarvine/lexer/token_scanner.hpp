#pragma once

#include "tarvine/core/qstring.hpp"
#include "tarvine/lexer/lexer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvine {

// Reads lexer tokens as logical lines defined by indentation: a line begun at a token takes in
// every following token that stands further right, whatever the physical line. Every failure is
// a parse_error naming the file, line and column of the offending token. The tokens must
// outlive the scanner and must not change while it is in use.
class token_scanner {
public:
    struct position {
        qstring file;
        std::int32_t line = 0;
        std::int32_t column = 0;
    };

    explicit token_scanner(const std::vector<token>& tokens);
    // With end_after_range set, [first, last) must be followed by a token (*last), whose
    // position then names the end; otherwise the range's last token does.
    token_scanner(const token* first, const token* last, bool end_after_range);

    void set_end_position(const token* first, const token* last, bool end_after_range);
    const position& end_position() const { return end_position_; }

    // Line structure.
    bool at_end_of_line() const { return !in_line(); }
    void begin_line();
    void end_line();
    void expect_end_of_line();

    // Tokens.
    void skip();
    token next();
    const token& peek() const;
    bool at_keyword(const std::string& name) const;
    bool at_symbol(const std::string& text) const;
    void expect_keyword(const std::string& name);
    void expect_symbol(const std::string& text);
    qstring expect_word();
    qstring expect_string();
    qstring expect_single_quote_string();
    qstring expect_resource();
    std::string expect_word_path();

    // Numbers: 0b, 0o and 0x bases (lower case only), "k" (x1024) and "M" (x1048576) after the
    // digits, then the caller's suffix, which the word must end with.
    std::uint64_t expect_unsigned(const std::string& suffix = std::string());
    std::int64_t expect_integer(const std::string& suffix = std::string());
    double expect_float(const std::string& suffix = std::string());
    bool at_integer() const;
    bool at_float() const;

    // Sub-scanners over a part of the range; this scanner moves past the part.
    token_scanner take_line();
    token_scanner take_block();
    token_scanner take_bracketed(const std::string& open, const std::string& close);

    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void fail_format(const std::string& format, const std::string& argument) const;

private:
    bool in_line() const;
    bool in_line_ignoring_begun() const;
    bool current_is(token_type type, const qstring& text) const;
    bool at_symbol_text(const qstring& text) const;
    qstring expect_text(token_type type, const char* message);
    std::string_view word_before_suffix(const std::string& suffix, const char* not_a_word) const;
    std::uint64_t read_unsigned_word(const std::string& suffix);
    token_scanner take_indented(bool same_column_too);

    std::vector<std::int32_t> line_columns_;  // innermost last
    bool line_begun_ = true;
    const token* current_ = nullptr;
    const token* end_ = nullptr;
    position end_position_;
};

}  // namespace tarvine
