#include "game/script/script_function.hpp"

#include "game/script/compile_context.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/statement_compiler.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

// Runs under way on this thread, through every context.
thread_local int run_depth = 0;

class run_nesting {
public:
    run_nesting() {
        if (run_depth == script_function::max_run_nesting)
            throw scripting_error("Script nesting too deep.");
        ++run_depth;
    }
    ~run_nesting() { --run_depth; }
    run_nesting(const run_nesting&) = delete;
    run_nesting& operator=(const run_nesting&) = delete;
};

}  // namespace

value script_function::run(ExecutionContext& context, std::span<const value> arguments) const {
    if (arguments.size() != static_cast<std::size_t>(parameter_count))
        log_message(4, "Incorrect number of arguments to script.");
    const run_nesting nesting;
    script_budget::spend(1);

    // Copied before the context's locals change: the arguments may be those very locals.
    ExecutionContext::local_values locals(arguments.begin(), arguments.end());
    locals.resize(static_cast<std::size_t>(local_count));

    // A run inside a run of the same context (through a built-in) must not leave the outer
    // function with the inner one's locals: theirs come back when this run ends.
    struct outer_run {
        ExecutionContext& context;
        ExecutionContext::local_values locals;
        bool nested;
        ~outer_run() {
            --context.runs_;
            if (nested)
                context.locals = std::move(locals);
        }
    } outer{context, {}, context.runs_ > 0};
    ++context.runs_;
    if (outer.nested)
        outer.locals = std::move(context.locals);
    context.locals = std::move(locals);

    body->evaluate(context);
    if (context.returning())
        return context.take_return();
    return {};
}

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
