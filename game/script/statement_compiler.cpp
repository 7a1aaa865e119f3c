/*
 * Recursive descent over the tokens of a script: each function takes its construct's tokens from
 * the context's shared cursor and returns the code made for them. parse_statement chooses between
 * "if", "for" and a simple line; the first two read suites, and an indented suite comes back to
 * parse_statement for each of its statements. Since the cursor and the context's locals are
 * shared, the parts must be parsed in source order.
 */
#include "game/script/statement_compiler.hpp"

#include <vector>

#include "game/script/expression_compiler.hpp"

namespace tarvine::corvel {

namespace {

// Keeps a lone statement free of a wrapper. An empty list, as from a script without statements,
// still gives a MultiStatement, so it needs no case of its own.
code_ptr statement_list(compile_context& context, std::vector<code_ptr> statements) {
    if (statements.size() == 1)
        return std::move(statements.front());
    return context.make<MultiStatement>(std::move(statements));
}

// The condition, ":" and suite of an "if" or "elif", then its else part.
code_ptr parse_if_rest(compile_context& context) {
    // The parts go into locals one after the other, since the order in which call arguments are
    // evaluated is unspecified and each parse must start where the last one stopped.
    code_ptr condition = parse_expression(context);
    context.cursor.expect_symbol(":");
    code_ptr then_part = parse_suite(context);
    code_ptr else_part = parse_else(context);
    return context.make<IfStatement>(std::move(condition), std::move(then_part),
                                     std::move(else_part));
}

}  // namespace

code_ptr parse_statements(compile_context& context) {
    std::vector<code_ptr> statements;
    while (!context.cursor.at_end())
        statements.push_back(parse_statement(context));
    return statement_list(context, std::move(statements));
}

code_ptr parse_statement(compile_context& context) {
    token_stream& cursor = context.cursor;
    if (cursor.peek_word("if")) {
        cursor.advance();
        return parse_if_rest(context);
    }
    if (cursor.peek_word("for")) {
        const std::int32_t line = cursor.current()->line;
        cursor.advance();
        const std::string name = cursor.expect_word();
        cursor.expect_keyword("in");
        code_ptr sequence = parse_expression(context);
        cursor.expect_symbol(":");
        code_ptr body;
        {
            // Ends with the suite, so the loop's sequence above and whatever follows the loop are
            // outside it.
            const compile_context::loop_guard in_loop(context);
            body = parse_suite(context);
        }
        // Only now: names first met in the sequence or the body get the lower slots.
        const std::int32_t slot = context.find_local(name, true);
        return context.make<ForStatement>(slot, std::move(sequence), std::move(body), line);
    }
    return parse_simple_line(context);
}

code_ptr parse_else(compile_context& context) {
    token_stream& cursor = context.cursor;
    if (cursor.peek_word("else")) {
        cursor.advance();
        cursor.expect_symbol(":");
        return parse_suite(context);
    }
    if (cursor.peek_word("elif")) {
        cursor.advance();
        // Each "elif" is parsed inside the call for the one before it, so a flat chain deepens the
        // recursion: the second "elif" holds two of these guards.
        const compile_context::nesting_guard level(context);
        return parse_if_rest(context);
    }
    return nullptr;
}

code_ptr parse_suite(compile_context& context) {
    token_stream& cursor = context.cursor;
    const compile_context::nesting_guard level(context);
    if (cursor.at_end() || cursor.peek().kind != token_kind::newline)
        return parse_simple_line(context);
    cursor.advance();
    cursor.expect_indent();
    std::vector<code_ptr> statements;
    // The tokenizer closes every INDENT before the end; a stream that does not meets
    // expect_dedent's error.
    while (!cursor.at_end() && cursor.peek().kind != token_kind::dedent)
        statements.push_back(parse_statement(context));
    cursor.expect_dedent();
    return statement_list(context, std::move(statements));
}

code_ptr parse_simple_line(compile_context& context) {
    std::vector<code_ptr> statements;
    statements.push_back(parse_simple_statement(context));
    while (context.cursor.peek_symbol(";")) {
        context.cursor.advance();
        // A statement must follow each ";": one at the end of a line leaves parse_simple_statement
        // to meet the NEWLINE.
        statements.push_back(parse_simple_statement(context));
    }
    context.cursor.expect_newline();
    return statement_list(context, std::move(statements));
}

code_ptr parse_simple_statement(compile_context& context) {
    if (context.cursor.peek_word("return")) {
        context.cursor.advance();
        code_ptr result = parse_expression(context);
        // Its own expression may assign too.
        return context.make<ReturnStatement>(std::move(result), context.assigned_here());
    }
    return parse_expression(context);
}

}  // namespace tarvine::corvel
