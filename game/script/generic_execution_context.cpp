/*
 * Carries a script's globals to and from the running game's integer variables, and words the error
 * that ended a run. Both ways to a global, by name or through the caller's place, ask
 * running_game() at each access. log_error takes its text from error_text, so the notes on the run
 * also tell errors apart.
 */
#include "game/script/generic_execution_context.hpp"

#include "game/script/game_services.hpp"
#include "game/script/scripting_error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

value GenericExecutionContext::get_global(const std::string& name) {
    return running_game().game_var(name);
}

std::string GenericExecutionContext::error_text(const std::exception& error) const {
    std::string text = log_quote(error.what());
    std::string notes = cause_text(error);
    if (found_no_heroine) {
        if (!notes.empty())
            notes += "; ";
        notes += "player() gave 0: no heroine is placed while this handler runs";
    }
    if (!notes.empty())
        text += " (" + notes + ")";
    return text;
}

void GenericExecutionContext::log_error(const std::string& handler,
                                        const std::exception& error) const {
    const std::string text = error_text(error);
    std::string kind = handler + ": ";
    kind.reserve(kind.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each run of digits becomes one '#': "flag 12 at tick 305" counts as "flag # at tick #".
        // Digits in the handler's name stay, so numbered handlers are counted apart.
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (!digit)
            kind += text[i];
        else if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9')
            kind += '#';
    }
    log_message_of_kind(4, kind, "Exception in " + handler + ": " + text);
}

value GenericExecutionContext::set_global(const std::string& name, const value& v) {
    const std::int32_t n = v.to_int();
    running_game().game_var(name) = n;
    // The integer stored, not v, is the result.
    return n;
}

value GenericExecutionContext::read_global(const std::string& name, global_place& place) {
    return running_game().game_var_at(name, place);
}

value GenericExecutionContext::write_global(const std::string& name, const value& v,
                                            global_place& place) {
    const std::int32_t n = v.to_int();
    running_game().game_var_at(name, place) = n;
    return n;
}

}  // namespace tarvine::corvel
