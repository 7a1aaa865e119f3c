#pragma once

// The general built-in functions and variables, the same in every kind of script: one table whose
// row n is built-in number n (builtin_table.hpp). A context for a kind of script with built-ins of
// its own numbers those from the end of this table on.

#include <span>

#include "game/script/builtin_table.hpp"

namespace tarvine::corvel {

class GenericExecutionContext;

using general_builtin = builtin<GenericExecutionContext>;

extern const std::span<const general_builtin> general_builtins;

}  // namespace tarvine::corvel
