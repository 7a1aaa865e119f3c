// Feeds arbitrary bytes to the script tokenizer and compiles the tokens, as a data file from a
// damaged or hostile archive would be: the whole text as one function, and each block of a
// top-level take_block walk as the data readers hand them over, each with a table for object
// scripts (members, an own built-in) and a plain one. Checks along the way:
// - a text without carriage returns and its CRLF twin give the same tokens and log lines;
// - a compiled tree is never deeper than the compiler's bound, and prints;
// - the walk always moves on.
//
//   fuzz_script_compiler -max_total_time=60 -close_fd_mask=2 CORPUS game/script/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/script/compile_context.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/script_function.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token_stream.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace {

using namespace tarvine::corvel;

struct tokenized {
    std::vector<token> tokens;
    std::vector<std::string> log;
};

tokenized tokenize(std::string_view text) {
    tarvine::log_capture capture;
    tokenized result;
    tokenize_script(text, result.tokens, "fuzz");
    result.log = capture.texts();
    return result;
}

const symbol_table& object_table() {
    static const symbol_table table = [] {
        symbol_table t(true);
        t.add_member(tarvine::qstring("hp"));
        t.add_member(tarvine::qstring("rand"));
        t.add_function("continue", false, 0, 1);
        return t;
    }();
    return table;
}

const symbol_table& plain_table() {
    static const symbol_table table(false);
    return table;
}

void compile(const symbol_table& table, const token* first, const token* end) {
    static const std::vector<tarvine::qstring> parameters{tarvine::qstring("a"),
                                                          tarvine::qstring("b")};
    try {
        const script_function f = compile_function(table, first, end, parameters);
        if (!f.body || f.body->height() > compile_context::max_nesting ||
            f.local_count < f.parameter_count)
            std::abort();
        (void)to_string(*f.body);
    } catch (const parse_error&) {
    }
}

void walk_blocks(const symbol_table& table, const std::vector<token>& tokens) {
    token_stream file(tokens);
    while (!file.at_end()) {
        const token* before = file.current();
        try {
            const token_stream block = file.take_block();
            compile(table, block.current(), block.end_marker());
        } catch (const parse_error&) {
            try {
                file.skip_statement();
            } catch (const parse_error&) {
            }
        }
        if (file.current() == before)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tokenized lf = tokenize(text);
    if (text.find('\r') == std::string_view::npos) {
        std::string twin;
        for (const char c : text) {
            if (c == '\n')
                twin += '\r';
            twin += c;
        }
        const tokenized crlf = tokenize(twin);
        if (crlf.tokens != lf.tokens || crlf.log != lf.log)
            std::abort();
    }
    for (const symbol_table* table : {&object_table(), &plain_table()}) {
        compile(*table, lf.tokens.data(), &lf.tokens.back());
        walk_blocks(*table, lf.tokens);
    }
    return 0;
}
