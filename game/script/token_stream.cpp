/*
 * Walks a cursor over a token array it does not own and gives parsers checked steps through it.
 * current_ is the next token and last_ is the end marker, which bounds the stream and is not part
 * of its content. Blocks are handed out as further streams over the same array, with the cursor
 * already moved past them. Failed expectations throw parse_error, and skip_statement() lets a
 * caller go on with the statement after a bad one. The free functions at the end convert the words
 * of numeric literals.
 */
#include "game/script/token_stream.hpp"

#include <stdexcept>

#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/util/hex.hpp"

namespace tarvine::corvel {

namespace {

// The largest 32-bit signed integer, held in 64 bits so that one more digit can be added before
// the comparison without overflow.
constexpr std::int64_t max_literal = 0x7FFFFFFF;

}  // namespace

// Keeps pointers into the vector, which must outlive the stream and every block taken from it, and
// must not be reallocated meanwhile. Its last token becomes the end marker.
token_stream::token_stream(const std::vector<token>& tokens) {
    if (tokens.empty())
        throw std::invalid_argument("token_stream over an empty token vector");
    current_ = tokens.data();
    last_ = tokens.data() + tokens.size() - 1;
}

const token& token_stream::peek() const {
    if (at_end())
        log_message(4, "Warning: Token '%s' beyond the end of token stream accessed.",
                    to_string(*last_));
    return *current_;
}

bool token_stream::peek_symbol(std::string_view text) const noexcept {
    return at_kind(token_kind::symbol) && current_->text() == text;
}

bool token_stream::peek_word(std::string_view text) const noexcept {
    return at_kind(token_kind::word) && current_->text() == text;
}

// The check comes before the step, so on failure the cursor still stands on the offending token
// and the error names it.
void token_stream::expect_kind(token_kind kind, const char* message) {
    if (!at_kind(kind))
        raise_parse_error(*this, message);
    ++current_;
}

std::string token_stream::expect_word() {
    if (!at_kind(token_kind::word))
        raise_parse_error(*this, "expected word");
    // Copied into a string because text() is only a view into the token's source.
    return std::string((current_++)->text());
}

std::string token_stream::expect_string() {
    if (!at_kind(token_kind::string))
        raise_parse_error(*this, "expected string");
    return std::string((current_++)->text());
}

void token_stream::expect_symbol(std::string_view text) {
    if (!peek_symbol(text))
        raise_parse_error(*this, "expected symbol '" + std::string(text) + "'");
    ++current_;
}

void token_stream::expect_keyword(std::string_view text) {
    if (!peek_word(text))
        raise_parse_error(*this, "expected keyword '" + std::string(text) + "'");
    ++current_;
}

void token_stream::expect_newline() {
    expect_kind(token_kind::newline, "expected newline");
}
void token_stream::expect_indent() {
    expect_kind(token_kind::indent, "expected indent");
}
void token_stream::expect_dedent() {
    expect_kind(token_kind::dedent, "expected dedent");
}

// Expects the token after an INDENT, hence nesting starts at 1. For "a NEWLINE INDENT b NEWLINE
// DEDENT DEDENT" it goes 1, 2, 1, 0 and the second DEDENT is returned. A result of last_ means
// that no match was found.
const token* token_stream::matching_dedent(const token* first) const noexcept {
    // The block's first token is not examined: the tokenizer never puts INDENT or DEDENT right
    // after an INDENT.
    if (first == last_)
        return last_;
    int nesting = 1;
    for (const token* t = first + 1; t != last_; ++t) {
        if (t->kind == token_kind::indent) {
            ++nesting;
        } else if (t->kind == token_kind::dedent && --nesting == 0) {
            return t;
        }
    }
    return last_;
}

// Accepts either an indented block after a NEWLINE or the rest of the current line. This stream
// moves past the block before the caller parses it, so an error inside the block leaves this
// cursor at what follows.
token_stream token_stream::take_block() {
    if (at_end())
        raise_parse_error(*this, "block expected");
    if (current_->kind == token_kind::newline) {
        ++current_;
        if (!at_kind(token_kind::indent))
            raise_parse_error(*this, "block expected");
        const token* first = current_ + 1;
        const token* dedent = matching_dedent(first);
        if (dedent == last_) {
            // Moved to the end first, so the error names the end marker and a caller that carries
            // on finds nothing left to read.
            current_ = last_;
            raise_parse_error(*this, "indent unmatched by dedent");
        }
        current_ = dedent + 1;
        // The INDENT is left out, and the matching DEDENT serves as the block's end marker.
        return token_stream(first, dedent);
    }
    const token* first = current_;
    const token* t = current_ + 1;
    while (t != last_ && t->kind != token_kind::newline)
        ++t;
    if (t == last_) {
        current_ = last_;
        raise_parse_error(*this, "unterminated line");
    }
    current_ = t + 1;
    // The NEWLINE belongs to the block. For "a b NEWLINE c" the block is "a b NEWLINE", and c is
    // both its end marker and this stream's next token.
    return token_stream(first, current_);
}

token_stream token_stream::take_indented_block() {
    // The end test must come before current_[1] is read. Checking here also refuses the one-line
    // form that take_block() would accept.
    if (!at_kind(token_kind::newline) || current_ + 1 == last_ ||
        current_[1].kind != token_kind::indent)
        raise_parse_error(*this, "block expected");
    return take_block();
}

// Skips a statement together with the indented block under it, if there is one. Stopping at the
// NEWLINE alone would leave the cursor in front of an INDENT that starts no statement.
void token_stream::skip_statement() {
    while (!at_end() && current_->kind != token_kind::newline &&
           current_->kind != token_kind::indent)
        ++current_;
    if (at_end())
        return;
    if (current_->kind == token_kind::newline) {
        if (current_ + 1 != last_ && current_[1].kind == token_kind::indent)
            take_block();
        else
            ++current_;
        return;
    }
    // An INDENT before any NEWLINE: the stream stood at the start of a block.
    const token* dedent = matching_dedent(current_ + 1);
    if (dedent == last_) {
        current_ = last_;
        raise_parse_error(*this, "indent unmatched by dedent");
    }
    current_ = dedent + 1;
}

void skip_to_next_statement(token_stream& stream) {
    try {
        stream.skip_statement();
    } catch (const parse_error& e) {
        // The error is logged and not passed on. An unmatched INDENT has already put the cursor at
        // the end, so a loop over statements stops.
        file_errors::log(e.what());
    }
}

std::int32_t token_stream::parse_int() {
    std::int32_t factor = 1;
    // Each minus flips the sign, so two of them cancel out: "--5" gives 5.
    while (peek_symbol("-")) {
        factor = -factor;
        ++current_;
    }
    const std::string word = expect_word();
    std::optional<std::int32_t> value;
    if (is_hex_literal(word)) {
        value = hex_literal(word);
        if (!value)
            raise_parse_error(*this, "Illegal hex literal");
    } else {
        value = decimal_literal(word);
        if (!value)
            raise_parse_error(*this, "Expected numeric literal");
    }
    // Cannot overflow: the literal lies between 0 and 2147483647, and both signs of that fit.
    return factor * *value;
}

void raise_parse_error(const token_stream& stream, const std::string& message) {
    // Not peek(): at the end the end marker is named without the warning.
    throw parse_error(*stream.current(), message);
}

// Accepts digits only, since parse_int() has taken the signs. "007" gives 7, while "2147483648" is
// one too large and gives nothing.
std::optional<std::int32_t> decimal_literal(std::string_view word) noexcept {
    if (word.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Stops before a long word can overflow; leading zeros never get here.
        if (value > max_literal)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool is_hex_literal(std::string_view word) noexcept {
    // A bare "0x" is not a hex literal. It falls to the decimal branch, which refuses the x.
    return word.size() > 2 && word[0] == '0' && word[1] == 'x';
}

// Call only after is_hex_literal(): substr(2) throws on a shorter word, which would end the
// program in a noexcept function. "0x1F" gives 31, and "0x80000000" exceeds the limit and gives
// nothing.
std::optional<std::int32_t> hex_literal(std::string_view word) noexcept {
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (const char c : word.substr(2)) {
        const int d = hex_digit_value(c);
        if (d < 0)
            break;  // the rest of the word is ignored
        value = value * 16 + d;
        ++digits;
        if (value > max_literal)
            return std::nullopt;
    }
    // Without this, a word with no hex digit after the prefix would read as 0.
    if (digits == 0)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace tarvine::corvel
