#pragma once

// A compiled script: the readers of the game's data files compile each script block once and
// run it whenever its event happens.

#include <cstdint>
#include <span>
#include <vector>

#include "game/script/code.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

class ExecutionContext;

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
    value run(ExecutionContext& context, std::span<const value> arguments) const;

    code_ptr body;  // never empty
    std::int32_t parameter_count = 0;
    std::int32_t local_count = 0;  // slots, parameters included

private:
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
