#include "game/script/script_function.hpp"

#include <algorithm>
#include <functional>

#include "game/script/compile_context.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/statement_compiler.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {}  // namespace

constinit thread_local int script_function::run_depth_ = 0;

class script_function::run_nesting {
public:
    run_nesting() {
        if (run_depth_ == max_run_nesting)
            throw scripting_error("Script nesting too deep.");
        ++run_depth_;
    }
    ~run_nesting() { --run_depth_; }
    run_nesting(const run_nesting&) = delete;
    run_nesting& operator=(const run_nesting&) = delete;
};

namespace {

// The given values, then zeros up to the count. Element by element: the vector's general
// assignment and resizing cost more than the whole rest of a short run.
[[gnu::always_inline]] inline void fill_empty(ExecutionContext::local_values& locals,
                                              std::span<const value> given, std::size_t count) {
    locals.fill_fresh(given, count);
}

[[gnu::cold, gnu::noinline]] void log_argument_count() {
    log_message(4, "Incorrect number of arguments to script.");
}

void fill(ExecutionContext::local_values& locals, std::span<const value> given, std::size_t count) {
    locals.clear();
    fill_empty(locals, given, count);
}

}  // namespace

value script_function::run_in_general(ExecutionContext& context,
                                      std::span<const value> arguments) const {
    script_budget* const budget = script_budget::current();
    if (!budget)
        return run_budgeted(context, arguments);
    if (arguments.size() != static_cast<std::size_t>(parameter_count)) [[unlikely]]
        log_argument_count();
    const run_nesting nesting;
    budget->take(1);

    ExecutionContext::local_values& locals = context.locals;
    const auto count = static_cast<std::size_t>(local_count);
    const std::span<const value> given = arguments.first(std::min(arguments.size(), count));
    if (context.runs_ == 0 && locals.empty()) {
        fill_empty(locals, given, count);
        return run_body(context);
    }
    const std::less<const value*> before;
    const bool aliased = before(given.data(), locals.data() + locals.size()) &&
                         before(locals.data(), given.data() + given.size());
    if (context.runs_ != 0 || aliased)
        return run_with_copied_arguments(context, given);
    fill(locals, given, count);
    return run_body(context);
}

value script_function::run_budgeted(ExecutionContext& context,
                                    std::span<const value> arguments) const {
    const script_budget budget(script_budget::run_steps);
    // The share this run belongs to is spent: it is skipped.
    if (budget.left() == 0) [[unlikely]]
        return value();
    return run(context, arguments);
}

value script_function::run_with_copied_arguments(ExecutionContext& context,
                                                 std::span<const value> given) const {
    // Copied before the locals change: the arguments may be those very locals.
    ExecutionContext::local_values fresh;
    fill(fresh, given, static_cast<std::size_t>(local_count));
    ExecutionContext::local_values& locals = context.locals;
    if (context.runs_ == 0) {
        locals = std::move(fresh);
        return run_body(context);
    }
    // A run inside a run of the same context (through a built-in) must not leave the outer
    // function with the inner one's locals: theirs come back when this run ends.
    struct restore {
        ExecutionContext::local_values& locals;
        ExecutionContext::local_values outer;
        ~restore() { locals = std::move(outer); }
    } outer{locals, std::move(locals)};
    locals = std::move(fresh);
    return run_body(context);
}

value script_function::run_body(ExecutionContext& context) const {
    ++context.runs_;
    struct leave {
        std::int32_t& runs;
        ~leave() { --runs; }
    } left{context.runs_};
    body->execute(context);
    return context.returning() ? context.take_return() : value();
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
