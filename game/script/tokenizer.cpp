#include "game/script/tokenizer.hpp"

#include <cstdint>
#include <optional>

#include "game/script/file_errors.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '@';
}

bool is_symbol_char(char c) {
    constexpr std::string_view symbols = "-+*/%|^&=<>!~,.;:?[{()}]";
    return c != '\0' && symbols.find(c) != std::string_view::npos;
}

class tokenizer {
public:
    tokenizer(std::string_view text, std::vector<token>& tokens, const std::string& file_name)
        : text_(text), tokens_(tokens), file_name_(file_name) {}

    void run() {
        while (start_line()) {
            if (!token_loop())
                break;
        }
        for (std::size_t i = 1; i < indents_.size(); ++i)
            emit(token_kind::dedent, {}, line_, column_);
        emit(token_kind::eof, {}, line_, column_);
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    bool has(std::size_t ahead) const { return pos_ + ahead < text_.size(); }

    // The bytes of a line end at the cursor (a line feed, or a carriage return and a line feed),
    // or 0.
    std::size_t line_end_size(std::size_t ahead = 0) const {
        if (!has(ahead))
            return 0;
        if (peek(ahead) == '\n')
            return 1;
        if (peek(ahead) == '\r' && has(ahead + 1) && peek(ahead + 1) == '\n')
            return 2;
        return 0;
    }

    // Moves over one byte by the position rules: tab stops every 4 columns; a carriage return
    // ends the line unless a line feed follows, which then does.
    void step() {
        const char c = text_[pos_++];
        if (c == '\n' || (c == '\r' && peek() != '\n')) {
            ++line_;
            column_ = 1;
        } else if (c == '\t') {
            column_ += 4 - ((column_ - 1) % 4);
        } else if (c != '\r') {
            ++column_;
        }
    }
    void step(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            step();
    }

    void emit(token_kind kind, std::string text, std::int32_t line, std::int32_t column) {
        tokens_.emplace_back(kind, std::move(text), file_name_, line, column);
    }

    template <typename... Args>
    void error(std::int32_t line, std::int32_t column, const char* format, const Args&... args) {
        if (file_errors::admit())
            log_message(4, format, lexer_error_message(file_name_, line, column), args...);
    }

    // Indentation of the next line that holds tokens; false when the text ends first.
    bool start_line() {
        for (;;) {
            std::int32_t count = 0;
            while (!at_end() && peek() == ' ') {
                step();
                ++count;
            }
            if (at_end())
                return false;
            if (line_end_size() != 0 || peek() == '#') {
                // A blank or comment line: no tokens, no say in the indentation.
                while (!at_end() && peek() != '\n')
                    step();
                if (at_end())
                    return false;
                step();
                continue;
            }
            if (count > indents_.back()) {
                emit(token_kind::indent, {}, line_, column_);
                indents_.push_back(count);
            } else if (count < indents_.back()) {
                while (indents_.back() > count) {
                    emit(token_kind::dedent, {}, line_, column_);
                    indents_.pop_back();
                }
                // The count is not pushed: the line goes on at the level of the new top.
                if (indents_.back() != count)
                    error(line_, column_, "%s: Indentation error");
            }
            depth_ = 0;
            return true;
        }
    }

    // The tokens of one logical line; false when the text ended in it.
    bool token_loop() {
        for (;;) {
            if (at_end()) {
                if (depth_ != 0)
                    error(line_, column_, "%s: Unmatched bracket");
                emit(token_kind::newline, {}, line_, column_);
                return false;
            }
            if (const std::size_t n = line_end_size()) {
                step(n);
                emit(token_kind::newline, {}, line_, column_);
                return true;
            }
            const char c = peek();
            if (c == '"') {
                string();
            } else if (is_word_char(c)) {
                word();
            } else if (is_symbol_char(c)) {
                symbol();
            } else {
                error(line_, column_, "%s: Unrecognized character: %s (0x%02x)", c,
                      static_cast<int>(static_cast<signed char>(c)));
                step();
            }
            skip_separators();
        }
    }

    void skip_separators() {
        while (!at_end()) {
            const char c = peek();
            if (c == ' ') {
                step();
            } else if (const std::size_t n = line_end_size(); n != 0 && depth_ > 0) {
                step(n);
            } else if (c == '#') {
                while (!at_end() && line_end_size() == 0)
                    step();
            } else if (c == '\\') {
                step();
                if (const std::size_t after = line_end_size())
                    step(after);
                else
                    error(line_, column_, "%s: '\\' at position other than end of line");
            } else {
                return;
            }
        }
    }

    void word() {
        const std::int32_t line = line_, column = column_;
        const std::size_t first = pos_;
        while (!at_end() && is_word_char(peek()))
            step();
        emit(token_kind::word, std::string(text_.substr(first, pos_ - first)), line, column);
    }

    void symbol() {
        const std::int32_t line = line_, column = column_;
        const char c = peek();
        if (c == '(' || c == '[' || c == '{') {
            ++depth_;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth_ == 0)
                error(line, column, "%s: Unmatched bracket");
            else
                --depth_;
        }
        std::string text(1, c);
        step();
        if ((c == '!' || c == '<' || c == '>' || c == '=') && !at_end() && peek() == '=') {
            text += '=';
            step();
        }
        emit(token_kind::symbol, std::move(text), line, column);
    }

    void string() {
        const std::int32_t line = line_, column = column_;
        step();
        std::string text;
        for (;;) {
            if (at_end()) {
                error(line_, column_, "%s: Unterminated string");
                return;
            }
            const char c = peek();
            if (c == '"') {
                step();
                emit(token_kind::string, std::move(text), line, column);
                return;
            }
            if (c == '\\') {
                step();
                if (at_end()) {
                    error(line_, column_, "%s: Unterminated string");
                    return;
                }
                const char e = peek();
                if (const std::size_t n = line_end_size()) {
                    step(n);  // the string goes on in the next line
                } else {
                    if (e == '\\' || e == '"')
                        text += e;
                    else if (e == 'n')
                        text += '\n';
                    else
                        (text += '\\') += e;
                    step();
                }
            } else if (line_end_size() == 2) {
                text += '\n';
                step(2);
            } else {
                text += c;
                step();
            }
        }
    }

    std::string_view text_;
    std::vector<token>& tokens_;
    const std::string& file_name_;
    std::size_t pos_ = 0;
    std::int32_t line_ = 1;
    std::int32_t column_ = 1;
    std::vector<std::int32_t> indents_{0};  // strictly increasing space counts
    std::int32_t depth_ = 0;                // open brackets of the logical line
};

}  // namespace

void tokenize_script(std::string_view text, std::vector<token>& tokens,
                     const std::string& file_name) {
    // A reader counts the file's errors with its own; without one the tokens' are counted here.
    std::optional<file_errors> own;
    if (!file_errors::installed())
        own.emplace(file_name);
    tokenizer(text, tokens, file_name).run();
}

}  // namespace tarvine::corvel
