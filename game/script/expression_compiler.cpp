/*
 * Turns the tokens at the context's cursor into expression nodes in one pass, without
 * backtracking: a function looks at the next token, takes what belongs to its level and leaves the
 * rest to its caller. Control falls from parse_expression through the binary levels, parse_unary
 * and parse_postfix to parse_primary, which climbs back to the top for what stands in brackets or
 * after "=". A bare word ends in compile_name or compile_assignment, which pick the node by what
 * the name resolves to. The calls share the context, its cursor and its local slots, so the order
 * in which parts are parsed matters.
 */
#include "game/script/expression_compiler.hpp"

#include "game/script/parse_error.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {

namespace {

using guard = compile_context::nesting_guard;

// Pairs an operator's spelling with the function that carries it out. No table may hold a null
// `op`: take_operator returns null to say that nothing matched.
struct operator_token {
    const char* text;
    binary_operator op;
};

// One table is one precedence level, its operators binding equally: `a < b == c` is `(a < b) ==
// c`.
constexpr operator_token comparison_operators[] = {
    {"<", op_less},       {">", op_greater},     {"==", op_equal},
    {"!=", op_not_equal}, {"<=", op_less_equal}, {">=", op_greater_equal},
};
constexpr operator_token sum_operators[] = {{"+", op_add}, {"-", op_subtract}};
// Kept apart from the sums not only for precedence: parse_product, which reads this table, groups
// the other way.
constexpr operator_token product_operators[] = {
    {"*", op_multiply}, {"/", op_divide}, {"%", op_modulo}};

// Whether the node is an integer literal other than 0: a divisor that can never be 0.
bool literal_is_not_zero(const Code& node) {
    const auto* literal = dynamic_cast<const Literal*>(&node);
    // A string literal is a Literal too, so the object is ruled out before the integer is given
    // any meaning.
    return literal && !literal->constant.object && literal->constant.integer != 0;
}

// The operator at the cursor, moved over; nullptr when none of `operators` is there.
template <std::size_t N>
binary_operator take_operator(compile_context& context, const operator_token (&operators)[N]) {
    // The cursor moves only on a match, so a caller that gets nullptr finds its token still there.
    for (const operator_token& o : operators) {
        if (context.cursor.peek_symbol(o.text)) {
            context.cursor.advance();
            return o.op;
        }
    }
    return nullptr;
}

// A left-grouping level: operand { operator operand }.
template <std::size_t N>
code_ptr parse_left_chain(compile_context& context, code_ptr (*operand)(compile_context&),
                          const operator_token (&operators)[N]) {
    // Grouping left comes from the loop: the node made so far becomes the left operand of the
    // next. `10 - 4 - 3` is `(10 - 4) - 3`, 3, and `2 == 2 == 2` compares 1 with 2. As the chain
    // grows by looping, not by recursion, it takes no nesting guard.
    code_ptr left = operand(context);
    for (;;) {
        // Held before take_operator moves on, so that the node carries the operator's line and not
        // that of its right operand. It is read only once an operator has matched.
        const token* sign = context.cursor.current();
        const binary_operator op = take_operator(context, operators);
        if (!op)
            return left;
        code_ptr right = operand(context);
        left = context.make<BinaryExpression>(op, std::move(left), std::move(right), sign->line);
    }
}

// "or" and "and": operand { word operand }, grouping left.
template <typename Node>
code_ptr parse_word_chain(compile_context& context, const char* word,
                          code_ptr (*operand)(compile_context&)) {
    // As parse_left_chain, but the node's type stands for the operator, and no line is handed to
    // it.
    code_ptr left = operand(context);
    while (context.cursor.peek_word(word)) {
        context.cursor.advance();
        code_ptr right = operand(context);
        left = context.make<Node>(std::move(left), std::move(right));
    }
    return left;
}

}  // namespace

// The else part is a full expression again, so conditionals chain to the right: `a ? b : c ? d :
// e` is `a ? b : (c ? d : e)`. An expression without "?" returns before the guard and takes no
// level here.
code_ptr parse_expression(compile_context& context) {
    code_ptr condition = parse_or(context);
    if (!context.cursor.peek_symbol("?"))
        return condition;
    context.cursor.advance();
    const guard level(context);
    code_ptr then_part = parse_expression(context);
    context.cursor.expect_symbol(":");
    code_ptr else_part = parse_expression(context);
    return context.make<IfStatement>(std::move(condition), std::move(then_part),
                                     std::move(else_part));
}

code_ptr parse_or(compile_context& context) {
    return parse_word_chain<OrExpression>(context, "or", parse_and);
}

code_ptr parse_and(compile_context& context) {
    return parse_word_chain<AndExpression>(context, "and", parse_comparison);
}

code_ptr parse_comparison(compile_context& context) {
    return parse_left_chain(context, parse_sum, comparison_operators);
}

code_ptr parse_sum(compile_context& context) {
    return parse_left_chain(context, parse_product, sum_operators);
}

// Recursion on the right operand makes the grouping: `12 / 6 / 2` is `12 / (6 / 2)`, which is 4,
// where grouping left would give 1. A long product therefore nests as deep as it has operators,
// and each takes a guard.
code_ptr parse_product(compile_context& context) {
    code_ptr left = parse_unary(context);
    const token* sign = context.cursor.current();
    const binary_operator op = take_operator(context, product_operators);
    if (!op)
        return left;
    const guard level(context);
    code_ptr right = parse_product(context);
    const bool divides = op == op_divide || op == op_modulo;
    // Asked before `right` is moved into the product, after which it is empty. The divisor is the
    // whole rest of the product: in `a / 2 * b` it is `2 * b`, no literal, so that division gets a
    // site although a 2 follows the sign.
    const bool by_nonzero_literal = divides && literal_is_not_zero(*right);
    code_ptr product =
        context.make<BinaryExpression>(op, std::move(left), std::move(right), sign->line);
    if (!divides || by_nonzero_literal)
        return product;
    // A division whose divisor may turn out to be 0 is wrapped with its sign and line; a
    // multiplication or a division by a literal such as 2 goes bare.
    return context.make<DivisionSite>(std::move(product), op == op_divide ? "/" : "%", sign->line);
}

// Both prefixes bind tighter than any binary operator and looser than "." and "[": `-a.b` negates
// `a.b`, while `not a == b` is `(not a) == b`. They may be repeated, as in `not not a`.
code_ptr parse_unary(compile_context& context) {
    unary_operator op = nullptr;
    if (context.cursor.peek_word("not"))
        op = op_not;
    else if (context.cursor.peek_symbol("-"))
        op = op_negate;
    else
        return parse_postfix(context);
    // Taken before the cursor moves past the prefix, since the operand may stand on a later line.
    const std::int32_t line = context.cursor.current()->line;
    context.cursor.advance();
    const guard level(context);
    code_ptr operand = parse_unary(context);
    return context.make<UnaryExpression>(op, std::move(operand), line);
}

// Each turn wraps the node so far in one more link, so `a.b[1].c` is built from the left. An
// attribute read and a call without arguments give the same node: `a.b` is `a.b()`.
code_ptr parse_postfix(compile_context& context) {
    code_ptr current = parse_primary(context);
    for (;;) {
        // The line of the "." or "[" about to be read. At the end of the tokens there is none to
        // ask, and the 0 goes unused, as no link follows.
        const std::int32_t line = context.cursor.at_end() ? 0 : context.cursor.current()->line;
        if (context.cursor.peek_symbol(".")) {
            context.cursor.advance();
            qstring name(context.cursor.expect_word());
            // An assignment ends the chain, its value taking all that follows. In `a.b.c = 1` only
            // the last name is assigned; `a.b` has already become the object. The object's names
            // are thus resolved before the value's, unlike in an assignment to a plain name.
            if (context.cursor.peek_symbol("=")) {
                context.cursor.advance();
                const guard level(context);
                code_ptr value = parse_expression(context);
                return make_attribute_assignment(context, std::move(current), std::move(name),
                                                 std::move(value));
            }
            argument_list arguments = parse_arguments(context);
            // Only the link directly on self takes the short form: in `self.a.b`, `a` is a call on
            // self and `b` an ordinary call on its result.
            if (dynamic_cast<const SelfNode*>(current.get()))
                current = context.make<SelfMethodCall>(std::move(name), std::move(arguments), line);
            else
                current = context.make<MethodCall>(std::move(current), std::move(name),
                                                   std::move(arguments), line);
        } else if (context.cursor.peek_symbol("[")) {
            context.cursor.advance();
            const guard level(context);
            code_ptr index = parse_expression(context);
            context.cursor.expect_symbol("]");
            current = context.make<BinaryExpression>(op_index, std::move(current), std::move(index),
                                                     line);
        } else {
            return current;
        }
    }
}

// Tells the forms apart by their first token; a word is tried as a number first, then as the
// target of an assignment, then as a name. Since an assignment is read at this tightest level with
// a full expression as its value, `1 + x = 2 + 3` is `1 + (x = (2 + 3))`, 6.
code_ptr parse_primary(compile_context& context) {
    token_stream& cursor = context.cursor;
    if (!cursor.at_end() && cursor.peek().kind == token_kind::string) {
        // Adjacent strings are one literal; its object is made here, once.
        std::string text;
        while (!cursor.at_end() && cursor.peek().kind == token_kind::string)
            text += cursor.expect_string();
        return context.make<Literal>(value(string_object::make(text)));
    }
    if (cursor.peek_symbol("(")) {
        cursor.advance();
        const guard level(context);
        code_ptr inner = parse_expression(context);
        cursor.expect_symbol(")");
        return inner;
    }
    if (cursor.peek_symbol("[")) {
        cursor.advance();
        const guard level(context);
        std::vector<code_ptr> elements;
        // The test at the top admits both `[]` and a comma before the bracket, `[1, 2,]`. Either
        // way out leaves the cursor on "]", which is passed once after the loop.
        while (!cursor.peek_symbol("]")) {
            elements.push_back(parse_expression(context));
            if (cursor.peek_symbol("]"))
                break;
            cursor.expect_symbol(",");
        }
        cursor.advance();
        return context.make<ListExpression>(std::move(elements));
    }
    // The word's own token: an error about it names its line, not the next token's.
    const token* at = cursor.current();
    const std::string word = cursor.expect_word();
    // Numbers are settled before "=" is looked for, so a literal is never taken for an
    // assignment's target.
    if (const auto number = decimal_literal(word))
        return context.make<Literal>(value(*number));
    // Digits alone are a number, never a name: one too large to hold would otherwise read as a
    // variable that nobody set, silently 0.
    if (word.find_first_not_of("0123456789") == std::string::npos)
        throw parse_error(*at, "Integer literal out of range");
    if (is_hex_literal(word)) {
        const auto number = hex_literal(word);
        if (!number)
            throw parse_error(*at, "Illegal hex literal");
        return context.make<Literal>(value(*number));
    }
    if (cursor.peek_symbol("=")) {
        cursor.advance();
        const guard level(context);
        // The value first: its names get their slots before the target's.
        code_ptr assigned = parse_expression(context);
        return compile_assignment(context, word, std::move(assigned));
    }
    argument_list arguments = parse_arguments(context);
    return compile_name(context, word, std::move(arguments), at->line);
}

// `f` and `f()` both give an empty list, so what follows cannot tell them apart. One guard covers
// the whole list, however many arguments it has.
argument_list parse_arguments(compile_context& context) {
    token_stream& cursor = context.cursor;
    argument_list result;
    if (!cursor.peek_symbol("("))
        return result;
    cursor.advance();
    const guard level(context);
    for (;;) {
        // Reached with ")" for `f()` and after a trailing comma, `f(1,)`.
        if (cursor.peek_symbol(")")) {
            cursor.advance();
            return result;
        }
        // A starred expression supplies the rest of the arguments and must be the last: `f(1,
        // *xs)` parses, `f(*xs, 1)` fails at the comma.
        if (cursor.peek_symbol("*")) {
            cursor.advance();
            result.rest = parse_expression(context);
            cursor.expect_symbol(")");
            return result;
        }
        result.arguments.push_back(parse_expression(context));
        if (cursor.peek_symbol(")")) {
            cursor.advance();
            return result;
        }
        cursor.expect_symbol(",");
    }
}

// The order of the tests is the order of precedence among names: a member hides a built-in of the
// same name, and a built-in hides a local. compile_assignment must keep the same order, or a
// script would write one variable and read another.
code_ptr compile_name(compile_context& context, const std::string& name, argument_list arguments,
                      std::int32_t line) {
    if (name == "self") {
        if (!arguments.empty())
            raise_parse_error(context.cursor, "'self' cannot be called with argumenmts.");
        if (!context.object_context)
            raise_parse_error(context.cursor, "'self' can only be accessed in object context.");
        return shared_self_node();
    }
    // The sign only marks the kind and is cut off: `$gold` is the global `gold`.
    if (name.starts_with('$')) {
        if (!arguments.empty())
            raise_parse_error(context.cursor,
                              "Global variable '" + name + "' cannot be called with arguments.");
        return context.make<GlobalVariable>(name.substr(1));
    }
    if (name.starts_with('@')) {
        if (!context.object_context)
            raise_parse_error(context.cursor,
                              "Instance attributes can only be accessed in object context.");
        return context.make<SelfMethodCall>(qstring(name.substr(1)), std::move(arguments), line);
    }
    qstring interned(name);
    if (context.symbols.is_member(interned))
        return context.make<SelfMethodCall>(std::move(interned), std::move(arguments), line);
    // With a starred argument the number is known only when the script runs, so -1 goes to the
    // lookup in place of a count.
    const auto count = arguments.rest ? -1 : static_cast<std::int32_t>(arguments.arguments.size());
    const std::int32_t builtin = context.symbols.lookup(name, false, count, true);
    // `div_round` divides like "/", so it gets a site under the same rule: `div_round(n, 2)` goes
    // bare, while `div_round(n, d)`, `div_round(n, 0)` and `div_round(*xs)` are wrapped. The
    // arguments are examined here before they are moved into the call.
    if (builtin >= 0 && name == "div_round" &&
        !(arguments.arguments.size() == 2 && !arguments.rest &&
          literal_is_not_zero(*arguments.arguments[1])))
        return context.make<DivisionSite>(
            context.make<FuncCall>(builtin, std::move(arguments), line), name, line);
    // 0 is a valid index; only a negative one means that no built-in matched.
    if (builtin >= 0)
        return context.make<FuncCall>(builtin, std::move(arguments), line);
    if (!arguments.empty())
        raise_parse_error(context.cursor,
                          "Local variable '" + name + "' cannot be called with arguments.");
    return context.make<LocalVariable>(context.find_local(name, false));
}

// The value is compiled by the time its target is judged, so an error inside the value is reported
// before one about the name.
code_ptr compile_assignment(compile_context& context, const std::string& name, code_ptr value) {
    if (name == "self")
        raise_parse_error(context.cursor, "'self' cannot be the target of an assignment.");
    if (name.starts_with('$'))
        return context.make<GlobalAssignment>(name.substr(1), std::move(value));
    if (name.starts_with('@')) {
        if (!context.object_context)
            raise_parse_error(context.cursor,
                              "Instance attributes can only be accessed in object context.");
        return context.make<SelfAttributeAssignment>(qstring(name.substr(1)), std::move(value));
    }
    qstring interned(name);
    if (context.symbols.is_member(interned))
        return context.make<SelfAttributeAssignment>(std::move(interned), std::move(value));
    // The true here, false in compile_name, asks for a built-in to be assigned; no arguments are
    // involved, hence the count of 0.
    const std::int32_t builtin = context.symbols.lookup(name, true, 0, true);
    if (builtin >= 0)
        return context.make<Assignment>(builtin, std::move(value));
    return context.make<LocalAssignment>(context.find_local(name, true), std::move(value));
}

// `self.x = 1` becomes the same node as `@x = 1`. No test for object context is needed here,
// because compile_name has already refused `self` without one.
code_ptr make_attribute_assignment(compile_context& context, code_ptr object, qstring name,
                                   code_ptr value) {
    if (dynamic_cast<const SelfNode*>(object.get()))
        return context.make<SelfAttributeAssignment>(std::move(name), std::move(value));
    return context.make<AttributeAssignment>(std::move(object), std::move(name), std::move(value));
}

}  // namespace tarvine::corvel
