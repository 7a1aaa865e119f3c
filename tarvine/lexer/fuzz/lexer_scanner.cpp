// Lexes arbitrary bytes (the first byte picks the lexer options) and drives a token scanner
// over the tokens with a mix of its operations chosen by the same byte.
#include "tarvine/core/error.hpp"
#include "tarvine/lexer/lexer.hpp"
#include "tarvine/lexer/token_scanner.hpp"

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

using tarvine::token_scanner;

// Runs at most budget steps on s, each picked by (choice + step * 7) % 16. As 7 and 16 share no
// factor, sixteen steps in a row reach sixteen different numbers: choice 0 gives 0, 7, 14, 5, 12
// and so on. A step that closes a line uses up its number without running the case.
void drive(token_scanner& s, std::size_t budget, unsigned choice, int depth) {
    // Counts begin_line calls not yet matched by end_line. It is raised after the call, so a
    // begin_line that throws leaves it unchanged.
    int open_lines = 0;
    for (std::size_t step = 0; step < budget; ++step) {
        if (s.at_end_of_line()) {
            if (open_lines == 0)
                return;  // no line open: the range is used up
            s.end_line();
            --open_lines;
            continue;
        }
        try {
            switch ((choice + step * 7) % 16) {
                case 0:
                    s.begin_line();
                    ++open_lines;
                    break;
                case 1:
                    s.expect_integer();
                    break;
                case 2:
                    s.expect_unsigned("px");
                    break;
                case 3:
                    s.expect_float();
                    break;
                case 4:
                    (void)s.at_integer();
                    (void)s.at_float();
                    break;
                case 5:
                    s.expect_word_path();
                    break;
                case 6:
                    // Every nested scanner gets the full budget again, so depth is what bounds the
                    // recursion: calls run at depths 0 to 4. At 4 this step does nothing.
                    if (depth < 4) {
                        auto sub = s.take_bracketed("(", ")");
                        drive(sub, budget, choice + 1, depth + 1);
                    }
                    break;
                case 7:
                    if (depth < 4) {
                        auto sub = s.take_line();
                        drive(sub, budget, choice + 3, depth + 1);
                    }
                    break;
                case 8:
                    if (depth < 4) {
                        auto sub = s.take_block();
                        drive(sub, budget, choice + 5, depth + 1);
                    }
                    break;
                case 9:
                    s.expect_symbol("{");
                    break;
                case 10:
                    s.expect_string();
                    break;
                case 11:
                    s.expect_end_of_line();
                    break;
                case 12:
                    (void)s.at_keyword("x");
                    (void)s.at_symbol("::");
                    break;
                default:
                    s.next();
                    break;
            }
        } catch (const tarvine::parse_error&) {
            // At the end of a line there is no token to pass; the top of the loop closes the line
            // or returns.
            if (!s.at_end_of_line())
                s.next();  // make progress past what failed
        }
    }
}

}  // namespace

// Bits 0 to 2 of the first byte set the lexer options and the rest, shifted down by 3, gives the
// choice: 0x0D sets the first and third option and starts with choice 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there are no options to read, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const tarvine::lexer_options options{(data[0] & 1) != 0, (data[0] & 2) != 0,
                                         (data[0] & 4) != 0};
    std::vector<tarvine::token> tokens;
    try {
        tokens = tarvine::lex(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                              tarvine::qstring("fuzz.txt"), options);
    } catch (const utf8::invalid_code_point&) {
        return 0;  // the one failure the lexer raises
    }
    // The printed text is dropped; the loop is there to run operator<< on every token.
    std::ostringstream printed;
    for (const auto& t : tokens)
        printed << t << '\n';
    token_scanner s(tokens);
    // The added 8 leaves some steps even without tokens; three tokens give 20.
    drive(s, 4 * tokens.size() + 8, data[0] >> 3, 0);
    return 0;
}
