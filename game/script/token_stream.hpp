#pragma once

// The cursor with which every parser of the game's text walks the tokens of the tokenizer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/script/token.hpp"

namespace tarvine::corvel {

// A range of a token vector, [current, end marker): the end marker belongs to the vector but
// not to the stream, and nothing takes it or moves past it. The stream does not own the tokens;
// the vector must outlive every stream over it. Copies are independent cursors.
class token_stream {
public:
    // The whole vector; its last token (the tokenizer's EOF) is the end marker. Raises
    // std::invalid_argument for an empty vector, which has no end marker.
    explicit token_stream(const std::vector<token>& tokens);
    token_stream(std::vector<token>&&) = delete;  // the tokens would be gone at once
    token_stream(const token* first, const token* end_marker) noexcept
        : current_(first), last_(end_marker) {}

    bool at_end() const noexcept { return current_ == last_; }
    // The current token; at the end, the end marker, after a warning in the log.
    const token& peek() const;
    bool peek_symbol(std::string_view text) const noexcept;
    bool peek_word(std::string_view text) const noexcept;
    const token* current() const noexcept { return current_; }
    const token* end_marker() const noexcept { return last_; }

    // Moves to the next token; does nothing at the end.
    void advance() noexcept {
        if (current_ != last_)
            ++current_;
    }

    // Each takes the current token, or raises and stays where it is.
    std::string expect_word();
    std::string expect_string();
    void expect_symbol(std::string_view text);
    void expect_keyword(std::string_view text);
    void expect_newline();
    void expect_indent();
    void expect_dedent();

    // The block that begins here: an indented block after a NEWLINE (its end marker is the
    // matching DEDENT), or else the rest of the line with its NEWLINE. This stream moves past it.
    token_stream take_block();
    // The indented block that must start on the next line. Refused ("block expected") without
    // moving, so that recovery skips only the line end and the line after it is read afresh:
    // take_block would first step past the line end, and would take the rest of the line as a
    // block where the line goes on.
    token_stream take_indented_block();
    // Moves past the rest of the current statement and the indented block after it, for the
    // readers' recovery after a parse error.
    void skip_statement();
    // An integer literal with any number of leading "-" symbols: a decimal word, or "0x" and
    // hexadecimal digits. The literal errors name the token after the word.
    std::int32_t parse_int();

private:
    bool at_kind(token_kind kind) const noexcept { return !at_end() && current_->kind == kind; }
    void expect_kind(token_kind kind, const char* message);
    // From the first token of a block to its matching DEDENT; the end marker when there is none.
    const token* matching_dedent(const token* first) const noexcept;

    const token* current_;
    const token* last_;
};

// The readers' recovery after a logged parse error: on to the next statement. An unmatched
// indent is logged at error level too and leaves the stream at its end, which ends the reading.
void skip_to_next_statement(token_stream& stream);

// Throws a parse_error naming the stream's current token (the end marker at the end).
[[noreturn]] void raise_parse_error(const token_stream& stream, const std::string& message);

// Integer literals as the game's text writes them.
// A whole word of decimal digits whose value fits in 31 bits; otherwise nothing.
std::optional<std::int32_t> decimal_literal(std::string_view word) noexcept;
// Whether the word is written as a hexadecimal literal: longer than "0x" and starting with it.
bool is_hex_literal(std::string_view word) noexcept;
// The longest run of hexadecimal digits after "0x"; nothing when there is no digit or the value
// does not fit in 31 bits.
std::optional<std::int32_t> hex_literal(std::string_view word) noexcept;

}  // namespace tarvine::corvel
