#pragma once

// One token of the game's text data and scripts, as the script tokenizer makes it.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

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

// What the tokens of one text share: its file's name and their texts, one after another. A line
// of a million brackets is a million tokens, so no token holds a name or a text of its own.
struct token_source : boost::intrusive_ref_counter<token_source, boost::thread_safe_counter> {
    explicit token_source(std::string file_name) : file_name(std::move(file_name)) {}

    const std::string file_name;
    std::string texts;  // only appended to; tokens keep offsets into it
};
using token_source_ref = boost::intrusive_ptr<token_source>;

// A plain value; line and column count from 1, the column in bytes.
class token {
public:
    token() = default;
    // A token with a source of its own.
    token(token_kind kind, std::string_view text, std::string file_name, std::int32_t line,
          std::int32_t column);
    // A token whose text is the bytes [offset, offset + size) of the source's texts.
    token(token_kind kind, token_source_ref source, std::uint32_t offset, std::uint32_t size,
          std::int32_t line, std::int32_t column) noexcept
        : kind(kind),
          line(line),
          column(column),
          offset_(offset),
          size_(size),
          source_(std::move(source)) {}

    // The symbol, word or string contents; empty for the other kinds.
    std::string_view text() const noexcept {
        return source_ ? std::string_view(source_->texts).substr(offset_, size_)
                       : std::string_view();
    }
    const std::string& file_name() const noexcept;

    // The same kind, text, file name and position.
    bool operator==(const token& other) const noexcept;

    token_kind kind = token_kind::eof;
    std::int32_t line = 1;
    std::int32_t column = 1;

private:
    std::uint32_t offset_ = 0;
    std::uint32_t size_ = 0;
    token_source_ref source_;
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
