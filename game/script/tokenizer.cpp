#include "game/script/tokenizer.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "game/script/file_errors.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '@';
}

constexpr std::string_view tokenizer_symbols = "-+*/%|^&=<>!~,.;:?[{()}]";
// The first texts of every source: the symbols, then "!=", "<=", ">=" and "==". Symbol tokens
// point there, so that a line of them costs no text.
constexpr std::string_view tokenizer_symbol_texts = "-+*/%|^&=<>!~,.;:?[{()}]!=<=>===";
constexpr std::string_view tokenizer_pair_firsts = "!<>=";

bool is_symbol_char(char c) {
    return c != '\0' && tokenizer_symbols.find(c) != std::string_view::npos;
}

class tokenizer {
public:
    // Without a vector it only counts the tokens and the bytes of their texts.
    tokenizer(std::string_view text, std::vector<token>* tokens, token_source_ref source)
        : text_(text), tokens_(tokens), source_(std::move(source)) {}

    std::size_t count() const noexcept { return count_; }
    std::size_t text_bytes() const noexcept { return text_bytes_; }

    void run() {
        while (start_line()) {
            if (!token_loop())
                break;
        }
        for (std::size_t i = 1; i < indents_.size(); ++i)
            emit(token_kind::dedent, line_, column_);
        emit(token_kind::eof, line_, column_);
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

    void emit(token_kind kind, std::int32_t line, std::int32_t column) {
        if (tokens_)
            tokens_->emplace_back(kind, source_, 0, 0, line, column);
        else
            ++count_;
    }
    void emit_text(token_kind kind, std::string_view text, std::int32_t line, std::int32_t column) {
        if (!tokens_) {
            ++count_;
            text_bytes_ += text.size();
            return;
        }
        const auto offset = static_cast<std::uint32_t>(source_->texts.size());
        source_->texts += text;
        tokens_->emplace_back(kind, source_, offset, static_cast<std::uint32_t>(text.size()), line,
                              column);
    }
    void emit_symbol(std::size_t offset, std::size_t size, std::int32_t line, std::int32_t column) {
        if (tokens_)
            tokens_->emplace_back(token_kind::symbol, source_, static_cast<std::uint32_t>(offset),
                                  static_cast<std::uint32_t>(size), line, column);
        else
            ++count_;
    }

    template <typename... Args>
    void error(std::int32_t line, std::int32_t column, const char* format, const Args&... args) {
        if (tokens_ && file_errors::admit())
            log_message(4, format, lexer_error_message(source_->file_name, line, column), args...);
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
                emit(token_kind::indent, line_, column_);
                indents_.push_back(count);
            } else if (count < indents_.back()) {
                while (indents_.back() > count) {
                    emit(token_kind::dedent, line_, column_);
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
                emit(token_kind::newline, line_, column_);
                return false;
            }
            if (const std::size_t n = line_end_size()) {
                step(n);
                emit(token_kind::newline, line_, column_);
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
        emit_text(token_kind::word, text_.substr(first, pos_ - first), line, column);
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
        step();
        if (const std::size_t pair = tokenizer_pair_firsts.find(c);
            pair != std::string_view::npos && !at_end() && peek() == '=') {
            step();
            emit_symbol(tokenizer_symbols.size() + 2 * pair, 2, line, column);
        } else {
            emit_symbol(tokenizer_symbols.find(c), 1, line, column);
        }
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
                emit_text(token_kind::string, text, line, column);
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
    std::vector<token>* tokens_;
    token_source_ref source_;
    std::size_t count_ = 0;
    std::size_t text_bytes_ = 0;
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
    token_source_ref source(new token_source(file_name));
    // Tokens keep 32-bit offsets into their texts, which are never longer than the text, and
    // signed 32-bit lines and columns, which never pass its length.
    if (text.size() >= std::numeric_limits<std::int32_t>::max() - tokenizer_symbol_texts.size()) {
        log_message(4, "%s: File too large", lexer_error_message(file_name, 1, 1));
        tokens.emplace_back(token_kind::eof, std::move(source), 0, 0, 1, 1);
        return;
    }
    // Counted first, so that the tokens and their texts are each allocated once: grown by
    // doubling, the vector held up to three times its tokens while it moved.
    tokenizer counter(text, nullptr, source);
    counter.run();
    tokens.reserve(tokens.size() + counter.count());
    source->texts.reserve(tokenizer_symbol_texts.size() + counter.text_bytes());
    source->texts += tokenizer_symbol_texts;
    tokenizer(text, &tokens, std::move(source)).run();
}

}  // namespace tarvine::corvel
