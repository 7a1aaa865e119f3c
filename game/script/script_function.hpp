#pragma once

// A compiled script: the readers of the game's data files compile each script block once and
// run it whenever its event happens.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/script/code.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token.hpp"
#include "game/script/value_stack.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

struct script_function {
    // Runs nested through built-ins (a monster whose "init" creates a monster ...) stop here:
    // every run and the tree under it take the stack of the thread.
    static constexpr int max_run_nesting = 32;

    // The locals become a copy of the arguments, cut or padded with 0 to local_count; a count
    // that differs from parameter_count is logged. They are a frame of the thread's value stack,
    // which the context's locals point to while the body runs and which goes when the run ends.
    // The result is the value of the return statement that ran, else 0. Errors pass to the
    // caller; the run one past max_run_nesting raises scripting_error "Script nesting too deep.",
    // and a frame past the value stack's end "Script stack exhausted.". A run outside any
    // script_budget runs under one of script_budget::run_steps, cut to what an installed
    // script_share has left; with nothing left it is skipped and its result is 0.
    //
    // Inline, for the common run: a caller that has just made the context (a monster's event,
    // a built-in that runs a function in a context of its own) has it seen through.
    [[gnu::always_inline]] value run(ExecutionContext& context,
                                     std::span<const value> arguments) const {
        if (!runs_plainly(arguments.size())) [[unlikely]]
            return run_in_general(context, arguments);
        return run_in_frame_of_its_own(context, arguments);
    }

    // As run, with arguments that are given away: a call's own values, which nothing reads after
    // it. Those that stand at the top of the value stack, as a call pushes them, become the first
    // locals where they stand, the others after them; the run gives back what it pushed, and the
    // arguments stay the call's to pop.
    [[gnu::always_inline]] value run_taking(ExecutionContext& context,
                                            std::span<value> arguments) const {
        if (!runs_plainly(arguments.size())) [[unlikely]]
            return run_in_general(context, arguments);
        value* const frame = arguments.data();
        const std::size_t given = arguments.size();
        if (frame + given != value_stack::top()) [[unlikely]]
            return run_apart(context, arguments);
        // Functions of few locals have the arguments for all of them, and push nothing.
        const std::size_t others = static_cast<std::size_t>(local_count) - given;
        if (others == 0)
            return run_in<false>(context, frame, given, 0);
        value_stack::push_zeros(others);
        return run_in<true>(context, frame, given, 0);
    }

    code_ptr body;  // never empty
    std::int32_t parameter_count = 0;
    std::int32_t local_count = 0;  // slots, parameters included
    // One past the last local that the body assigns anywhere, the parameters counted in: a run
    // that ends without a return frees the locals below it (value_stack::pop_frame); every one
    // where that is not known. At most local_count.
    std::size_t assigned_end = static_cast<std::size_t>(local_count);
    // What a run executes: the body, or what the body passes its execute on to (Code::executed).
    const Code* entry = body ? &body->executed() : nullptr;

private:
    // Runs under way on this thread, through every context.
    static constinit thread_local int run_depth_;

    // Whether the run is the common one: within a budget and the nesting, with the arguments as
    // declared. It takes a step of the budget.
    [[gnu::always_inline]] bool runs_plainly(std::size_t argument_count) const {
        script_budget* const budget = script_budget::current();
        if (!budget || argument_count != static_cast<std::size_t>(parameter_count) ||
            run_depth_ == max_run_nesting) [[unlikely]]
            return false;
        budget->take(1);
        return true;
    }

    // The arguments, no more than the locals, and 0 for the other locals, pushed as a frame
    // that goes when the run ends, all of it its own. Surplus arguments start the locals after
    // the parameters, which the run frees up to the last of them (`copied`, in the general run
    // only): a plain run's arguments are its parameters, below assigned_end.
    [[gnu::always_inline]] value run_in_frame_of_its_own(ExecutionContext& context,
                                                         std::span<const value> arguments,
                                                         std::size_t copied = 0) const {
        value* const frame =
            value_stack::push_frame(arguments, static_cast<std::size_t>(local_count));
        return run_in<true>(context, frame, 0, copied);
    }

    // The body run over the frame, whose values from `first` on go when it ends where it pushed
    // them (Pops): those below the end of what the run may have assigned, or below `copied`
    // where that is further. The body's own pushes go before it returns or raises.
    template <bool Pops>
    [[gnu::always_inline]] value run_in(ExecutionContext& context, value* frame, std::size_t first,
                                        std::size_t copied) const {
        // A run inside a run of the same context (through a built-in) leaves the outer function
        // its own locals.
        struct leave {
            ExecutionContext& context;
            value* outer;
            value* frame;
            std::size_t first;
            // One past the last local it may have assigned: the last its function assigns unless
            // a return said less.
            std::size_t made;
            std::size_t count;
            [[gnu::always_inline]] ~leave() {
                if constexpr (Pops)
                    value_stack::pop_frame(frame, first, count, made);
                context.locals = outer;
                --run_depth_;
            }
        } left{context,
               context.locals,
               frame,
               first,
               std::max(assigned_end, copied),
               static_cast<std::size_t>(local_count)};
        ++run_depth_;
        context.locals = frame;
        entry->execute(context);
        if (!context.returning())
            return value();
        // What it holds already, all its function assigns, rather than that read again after the
        // body's calls: the same, with `copied` taken again as it may be past either.
        if constexpr (Pops)
            left.made = std::max(std::min(context.returned_by_->assigned_end, left.made), copied);
        return context.take_return();
    }

    // run_in_frame_of_its_own out of line, for arguments given away that do not stand at the
    // top of the value stack: the common run stays short.
    [[gnu::noinline]] value run_apart(ExecutionContext& context,
                                      std::span<const value> arguments) const;

    // Out of line, so that the common run stays short: a run without a budget, one past the
    // nesting (which raises), or one whose arguments are not those declared (which is logged).
    [[gnu::noinline]] value run_in_general(ExecutionContext& context,
                                           std::span<const value> arguments) const;
};

// Compiles the tokens [first, end) (a block from token_stream::take_block) with the parameters
// as local slots 0 to n-1. Each local that is never assigned is logged; parse_errors pass to the
// caller.
script_function compile_function(const symbol_table& table, const token* first, const token* end,
                                 const std::vector<qstring>& parameters);

}  // namespace tarvine::corvel
