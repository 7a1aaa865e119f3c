#pragma once

// The context of general scripts (the game script, level and item scripts): the 41 general
// built-ins over the running game's services, and the game variables as globals. The monster
// context derives from it, answers its own built-ins and hands the general ones here.

#include <cstdint>
#include <span>
#include <string>

#include "game/script/execution_context.hpp"

namespace tarvine::corvel {

class GenericExecutionContext : public ExecutionContext {
public:
    // No object, and "arg" 0.
    GenericExecutionContext() noexcept = default;
    GenericExecutionContext(object_ref self, value arg) noexcept
        : ExecutionContext(std::move(self)), arg(std::move(arg)) {}
    // Out of line: one call where a context is made per run, its members' releases inside.
    ~GenericExecutionContext() override;

    // "arg", "mmp" and "mhp"; any other index is logged and gives 0.
    value set_builtin_variable(std::int32_t index, const value& v) override;
    // An index past the general built-ins is logged and gives 0. Fewer arguments than the
    // built-in's minimum raise "Invalid number of arguments for 'NAME'"; arguments past its
    // maximum are ignored. All arguments are converted before anything happens.
    value call_builtin(std::uint32_t index, std::span<const value> args) override;
    // Reading a game variable creates it with 0.
    value get_global(const std::string& name) override;
    // Converts to an integer first: a value that holds an object creates nothing.
    value set_global(const std::string& name, const value& v) override;
    // The same, through the place where the variable was found before.
    value read_global(const std::string& name, global_place& place) override;
    value write_global(const std::string& name, const value& v, global_place& place) override;

    value arg;
};

}  // namespace tarvine::corvel
