/*
 * Maps the names a script may use to the indices its execution context serves. The constructor
 * registers the general built-ins and add_function numbers later names after them; lookup then
 * resolves a name and checks its use, while members are a separate set that lookup does not
 * consult.
 */
#include "game/script/symbol_table.hpp"

#include "game/script/general_builtins.hpp"
#include "game/script/parse_error.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

symbol_table::symbol_table(bool object_context) : object_context_(object_context) {
    add_builtins(*this, general_builtins);
}

std::int32_t symbol_table::add_function(const std::string& name, bool is_variable,
                                        std::int32_t min_args, std::int32_t max_args) {
    // The size before the insertion, so the numbering has no gaps: a third name gets 2, and a
    // duplicate leaves the size, and with it the next index, unchanged.
    const auto index = static_cast<std::int32_t>(symbols_.size());
    const auto [it, added] =
        symbols_.try_emplace(name, entry{index, is_variable, min_args, max_args});
    if (!added)
        log_message(4, "Symbol '%s' multiply added to symbol table.", name);
    return it->second.index;
}

void symbol_table::add_member(const qstring& name) {
    members_.insert(name);
}

bool symbol_table::is_member(const qstring& name) const {
    return members_.count(name) != 0;
}

std::int32_t symbol_table::lookup(std::string_view name, bool assigning,
                                  std::int32_t argument_count, bool missing_allowed) const {
    const auto it = symbols_.find(name);
    if (it == symbols_.end()) {
        if (missing_allowed)
            return -1;
        throw parse_error("Illegal symbol:  '" + std::string(name) + "'");
    }
    const entry& e = it->second;
    if (assigning && !e.is_variable)
        throw parse_error("'" + std::string(name) + "' cannot be assigned to");
    // With bounds 1 to 2, three arguments are logged and the index is still returned.
    if (argument_count != -1 && (argument_count < e.min_args || argument_count > e.max_args))
        log_message(4, "Invalid number of arguments for '" + std::string(name) + "'");
    return e.index;
}

}  // namespace tarvine::corvel
