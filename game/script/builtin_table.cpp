#include "game/script/builtin_table.hpp"

#include <string>

#include "game/script/scripting_error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

// Refusals for table calls: a wrong argument count throws and ends the call, while an unknown
// number is logged and answered with a default value.
void refuse_argument_count(const char* name) {
    throw scripting_error("Invalid number of arguments for '" + std::string(name) + "'");
}

value refuse_builtin_number() {
    log_message(4, "Invalid id.");
    return {};
}

value refuse_variable_number() {
    log_message(4, "Invalid variable id.");
    return {};
}

}  // namespace tarvine::corvel
