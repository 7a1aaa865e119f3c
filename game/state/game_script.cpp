/*
 * Turns the text of the game script into one compiled function and keeps the result for the whole
 * program. The constructor splits the text into tokens, and read_statements passes each entry to
 * read_entry, which checks its head and compiles its block. Callers share one object through
 * get_game_script; forget_game_script destroys it, so a reference obtained earlier must not be
 * used afterwards.
 */
#include "game/state/game_script.hpp"

#include <memory>
#include <string>

#include "game/level/level.hpp"
#include "game/script/file_errors.hpp"
#include "game/script/parse_error.hpp"
#include "game/script/read_statements.hpp"
#include "game/script/tokenizer.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {

game_script::game_script(std::string_view text) {
    const file_errors errors("game.txt");
    tokenize_script(text, tokens_, "game.txt");
    token_stream stream(tokens_);
    read_statements(stream, [this](token_stream& entry) { read_entry(entry); });
}

void game_script::read_entry(token_stream& stream) {
    stream.expect_keyword("on");
    // Peeked before expect_word moves on, so that the error for an unknown event points at its
    // name.
    const token& event_token = stream.peek();
    const std::string event = stream.expect_word();
    if (event != "new_game")
        throw parse_error(event_token, "Illegal event name: '" + event + "'");
    stream.expect_symbol(":");
    const token_stream body = stream.take_indented_block();
    // Past the block: an error now costs only the block, not the entry after it.
    try {
        // Assigned only once the compile succeeds: a second "new_game" entry with a parse error
        // leaves the first one's function in place.
        new_game_ = compile_function(level_symbols(), body.current(), body.end_marker(), {});
    } catch (const parse_error& e) {
        file_errors::log(e.what());
    }
}

namespace {

std::unique_ptr<const game_script>& game_script_loaded() {
    static std::unique_ptr<const game_script> script;
    return script;
}

}  // namespace

const game_script& get_game_script() {
    std::unique_ptr<const game_script>& script = game_script_loaded();
    // A read that throws leaves no script, so the next call reads again.
    if (!script)
        script = std::make_unique<const game_script>(
            fs::global_compound_archive().read_text("game.txt"));
    return *script;
}

void forget_game_script() {
    game_script_loaded().reset();
}

}  // namespace tarvine::corvel
