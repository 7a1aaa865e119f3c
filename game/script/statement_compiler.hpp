#pragma once

// The statement half of the script compiler: "if" with "elif" and "else" parts, "for" over a
// sequence, "return", and expression statements, several simple ones to a line with ";". A
// ":" takes a suite: an indented block on the next lines or simple statements on the same line.
// The keywords are plain words, recognised only where a statement or its parts may begin.

#include "game/script/code.hpp"
#include "game/script/compile_context.hpp"

namespace tarvine::corvel {

// The statements up to the end of the cursor: one statement alone, else a MultiStatement.
code_ptr parse_statements(compile_context& context);
code_ptr parse_statement(compile_context& context);
// The "elif" or "else" part after an if statement's suite; an empty pointer when there is none.
code_ptr parse_else(compile_context& context);
code_ptr parse_suite(compile_context& context);
// Simple statements separated by ";" and the NEWLINE that ends them.
code_ptr parse_simple_line(compile_context& context);
code_ptr parse_simple_statement(compile_context& context);

}  // namespace tarvine::corvel
