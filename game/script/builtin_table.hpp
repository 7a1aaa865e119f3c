#pragma once

// A script area's built-ins as one table: each row a name, a kind, the bounds of its argument
// count and the functions that run it, for one kind of execution context. Compiled scripts call
// a built-in by number, and the number is the row: the general table counts from 0, the table of
// a context with built-ins of its own from the end of the general one. Rows are therefore only
// ever added at the end of a table. The symbol table registers the rows in order, so names and
// numbers cannot drift apart, and a context's call_builtin runs the row of the number it gets.

#include <cstddef>
#include <cstdint>
#include <span>

#include "game/script/symbol_table.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

enum class builtin_kind : bool {
    function,
    variable,  // read like a call without arguments, and assignable
};

inline constexpr std::int32_t unbounded_args = 1000;

// Raises "Invalid number of arguments for 'NAME'".
[[noreturn]] void refuse_argument_count(const char* name);
// A number that names no row of the context's tables: "Invalid id." logged at level 4, and 0.
value refuse_builtin_number();
// A number that names a function or no row at all, given to set_builtin_variable: "Invalid
// variable id." logged at level 4, nothing changed, and 0.
value refuse_variable_number();

template <class Context>
struct builtin {
    // Gets the arguments within the row's bounds, so it reads up to `min_args` of them freely.
    using call_function = value (*)(Context& context, std::span<const value> args);
    // Gives the value the variable now holds.
    using assign_function = value (*)(Context& context, const value& v);

    const char* name;
    builtin_kind kind;
    std::int32_t min_args;
    std::int32_t max_args;             // unbounded_args: no practical bound
    call_function call;                // a variable's read
    assign_function assign = nullptr;  // variables only
};

// What the compiler cannot be trusted to have checked: it only logs a call with a count out of
// bounds and cannot count arguments spread from a list. Fewer than the minimum raise
// "Invalid number of arguments for 'NAME'" before anything is read; those past the maximum are
// not handed on.
template <class Context>
value run_builtin(const builtin<Context>& row, Context& context, std::span<const value> args) {
    if (args.size() < static_cast<std::size_t>(row.min_args)) [[unlikely]]
        refuse_argument_count(row.name);
    if (args.size() > static_cast<std::size_t>(row.max_args)) [[unlikely]]
        args = args.first(static_cast<std::size_t>(row.max_args));
    return row.call(context, args);
}

// Assigns the variable of the row; a row past the table or of a function is refused.
template <class Context>
value assign_builtin(std::span<const builtin<Context>> rows, std::size_t row, Context& context,
                     const value& v) {
    if (row >= rows.size() || !rows[row].assign)
        return refuse_variable_number();
    return rows[row].assign(context, v);
}

// Registers the rows in order, after whatever the table holds.
template <class Context>
void add_builtins(symbol_table& table, std::span<const builtin<Context>> rows) {
    for (const builtin<Context>& row : rows)
        table.add_function(row.name, row.kind == builtin_kind::variable, row.min_args,
                           row.max_args);
}

// For a static_assert beside each table: every row named, a variable with its assignment and no
// arguments, a function without one and with bounds in order.
template <class Rows>
constexpr bool builtin_rows_well_formed(const Rows& rows) {
    for (const auto& row : rows) {
        if (!row.name)
            return false;
        const bool variable = row.kind == builtin_kind::variable;
        if (variable != (row.assign != nullptr))
            return false;
        if (variable
                ? row.min_args != 0 || row.max_args != 0
                : row.min_args < 0 || row.min_args > row.max_args || row.max_args > unbounded_args)
            return false;
    }
    return true;
}

}  // namespace tarvine::corvel
