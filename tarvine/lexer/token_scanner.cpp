/*
 * Walks a token range with a single cursor and turns indentation into nested logical lines, from
 * which callers read words, numbers and sub-ranges. in_line decides whether the current token
 * belongs to the innermost open line, using the stack of columns and the flag for a first token
 * not yet read; the reading methods rest on it. begin_line and end_line push and pop that stack,
 * so they go in pairs, while skip moves the cursor. Errors go through fail, which takes its
 * position from the current token or, past the last one, from the saved end position.
 */
#include "tarvine/lexer/token_scanner.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"

#include <boost/lexical_cast.hpp>
#include <boost/throw_exception.hpp>

#include <limits>

namespace tarvine {

namespace {

const qstring& plus_symbol() {
    static const qstring s("+");
    return s;
}
const qstring& minus_symbol() {
    static const qstring s("-");
    return s;
}

// The size of the smallest 64-bit signed value: a negative number may reach it, a positive one
// must stay below it.
constexpr std::uint64_t two_to_63 = std::uint64_t(1) << 63;

}  // namespace

token_scanner::token_scanner(const std::vector<token>& tokens)
    : token_scanner(tokens.data(), tokens.data() + tokens.size(), false) {}

token_scanner::token_scanner(const token* first, const token* last, bool end_after_range)
    : current_(first), end_(last) {
    set_end_position(first, last, end_after_range);
}

void token_scanner::set_end_position(const token* first, const token* last, bool end_after_range) {
    // Without a token after it, an empty range has nothing to point at, and the position keeps an
    // empty file with line and column 0.
    const token* at = end_after_range ? last : (first != last ? last - 1 : nullptr);
    if (at)
        end_position_ = position{at->file, at->line, at->column};
    else
        end_position_ = position{};
}

// The token that begins a line stands at the line's own column, so only line_begun_ lets it in.
// With a line begun at column 4, that token counts until skip; after it, a token at column 6
// continues the line and one at column 4 ends it.
bool token_scanner::in_line() const {
    return current_ != end_ &&
           (line_columns_.empty() || line_begun_ || current_->column > line_columns_.back());
}

bool token_scanner::in_line_ignoring_begun() const {
    return current_ != end_ && (line_columns_.empty() || current_->column > line_columns_.back());
}

bool token_scanner::current_is(token_type type, const qstring& text) const {
    return in_line() && current_->type == type && current_->text == text;
}

void token_scanner::begin_line() {
    if (in_line()) {
        line_columns_.push_back(current_->column);
        line_begun_ = true;
    } else {
        // The new line is empty at once.
        line_columns_.push_back(line_columns_.empty() ? 0 : line_columns_.back());
    }
}

// Leaves the cursor alone: tokens not yet read fall to the enclosing line. Call expect_end_of_line
// first where none may be left.
void token_scanner::end_line() {
    if (!line_columns_.empty())
        line_columns_.pop_back();
}

void token_scanner::expect_end_of_line() {
    if (in_line())
        fail("Unexpected token at end of line");
}

// Checks no bounds, so the caller must know that a token is there. Clearing the flag makes the
// next token prove itself by its column.
void token_scanner::skip() {
    ++current_;
    line_begun_ = false;
}

token token_scanner::next() {
    if (!in_line())
        fail("At end of line");
    token t = *current_;
    skip();
    return t;
}

const token& token_scanner::peek() const {
    if (!in_line())
        fail("Access past end of line");
    return *current_;
}

bool token_scanner::at_keyword(const std::string& name) const {
    return current_is(token_type::WORD, qstring(name));
}

bool token_scanner::at_symbol(const std::string& text) const {
    return at_symbol_text(qstring(text));
}

// Words count too, so a symbol may be spelled with letters; a quoted string with the same text
// does not match.
bool token_scanner::at_symbol_text(const qstring& text) const {
    return in_line() &&
           (current_->type == token_type::SYMBOL || current_->type == token_type::WORD) &&
           current_->text == text;
}

void token_scanner::expect_keyword(const std::string& name) {
    if (!at_keyword(name))
        fail("expected keyword '" + name + "'");
    skip();
}

void token_scanner::expect_symbol(const std::string& text) {
    if (!at_symbol(text))
        fail("expected symbol '" + text + "'");
    skip();
}

qstring token_scanner::expect_text(token_type type, const char* message) {
    if (!in_line() || current_->type != type)
        fail(message);
    qstring text = current_->text;
    skip();
    return text;
}

qstring token_scanner::expect_word() {
    return expect_text(token_type::WORD, "expected word");
}
qstring token_scanner::expect_string() {
    return expect_text(token_type::STRING, "expected string");
}
qstring token_scanner::expect_single_quote_string() {
    return expect_text(token_type::SINGLE_QUOTE_STRING, "expected single quote string");
}
qstring token_scanner::expect_resource() {
    return expect_text(token_type::RESOURCE, "expected resource");
}

// The tokens "a", "/", "b" give "a/b". A "/" with no word after it fails with the "/" already
// taken.
std::string token_scanner::expect_word_path() {
    std::string path = expect_word().str();
    while (at_symbol("/")) {
        skip();
        path += '/';
        path += expect_word().str();
    }
    return path;
}

// Leaves the cursor on the word. "12px" with suffix "px" gives "12"; a word equal to its suffix
// gives an empty view, which the number readers must refuse themselves.
std::string_view token_scanner::word_before_suffix(const std::string& suffix,
                                                   const char* not_a_word) const {
    if (!in_line() || current_->type != token_type::WORD)
        fail(not_a_word);
    const std::string_view word(current_->text.str());
    if (word.size() < suffix.size() || word.substr(word.size() - suffix.size()) != suffix)
        fail_format("expected suffix %s after number", suffix);
    return word.substr(0, word.size() - suffix.size());
}

// The word itself, after any "+" signs: steps 2 to 8 of reading an unsigned number.
std::uint64_t token_scanner::read_unsigned_word(const std::string& suffix) {
    const std::string_view word = word_before_suffix(suffix, "expected number");
    const std::size_t size = word.size();
    if (size == 0 || word[0] < '0' || word[0] > '9')
        fail("expected number");

    std::uint64_t base = 10;
    std::size_t i = 0;
    // A bare "0x" is too short for a prefix: it reads as decimal 0 and then fails on the "x" left
    // over.
    if (word[0] == '0' && size > 2) {
        switch (word[1]) {
            case 'b':
                base = 2;
                i = 2;
                break;
            case 'o':
                base = 8;
                i = 2;
                break;
            case 'x':
                base = 16;
                i = 2;
                break;
            default:
                break;
        }
    }
    // Values that do not fit 64 bits are refused rather than wrapped: a wrapped size or count
    // would be read as a different, valid number.
    std::uint64_t value = 0;
    for (; i < size; ++i) {
        const char c = word[i];
        std::uint64_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z')
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        else
            break;
        // This is also what ends the digits before a multiplier: "k" counts as 20 and "M" as 22,
        // above every base here.
        if (digit >= base)
            break;
        // Tested before multiplying, since unsigned arithmetic would wrap silently. In base 10,
        // 1844674407370955161 may still take a 5, which gives exactly the maximum, but not a 6.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            fail("Integer out of range.");
        value = value * base + digit;
    }
    // At most one multiplier is taken: "4k" gives 4096, while "1kk" leaves a "k" and is refused
    // below.
    if (i < size && (word[i] == 'k' || word[i] == 'M')) {
        const std::uint64_t factor = word[i] == 'k' ? 1024 : 1048576;
        if (value > std::numeric_limits<std::uint64_t>::max() / factor)
            fail("Integer out of range.");
        value *= factor;
        ++i;
    }
    if (i < size)
        fail("Illegal numeric literal");
    // The word is taken only once all of it has been accepted, so the errors above name the word
    // itself.
    skip();
    return value;
}

std::uint64_t token_scanner::expect_unsigned(const std::string& suffix) {
    // Any number of "+" signs; on failure the scanner steps back onto the first.
    const token* start = current_;
    // Saved along with the cursor because skip clears it: without it, a sign that begins a line
    // would no longer count as part of that line after stepping back.
    const bool begun = line_begun_;
    while (current_is(token_type::SYMBOL, plus_symbol()))
        skip();
    try {
        return read_unsigned_word(suffix);
    } catch (...) {
        current_ = start;
        line_begun_ = begun;
        throw;
    }
}

// Takes one "-" at most, then leaves any "+" signs to expect_unsigned: "- + 5" gives -5, but "- -
// 5" fails.
std::int64_t token_scanner::expect_integer(const std::string& suffix) {
    if (current_is(token_type::SYMBOL, minus_symbol())) {
        const token* start = current_;
        const bool begun = line_begun_;
        skip();
        std::uint64_t magnitude;
        try {
            magnitude = expect_unsigned(suffix);
        } catch (...) {
            current_ = start;
            line_begun_ = begun;
            throw;
        }
        if (magnitude > two_to_63)
            fail("Negative integer out of range.");
        // Negating in unsigned arithmetic keeps 2^63 defined: it becomes the smallest value.
        return static_cast<std::int64_t>(std::uint64_t(0) - magnitude);
    }
    const std::uint64_t value = expect_unsigned(suffix);
    if (value >= two_to_63)
        fail("Positive integer out of range.");
    return static_cast<std::int64_t>(value);
}

// Takes no "+" tokens, and "k" and "M" do not multiply here. "- - 2" gives 2.
double token_scanner::expect_float(const std::string& suffix) {
    // Each separate "-" flips the sign; on failure the scanner steps back onto the first.
    const token* start = current_;
    const bool begun = line_begun_;
    bool negative = false;
    while (current_is(token_type::SYMBOL, minus_symbol())) {
        skip();
        negative = !negative;
    }
    const bool had_sign = current_ != start;
    double value;
    try {
        const std::string number(word_before_suffix(suffix, "expected floating-point number"));
        skip();
        try {
            value = boost::lexical_cast<double>(number);
        } catch (const boost::bad_lexical_cast&) {
            // The word is already taken, so the error names the token after it.
            fail("expected floating-point number");
        }
    } catch (...) {
        // Without a sign a failed conversion leaves the word taken.
        if (had_sign) {
            current_ = start;
            line_begun_ = begun;
        }
        throw;
    }
    return negative ? -value : value;
}

namespace {

// The probes run the reader on a copy: the scanner itself never moves.
template <class Read>
bool read_succeeds(token_scanner probe, Read read) {
    // Only a parse_error means "no"; other exceptions pass through to the caller.
    try {
        read(probe);
        return true;
    } catch (const parse_error&) {
        return false;
    }
}

}  // namespace

// Reads with an empty suffix, so "12px" answers false, as does a number outside the signed 64-bit
// range.
bool token_scanner::at_integer() const {
    return read_succeeds(*this, [](token_scanner& s) { s.expect_integer(); });
}

bool token_scanner::at_float() const {
    return read_succeeds(*this, [](token_scanner& s) { s.expect_float(); });
}

// For tokens at columns 4, 8, 4, 2, a line takes the first two and a block the first three. The
// result has no open line of its own, so its whole range reads as one line until begin_line.
token_scanner token_scanner::take_indented(bool same_column_too) {
    // Must come before the in_line test, which fails here too: the return below it uses the
    // current token as the end position, and at end_ there may be none.
    if (current_ == end_)
        return token_scanner(end_, end_, false);
    if (!in_line())
        return token_scanner(current_, current_, true);
    const token* first = current_;
    const std::int32_t column = current_->column;
    skip();
    while (in_line_ignoring_begun() &&
           (current_->column > column || (same_column_too && current_->column == column)))
        skip();
    // When a token follows, errors at the end of the part name it; otherwise they name the last
    // token taken.
    return token_scanner(first, current_, current_ != end_);
}

token_scanner token_scanner::take_line() {
    return take_indented(false);
}
token_scanner token_scanner::take_block() {
    return take_indented(true);
}

token_scanner token_scanner::take_bracketed(const std::string& open, const std::string& close) {
    expect_symbol(open);
    const qstring open_text(open);
    const qstring close_text(close);
    const token* first = current_;
    std::size_t depth = 1;
    while (in_line()) {
        // Testing the closing text first means that, if both texts are equal, the next occurrence
        // closes the range. In "( a ( b ) c )" the inner pair takes depth to 2 and back to 1, so
        // the last ")" ends it.
        if (at_symbol_text(close_text)) {
            if (depth == 1)
                break;
            --depth;
        } else if (at_symbol_text(open_text)) {
            ++depth;
        }
        skip();
    }
    const token* last = current_;
    // If the line ran out before the bracket closed, this raises the error. Otherwise it steps
    // over the closing token, which then serves as the end position of the part.
    expect_symbol(close);
    return token_scanner(first, last, true);
}

void token_scanner::fail(const std::string& message) const {
    if (current_ != end_)
        BOOST_THROW_EXCEPTION(
            parse_error(current_->file.str(), current_->line, current_->column, message));
    BOOST_THROW_EXCEPTION(
        parse_error(end_position_.file.str(), end_position_.line, end_position_.column, message));
}

void token_scanner::fail_format(const std::string& format, const std::string& argument) const {
    fail(format_string(format, argument));
}

}  // namespace tarvine
