#include "game/script/generic_execution_context.hpp"

#include "game/script/game_services.hpp"
#include "game/script/general_builtins.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

GenericExecutionContext::~GenericExecutionContext() = default;

value GenericExecutionContext::set_builtin_variable(std::int32_t index, const value& v) {
    switch (static_cast<builtin_id>(index)) {
        case builtin_id::arg:
            arg = v;
            return arg;
        case builtin_id::mmp: {
            const std::int32_t n = v.to_int();
            running_game().max_mp() = n;
            return n;
        }
        case builtin_id::mhp: {
            const std::int32_t n = v.to_int();
            running_game().max_hp() = n;
            return n;
        }
        default:
            log_message(4, "Invalid variable id.");
            return {};
    }
}

value GenericExecutionContext::get_global(const std::string& name) {
    return running_game().game_var(name);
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
