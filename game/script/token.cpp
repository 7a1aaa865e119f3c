/*
 * Makes tokens that stand alone, compares tokens, and writes them as the text that parse errors
 * and warnings show. The stream operator is the one place that lays a token out, and to_string()
 * goes through it.
 */
#include "game/script/token.hpp"

#include <ostream>
#include <sstream>
#include <utility>

#include "tarvine/core/format.hpp"

namespace tarvine::corvel {

// The new source holds this text alone, so offset_ keeps its default 0 and size_ covers all of it.
token::token(token_kind kind, std::string_view text, std::string file_name, std::int32_t line,
             std::int32_t column)
    : kind(kind),
      line(line),
      column(column),
      size_(static_cast<std::uint32_t>(text.size())),
      source_(new token_source(std::move(file_name))) {
    source_->texts = text;
}

const std::string& token::file_name() const noexcept {
    // A default-made token has no source. The static string gives the returned reference something
    // that outlives the call.
    static const std::string none;
    return source_ ? source_->file_name : none;
}

bool token::operator==(const token& other) const noexcept {
    // Compares the texts, not offsets or sources, so tokens made from different sources can be
    // equal.
    return kind == other.kind && line == other.line && column == other.column &&
           text() == other.text() && file_name() == other.file_name();
}

const char* token_kind_name(token_kind kind) {
    switch (kind) {
        case token_kind::indent:
            return "INDENT";
        case token_kind::dedent:
            return "DEDENT";
        case token_kind::newline:
            return "NEWLINE";
        case token_kind::symbol:
            return "SYMBOL";
        case token_kind::word:
            return "WORD";
        case token_kind::string:
            return "STRING";
        case token_kind::eof:
            return "EOF";
    }
    return "<unkown>";
}

std::ostream& operator<<(std::ostream& out, const token& t) {
    out << token_kind_name(t.kind);
    // Only these kinds print contents; a newline goes straight from its name to the position.
    if (t.kind == token_kind::symbol || t.kind == token_kind::word || t.kind == token_kind::string)
        out << " ('" << t.text() << "')";
    return out << " [File: '" << t.file_name() << "' Line: " << t.line << " Column: " << t.column
               << ']';
}

std::string to_string(const token& t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

std::string lexer_error_message(const std::string& file_name, std::int32_t line,
                                std::int32_t column) {
    // The integers also go to %s, which relies on format_string formatting by argument type,
    // unlike printf.
    return format_string("Lexer error in file \"%s\" at line %s, column %s", file_name, line,
                         column);
}

}  // namespace tarvine::corvel
