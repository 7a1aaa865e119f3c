/*
 * Splits text into tokens that carry their type, text, file and starting position. lex builds a
 * lexer and calls run, which skips blanks and comments, looks at the next byte and hands over to a
 * reader for strings, numbers, words or symbols. All of them move through the text with step,
 * which keeps line and column in pace with the read pointer. An unknown byte is logged and
 * skipped, an unterminated string ends the run, and an escape that names no code point throws.
 */
#include "tarvine/lexer/lexer.hpp"

#include "tarvine/core/file_log_cap.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/util/hex.hpp"

#include <utf8.h>

#include <cstring>
#include <iterator>
#include <ostream>
#include <string>

namespace tarvine {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_word_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}
// strchr also finds the terminator of its string, so without the first test a zero byte would
// count as a symbol.
bool is_symbol_char(char c) {
    return c != '\0' && std::strchr("@-+*/%|^&=<>!~,.;:?[{()}]#$", c) != nullptr;
}
bool is_doubling_char(char c) {
    return c != '\0' && std::strchr("><&|:*+-?", c) != nullptr;
}
bool is_assignment_char(char c) {
    return c != '\0' && std::strchr("!<>=:+-*/%&^|", c) != nullptr;
}

struct position {
    std::int32_t line = 1;
    std::int32_t column = 1;
};

// Good for one run: run moves the tokens out, and p_ is never set back. Only pointers to the text
// are kept, so the text must outlive the object.
class lexer {
public:
    lexer(std::string_view text, const qstring& file, const lexer_options& options)
        : p_(text.data()),
          end_(text.data() + text.size()),
          file_(file),
          options_(options),
          warnings_(file.str(), 3, "warnings"),
          errors_(file.str(), 4, "errors") {}

    // Each branch takes at least one byte, so the loop ends. A line feed makes no token; each
    // token stores its line instead.
    std::vector<token> run() {
        while (true) {
            skip_blanks();
            if (p_ == end_)
                break;
            const char c = *p_;
            if (c == '\n') {
                step();
            } else if (c == '\'' || c == '"') {
                if (!read_string())
                    break;  // unterminated: the text has ended inside it
            } else if (is_digit(c)) {
                read_number();
            } else if (is_letter(c) || c == '_') {
                read_word();
            } else if (is_symbol_char(c)) {
                read_symbol();
            } else {
                // The byte itself goes into the message; the log cleans what is not UTF-8.
                error(pos_, "Unrecognized character: %s (0x%02x)", c,
                      static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
                step();
            }
        }
        return std::move(tokens_);
    }

private:
    bool at(std::ptrdiff_t offset, char c) const { return end_ - p_ > offset && p_[offset] == c; }

    // Spirit Classic's position rules with a tab width of 4.
    void step() {
        // The caller makes sure that a byte is left. A carriage return before a line feed changes
        // neither line nor column, so the pair counts as one line end. Tabs go to the next column
        // of 1, 5, 9 and so on: from column 3, 4 - 2 % 4 = 2 is added, giving 5. Other bytes count
        // one each, so a two-byte UTF-8 character takes two columns.
        const char c = *p_++;
        if (c == '\n') {
            ++pos_.line;
            pos_.column = 1;
        } else if (c == '\r') {
            if (p_ != end_ && *p_ == '\n')
                return;  // the line feed that follows counts
            ++pos_.line;
            pos_.column = 1;
        } else if (c == '\t') {
            pos_.column += 4 - (pos_.column - 1) % 4;
        } else {
            ++pos_.column;
        }
    }

    void step_to_line_end() {
        while (p_ != end_ && *p_ != '\n')
            step();
    }

    // A line is built only once its cap admits it: a damaged file's ten thousandth stray byte
    // costs a count, not a formatted message. Warnings have a cap of their own, so that a
    // file's many line breaks in strings never hide its errors.
    template <typename... Args>
    void error(const position& at, const std::string& format, const Args&... args) {
        if (errors_.admit())
            log_message(4, "%s: " + format, prefix("error", at), args...);
    }
    void warning(const position& at, const std::string& text) {
        if (warnings_.admit())
            log_message(3, "%s: %s", prefix("warning", at), text);
    }
    std::string prefix(const char* kind, const position& at) const {
        return format_string("Lexer %s in file \"%s\" at line %s, column %s", kind, file_.str(),
                             at.line, at.column);
    }

    void skip_blanks() {
        while (p_ != end_) {
            const char c = *p_;
            if (c == ' ') {
                step();
            } else if (c == '#') {
                // Without the option, # is left to read_symbol, which takes it as a symbol.
                if (!options_.hash_comments)
                    return;
                step_to_line_end();
            } else if (c == '/' && at(1, '/') && options_.line_comments) {
                step_to_line_end();
            } else if (c == '/' && at(1, '*')) {
                step();
                step();
                while (p_ != end_ && !(*p_ == '*' && at(1, '/')))
                    step();
                if (p_ != end_) {
                    step();
                    step();
                }
            } else if (c == '\\') {
                step();
                // A backslash joins two lines if the line feed is the very next byte. Otherwise it
                // is reported and dropped, and the byte after it is lexed as usual.
                if (p_ != end_ && *p_ == '\n') {
                    step();
                } else {
                    error(pos_, "'\\' at position other than end of line");
                }
            } else {
                return;
            }
        }
    }

    void add_token(token_type type, const qstring& text, const position& at) {
        tokens_.push_back(token{type, text, file_, at.line, at.column});
    }

    // Up to max_digits hexadecimal digits; the first other byte is left for the caller.
    std::uint32_t read_hex(int max_digits) {
        // Eight digits, the most asked for, just fill 32 bits. With no digit the value is 0: \xg
        // appends code point 0 and then reads g as text.
        std::uint32_t value = 0;
        for (int i = 0; i < max_digits && p_ != end_; ++i) {
            const int digit = hex_digit_value(*p_);
            if (digit < 0)
                break;
            value = value * 16 + static_cast<std::uint32_t>(digit);
            step();
        }
        return value;
    }

    // Returns false when the text ends inside the string.
    bool read_string() {
        const char quote = *p_;
        const position start = pos_;
        content_.clear();
        // With brace_nesting a quote ends the string only at depth 0. In "a{"b"}" the two inner
        // quotes are met at depth 1 and kept, and the last one, at depth 0, closes the string,
        // giving a{"b"}. Escaped braces go through read_escape and are not counted.
        int depth = 0;
        step();
        while (true) {
            if (p_ == end_)
                return unterminated(start);
            const char c = *p_;
            if (c == quote) {
                if (options_.brace_nesting && depth != 0) {
                    content_ += c;
                    step();
                    continue;
                }
                step();
                add_token(quote == '"' ? token_type::STRING : token_type::SINGLE_QUOTE_STRING,
                          qstring(content_), start);
                return true;
            }
            if (c == '\\') {
                step();
                if (p_ == end_)
                    return unterminated(start);
                read_escape(quote);
                continue;
            }
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                --depth;
            } else if (c == '\n') {
                // Reported at the start of the string, once per line break; the break stays in the
                // text.
                warning(start, "String with embedded line break");
            }
            content_ += c;
            step();
        }
    }

    bool unterminated(const position& start) {
        error(start, "Unterminated string");
        return false;
    }

    void read_escape(char quote) {
        const char e = *p_;
        step();
        auto append_code_point = [this](std::uint32_t cp) {
            utf8::append(cp, std::back_inserter(content_));
        };
        switch (e) {
            // A backslash before a line feed joins the lines: neither byte reaches the text, and
            // no warning is given.
            case '\n':
                break;
            case '/':
                content_ += '/';
                break;
            case '\\':
                content_ += '\\';
                break;
            case 'b':
                content_ += '\x08';
                break;
            case 'f':
                content_ += '\x0c';
                break;
            case 'n':
                content_ += '\n';
                break;
            case 'r':
                content_ += '\r';
                break;
            case 't':
                content_ += '\t';
                break;
            case 'x':
                append_code_point(read_hex(2));
                break;
            case 'u':
                append_code_point(read_hex(4));
                break;
            case 'U':
                append_code_point(read_hex(8));
                break;
            // Unlike \x this appends the byte itself: \XE9 gives the single byte E9, \xE9 the two
            // bytes C3 A9. The content may then no longer be UTF-8.
            case 'X':
                content_ += static_cast<char>(read_hex(2));
                break;
            // An unknown escape keeps its backslash, so \q stays two characters. Only the quote
            // that opened the string is unescaped: within double quotes \' keeps its backslash
            // too.
            default:
                if (e == quote) {
                    content_ += e;
                } else {
                    content_ += '\\';
                    content_ += e;
                }
        }
    }

    // Takes what begins with a digit without checking that it is a number: 1.5e-3px and 1.2.3 are
    // one WORD each. A sign belongs to it only right after a lower-case e, so 1-2 makes three
    // tokens. Reading p_[-1] is in bounds because the first digit has been passed.
    void read_number() {
        const position start = pos_;
        const char* begin = p_;
        step();
        while (p_ != end_) {
            const char c = *p_;
            if (is_word_char(c) || c == '.' || ((c == '+' || c == '-') && p_[-1] == 'e')) {
                step();
            } else {
                break;
            }
        }
        add_token(token_type::WORD, qstring(begin, static_cast<std::size_t>(p_ - begin)), start);
    }

    void read_word() {
        const position start = pos_;
        const char* begin = p_;
        while (p_ != end_ && is_word_char(*p_))
            step();
        add_token(token_type::WORD, qstring(begin, static_cast<std::size_t>(p_ - begin)), start);
    }

    // Takes one to three bytes, the longest form being a doubled symbol and an equals sign. <<= is
    // one token: < doubles, then = follows. === makes two, == and =, since = is not a doubling
    // character. -> makes two as well.
    void read_symbol() {
        const position start = pos_;
        const char* begin = p_;
        const char first = *p_;
        step();
        if (is_doubling_char(first) && p_ != end_ && *p_ == first)
            step();
        if (is_assignment_char(first) && p_ != end_ && *p_ == '=')
            step();
        add_token(token_type::SYMBOL, qstring(begin, static_cast<std::size_t>(p_ - begin)), start);
    }

    const char* p_;
    const char* end_;
    position pos_;
    qstring file_;
    lexer_options options_;
    std::string content_;  // reused by every string of the run
    std::vector<token> tokens_;
    // The errors' count, destroyed first, is written before the warnings'.
    file_log_cap warnings_;
    file_log_cap errors_;
};

const char* type_name(token_type type) {
    switch (type) {
        case token_type::SYMBOL:
            return "SYMBOL";
        case token_type::WORD:
            return "WORD";
        case token_type::STRING:
            return "STRING";
        case token_type::RESOURCE:
            return "RESOURCE";
        case token_type::END_OF_FILE:
            return "EOF";
        default:
            return "<unkown>";  // misspelt in every log this engine ever wrote
    }
}

}  // namespace

std::vector<token> lex(std::string_view text, const qstring& file_name,
                       const lexer_options& options) {
    return lexer(text, file_name, options).run();
}

std::vector<token> lex(const char* data, std::size_t size, const qstring& file_name,
                       const lexer_options& options) {
    return lex(std::string_view(data, size), file_name, options);
}

std::vector<token> lex_file(const fs::path& file, const lexer_options& options) {
    const qstring name(file.to_string());
    // The lexer points into this string, so it has to live until lex returns.
    const std::string text = file.read_text();
    return lex(text, name, options);
}

std::ostream& operator<<(std::ostream& out, const token& t) {
    out << type_name(t.type);
    switch (t.type) {
        case token_type::SYMBOL:
        case token_type::WORD:
        case token_type::STRING:
        case token_type::RESOURCE:
            out << " ('" << t.text.str() << "')";
            break;
        default:
            break;
    }
    return out << " [File: '" << t.file.str() << "' Line: " << t.line << " Column: " << t.column
               << "]";
}

}  // namespace tarvine
