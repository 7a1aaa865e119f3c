/*
 * Reads a cutscene's text through two positions: one in the whole text, where the next line
 * starts, and one in a copy of the current line, where the next read starts. next_line has to take
 * a line before word, number or bracketed_text find anything, and each of these then moves along
 * it. Of the three only bracketed_text takes further lines by itself, and every line taken starts
 * in decimal.
 */
#include "game/world/story/cutscene_script.hpp"

#include <cctype>
#include <limits>

#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

bool is_space(char c) {
    // std::isspace is undefined for negative values other than EOF, and a plain char above 127 is
    // negative where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int digit_value(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (!hexadecimal)
        return -1;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

cutscene_script::cutscene_script(std::string text) : text_(std::move(text)) {}

bool cutscene_script::next_line() {
    if (at_end()) {
        line_.clear();
        at_ = 0;
        return false;
    }
    std::size_t end = text_.find('\n', next_);
    if (end == std::string::npos)
        end = text_.size();
    line_.assign(text_, next_, end - next_);
    // A CRLF line would otherwise carry its carriage return into a bracketed text.
    if (!line_.empty() && line_.back() == '\r')
        line_.pop_back();
    // Without a final newline this lands one past the size, which at_end also counts as the end.
    // With one, no empty line follows: "a\n" gives a single line.
    next_ = end + 1;
    at_ = 0;
    hexadecimal_ = false;
    return true;
}

void cutscene_script::rewind() {
    next_ = 0;
    line_.clear();
    at_ = 0;
    hexadecimal_ = false;
}

void cutscene_script::skip_space() {
    while (at_ < line_.size() && is_space(line_[at_]))
        ++at_;
}

std::optional<std::string> cutscene_script::word() {
    skip_space();
    const std::size_t start = at_;
    while (at_ < line_.size() && !is_space(line_[at_]))
        ++at_;
    if (at_ == start)
        return std::nullopt;
    return line_.substr(start, at_ - start);
}

std::optional<std::int32_t> cutscene_script::number() {
    skip_space();
    bool negative = false;
    if (at_ < line_.size() && (line_[at_] == '-' || line_[at_] == '+'))
        negative = line_[at_++] == '-';
    const std::int64_t base = hexadecimal_ ? 16 : 10;
    std::int64_t value = 0;
    bool any = false;
    bool too_big = false;
    for (int d; at_ < line_.size() && (d = digit_value(line_[at_], hexadecimal_)) >= 0; ++at_) {
        any = true;
        value = value * base + d;
        // Past 32 bits it can only grow; stop counting before 64 bits overflow.
        if (value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
            too_big = true;
            // Clamped, the value leaves room for each further digit; those are still consumed, so
            // the next argument starts after the whole number.
            value = std::numeric_limits<std::uint32_t>::max();
        }
    }
    if (!any || too_big)
        return std::nullopt;
    // Negated before the range check, so -2147483648 is read while 2147483648 is refused.
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string cutscene_script::bracketed_text() {
    skip_space();
    // A character other than the bracket is consumed too: "xab" goes on as "ab".
    if (at_ >= line_.size() || line_[at_++] != '[')
        log_message(4, "Expected '[' to start string");
    std::string text;
    for (;;) {
        if (at_ >= line_.size()) {
            if (!next_line()) {
                log_message(4, "Unterminated string");
                return text;
            }
            text += '\n';
            continue;
        }
        const char c = line_[at_++];
        if (c == ']')
            return text;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (at_ >= line_.size()) {
            if (!next_line()) {
                log_message(4, "Unterminated string");
                return text;
            }
            continue;
        }
        const char escaped = line_[at_++];
        if (escaped == 'n' || escaped == '\\')
            text += '\n';
        else if (escaped == ']')
            text += ']';
        else
            log_message(4, "Unrecognized escape code: '\\%s'", std::string(1, escaped));
    }
}

}  // namespace tarvine::corvel
