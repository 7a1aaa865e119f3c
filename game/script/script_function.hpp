#pragma once

// A compiled script: the readers of the game's data files compile each script block once and
// run it whenever its event happens.

#include <cstdint>
#include <vector>

#include "game/script/code.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/token.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

struct script_function {
    code_ptr body;  // never empty
    std::int32_t parameter_count = 0;
    std::int32_t local_count = 0;  // slots, parameters included
};

// Compiles the tokens [first, end) (a block from token_stream::take_block) with the parameters
// as local slots 0 to n-1. Each local that is never assigned is logged; parse_errors pass to the
// caller.
script_function compile_function(const symbol_table& table, const token* first, const token* end,
                                 const std::vector<qstring>& parameters);

}  // namespace tarvine::corvel
