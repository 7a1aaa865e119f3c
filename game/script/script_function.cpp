#include "game/script/script_function.hpp"

#include "game/script/compile_context.hpp"
#include "game/script/statement_compiler.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

script_function compile_function(const symbol_table& table, const token* first, const token* end,
                                 const std::vector<qstring>& parameters) {
    compile_context context(token_stream(first, end), table);
    // Duplicates are not checked: a second slot of the same name is simply never reached.
    for (const qstring& parameter : parameters)
        context.locals.push_back({parameter.str(), true});
    code_ptr body = parse_statements(context);
    for (const compile_context::local_slot& slot : context.locals) {
        if (!slot.assigned)
            log_message(4, "Unassigned local var: '%s'", slot.name);
    }
    return {std::move(body), static_cast<std::int32_t>(parameters.size()),
            static_cast<std::int32_t>(context.locals.size())};
}

}  // namespace tarvine::corvel
