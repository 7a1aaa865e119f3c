#pragma once

// A compiled script: the readers of the game's data files compile each script block once and
// run it whenever its event happens.

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "game/script/code.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

struct script_function {
    // Runs nested through built-ins (a monster whose "init" creates a monster ...) stop here:
    // every run and the tree under it take the stack of the thread.
    static constexpr int max_run_nesting = 32;

    // The locals become a copy of the arguments (the context's own locals may be passed), cut or
    // padded with 0 to local_count; a count that differs from parameter_count is logged. The
    // result is the value of the return statement that ran, else 0. Errors pass to the caller;
    // the run one past max_run_nesting raises scripting_error "Script nesting too deep.". A run
    // outside any script_budget runs under one of script_budget::run_steps, cut to what an
    // installed script_share has left; with nothing left it is skipped and its result is 0.
    //
    // Inline, for the common run: a caller that has just made the context (a monster's event,
    // a built-in that runs a function in a context of its own) has it seen through, and the
    // tests of a fresh context fall away.
    [[gnu::always_inline]] value run(ExecutionContext& context,
                                     std::span<const value> arguments) const {
        return run_fresh<std::span<const value>>(context, arguments);
    }

    // As run, with arguments that are given away (a call's own values, which nothing reads after
    // it): they become the first locals as they stand, without a copy, and may be changed.
    [[gnu::always_inline]] value run_taking(ExecutionContext& context,
                                            std::span<value> arguments) const {
        return run_fresh<std::span<value>>(context, arguments);
    }

    code_ptr body;  // never empty
    std::int32_t parameter_count = 0;
    std::int32_t local_count = 0;  // slots, parameters included

private:
    // Runs under way on this thread, through every context.
    static constinit thread_local int run_depth_;
    class run_nesting;

    // The common run, kept lean for the deep recursions of scripts: a fresh context, the
    // arguments as declared, the locals inside the context, within the budget and the nesting.
    // Arguments of a span of values that are not const are taken, else copied.
    template <typename Arguments>
    [[gnu::always_inline]] value run_fresh(ExecutionContext& context, Arguments arguments) const {
        script_budget* const budget = script_budget::current();
        ExecutionContext::local_values& locals = context.locals;
        if (!budget || arguments.size() != static_cast<std::size_t>(parameter_count) ||
            context.runs_ != 0 || !locals.empty() ||
            static_cast<std::size_t>(local_count) > ExecutionContext::local_values::inline_count ||
            run_depth_ == max_run_nesting) [[unlikely]]
            return run_in_general(context, arguments);
        budget->take(1);
        ++run_depth_;
        // The declared arguments are the first locals, the rest start as 0.
        if constexpr (std::is_const_v<typename Arguments::element_type>)
            locals.fill_fresh(arguments, static_cast<std::size_t>(local_count));
        else
            locals.take_fresh(arguments, static_cast<std::size_t>(local_count));
        // Borrowed locals are let go of before their owner, the caller, destroys them.
        struct leave {
            ExecutionContext& context;
            [[gnu::always_inline]] ~leave() {
                context.locals.let_go_of_borrowed();
                --context.runs_;
                --run_depth_;
            }
        } left{context};
        ++context.runs_;
        body->execute(context);
        return context.returning() ? context.take_return() : value();
    }

    // Out of line, so that the common run stays short.
    [[gnu::noinline]] value run_in_general(ExecutionContext& context,
                                           std::span<const value> arguments) const;
    [[gnu::noinline]] value run_with_copied_arguments(ExecutionContext& context,
                                                      std::span<const value> given) const;
    [[gnu::always_inline]] inline value run_body(ExecutionContext& context) const;
    [[gnu::noinline]] value run_budgeted(ExecutionContext& context,
                                         std::span<const value> arguments) const;
};

// Compiles the tokens [first, end) (a block from token_stream::take_block) with the parameters
// as local slots 0 to n-1. Each local that is never assigned is logged; parse_errors pass to the
// caller.
script_function compile_function(const symbol_table& table, const token* first, const token* end,
                                 const std::vector<qstring>& parameters);

}  // namespace tarvine::corvel
