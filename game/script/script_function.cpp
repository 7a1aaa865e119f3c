/*
 * Handles the runs that the inline path turns away and compiles a block's tokens into a function.
 * A run with no budget installs one and starts again through run; one with a budget has its
 * argument count and nesting checked before its frame is pushed. Compiling fixes the slot count
 * and the end of the assigned slots, by which runs size and free that frame.
 */
#include "game/script/script_function.hpp"

#include "game/script/compile_context.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/statement_compiler.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

constinit thread_local int script_function::run_depth_ = 0;

namespace {

[[gnu::cold, gnu::noinline]] void log_argument_count() {
    log_message(4, "Incorrect number of arguments to script.");
}

}  // namespace

value script_function::run_in_general(ExecutionContext& context,
                                      std::span<const value> arguments) const {
    script_budget* const budget = script_budget::current();
    if (!budget) {
        const script_budget own(script_budget::run_steps);
        // The share this run belongs to is spent: it is skipped.
        if (own.left() == 0) [[unlikely]]
            return value();
        // The budget just installed is now the current one, so this branch is not entered again.
        return run(context, arguments);
    }
    if (arguments.size() != static_cast<std::size_t>(parameter_count))
        log_argument_count();
    if (run_depth_ == max_run_nesting)
        throw scripting_error("Script nesting too deep.");
    // runs_plainly took no step when it turned the run away, so it is charged once.
    budget->take(1);
    // Surplus arguments past the locals are dropped.
    const std::span<const value> copied =
        arguments.first(std::min(arguments.size(), static_cast<std::size_t>(local_count)));
    // With 1 parameter, 3 locals and 5 arguments, 3 are copied, and all 3 are freed even if the
    // body assigns none.
    return run_in_frame_of_its_own(context, copied, copied.size());
}

value script_function::run_apart(ExecutionContext& context,
                                 std::span<const value> arguments) const {
    return run_in_frame_of_its_own(context, arguments);
}

script_function compile_function(const symbol_table& table, const token* first, const token* end,
                                 const std::vector<qstring>& parameters) {
    compile_context context(token_stream(first, end), table);
    // Duplicates are not checked: a second slot of the same name is simply never reached.
    for (const qstring& parameter : parameters)
        context.add_parameter(parameter.str());
    code_ptr body = parse_statements(context);
    for (const compile_context::local_slot& slot : context.locals) {
        if (!slot.assigned)
            log_message(4, "Unassigned local var: '%s'", slot.name);
    }
    // The entry's default initializer runs after the body is moved in, so it points into the
    // function's own code.
    return {std::move(body), static_cast<std::int32_t>(parameters.size()),
            static_cast<std::int32_t>(context.locals.size()), context.assigned_end()};
}

}  // namespace tarvine::corvel
