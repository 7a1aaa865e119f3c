#pragma once

// The context of general scripts (the game script, level and item scripts): the general
// built-ins over the running game's services, and the game variables as globals. The monster
// context derives from it, answers its own built-ins and hands the general ones here.

#include <cstdint>
#include <exception>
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
    // Inline: where a context is made per run, its few members are dropped in place.
    [[gnu::always_inline]] ~GenericExecutionContext() override = default;

    // Both run the row of the general table (general_builtins.hpp) with the index as its
    // number. An index that names no variable, or no built-in, is logged and gives 0. Fewer
    // arguments than the built-in's minimum raise "Invalid number of arguments for 'NAME'";
    // arguments past its maximum are ignored. All arguments are converted before anything
    // happens.
    value set_builtin_variable(std::int32_t index, const value& v) override;
    value call_builtin(std::uint32_t index, std::span<value> args) override;
    // Reading a game variable creates it with 0.
    value get_global(const std::string& name) override;
    // Converts to an integer first: a value that holds an object creates nothing.
    value set_global(const std::string& name, const value& v) override;
    // The same, through the place where the variable was found before.
    value read_global(const std::string& name, global_place& place) override;
    value write_global(const std::string& name, const value& v, global_place& place) override;

    // The text of an error that stopped the run, for whoever logs it: the error's message, cut
    // as the log cuts what it quotes, then in brackets what the script did to which value and
    // where, for a bare "Scripting error" (cause_text), and whether "player" answered 0 in the
    // run since no heroine is placed (a room's entry as a game starts, the new game's script): a
    // member of that 0 is the likely fault.
    std::string error_text(const std::exception& error) const;
    // Logs the error that stopped a handler run in this context, "Exception in HANDLER: TEXT";
    // every handler's error goes through here. A handler that fails alike on every tick is
    // written a few times in a level and then counted, also where each error names another
    // number (another flag, another tick): its errors are told apart by their text with the
    // numbers left out.
    void log_error(const std::string& handler, const std::exception& error) const;

    value arg;
    // "player" answered 0 in this run.
    bool found_no_heroine = false;
};

}  // namespace tarvine::corvel
