#include "game/script/generic_execution_context.hpp"

#include "game/script/game_services.hpp"

namespace tarvine::corvel {

GenericExecutionContext::~GenericExecutionContext() = default;

value GenericExecutionContext::get_global(const std::string& name) {
    return running_game().game_var(name);
}

std::string GenericExecutionContext::error_text(const std::exception& error) const {
    std::string text = error.what();
    if (found_no_heroine)
        text += " (player() gave 0: no heroine is placed while this handler runs)";
    return text;
}

value GenericExecutionContext::set_global(const std::string& name, const value& v) {
    const std::int32_t n = v.to_int();
    running_game().game_var(name) = n;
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
