/*
 * Walks the tokens entry by entry with two nested catches, the inner for a property line and the
 * outer for an entry's head. What an entry means is left to the callbacks: known and begin for the
 * head, read_line until the block is used up, then end.
 */
#include "game/world/effects/named_blocks.hpp"

#include <vector>

#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/token_stream.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

void read_named_blocks(std::string_view text, const char* file_name, std::string_view keyword,
                       const std::string& duplicate, const named_block_reader& reader) {
    const file_errors errors(file_name);
    std::vector<token> tokens;
    tokenize_script(text, tokens, file_name);
    token_stream stream(tokens);
    while (!stream.at_end()) {
        try {
            stream.expect_keyword(keyword);
            const std::string name = stream.expect_word();
            if (reader.known(name))
                raise_parse_error(stream, duplicate);
            stream.expect_symbol(":");
            // Taken before begin, so a head that fails to parse never reaches the reader's state.
            // The lines then come from a stream of their own, which keeps the skip after a bad
            // line inside this entry.
            token_stream block = stream.take_indented_block();
            reader.begin(name);
            while (!block.at_end()) {
                try {
                    reader.read_line(block);
                } catch (const parse_error& e) {
                    file_errors::log(e.what());
                    skip_to_next_statement(block);
                }
            }
            reader.end();
        } catch (const parse_error& e) {
            file_errors::log(e.what());
            skip_to_next_statement(stream);
        }
    }
}

}  // namespace tarvine::corvel
