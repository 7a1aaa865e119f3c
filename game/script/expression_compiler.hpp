#pragma once

// The expression half of the script compiler: recursive descent straight from tokens to nodes,
// one function per precedence level from the loosest to the tightest, plus the resolution of
// names. Every function reads from the context's cursor and returns a finished node (never an
// empty pointer); errors are parse_errors, and the compiler catches none of them.

#include <string>

#include "game/script/code.hpp"
#include "game/script/compile_context.hpp"

namespace tarvine::corvel {

// A full expression: or-level [ "?" expression ":" expression ].
code_ptr parse_expression(compile_context& context);
code_ptr parse_or(compile_context& context);
code_ptr parse_and(compile_context& context);
code_ptr parse_comparison(compile_context& context);
code_ptr parse_sum(compile_context& context);
// "*", "/" and "%" group to the right.
code_ptr parse_product(compile_context& context);
code_ptr parse_unary(compile_context& context);
code_ptr parse_postfix(compile_context& context);
code_ptr parse_primary(compile_context& context);
// An optional parenthesised argument list; empty when no "(" follows.
argument_list parse_arguments(compile_context& context);

// The node that reads or calls `name`: self, a global, an attribute of self, a member, a
// built-in, or else a local. `line` is where the name stands.
code_ptr compile_name(compile_context& context, const std::string& name, argument_list arguments,
                      std::int32_t line = 0);
// The node that assigns `value` to `name`, resolved in the same order as compile_name.
code_ptr compile_assignment(compile_context& context, const std::string& name, code_ptr value);
code_ptr make_attribute_assignment(compile_context& context, code_ptr object, qstring name,
                                   code_ptr value);

}  // namespace tarvine::corvel
