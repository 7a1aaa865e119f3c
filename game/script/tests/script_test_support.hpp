#pragma once

// Short text forms of tokens and compiled scripts for the script language's test tables.

#include <string>
#include <vector>

#include "game/script/parse_error.hpp"
#include "game/script/script_function.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token.hpp"
#include "game/script/tokenizer.hpp"

namespace tarvine::corvel::testing {

// `WORD[a]@1:1`: the text in brackets for symbols, words and strings (line feeds, carriage
// returns, tabs and backslashes escaped), then line and column.
inline std::string brief(const token& t) {
    std::string out = token_kind_name(t.kind);
    if (t.kind == token_kind::symbol || t.kind == token_kind::word ||
        t.kind == token_kind::string) {
        out += '[';
        for (const char c : t.text()) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\\')
                out += "\\\\";
            else
                out += c;
        }
        out += ']';
    }
    return out + '@' + std::to_string(t.line) + ':' + std::to_string(t.column);
}

// The brief forms of a range, separated by single spaces.
inline std::string brief(const token* first, const token* end) {
    std::string out;
    for (const token* t = first; t != end; ++t) {
        if (t != first)
            out += ' ';
        out += brief(*t);
    }
    return out;
}

inline std::string brief(const std::vector<token>& tokens) {
    return brief(tokens.data(), tokens.data() + tokens.size());
}

// The tokens of a text named "t".
inline std::vector<token> tokens_of(const std::string& text) {
    std::vector<token> tokens;
    tokenize_script(text, tokens, "t");
    return tokens;
}

// The compiled body of a whole text in its printed form, or the text of the parse error.
inline std::string compiled(const std::string& text, const symbol_table& table,
                            const std::vector<qstring>& parameters = {}) {
    const std::vector<token> tokens = tokens_of(text);
    try {
        return to_string(*compile_function(table, tokens.data(), &tokens.back(), parameters).body);
    } catch (const parse_error& e) {
        return e.what();
    }
}

}  // namespace tarvine::corvel::testing
