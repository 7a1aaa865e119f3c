/*
 * Builds the nodes of a script tree and turns them back into text. The constructors here work out
 * a node's height and whether it may return from its direct children, which carry their own totals
 * already, so no tree is walked again as it grows. That shape goes to the base class before the
 * children are moved into the node. Printing goes the other way: form writes a head word and its
 * parts, put calls print on a child, and the recursion ends at leaves such as literals and self.
 */
#include "game/script/code.hpp"

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <sstream>

#include "game/script/string_object.hpp"

namespace tarvine::corvel {

namespace {

// A node may return where any of its children may: so it holds by how trees are built, not by
// where the compiler places return statements.
void widen(Code::shape& over, const code_ptr& child) {
    // An absent child, such as a missing else branch or rest argument, counts for nothing: a
    // return without an expression keeps height 0.
    if (!child)
        return;
    // The tallest child decides, plus one for the step down to it: children of heights 0 and 2
    // give 3.
    over.height = std::max(over.height, child->height() + 1);
    over.may_return = over.may_return || child->may_return();
}

// Takes pointers because an initializer list of code_ptr would copy each one and touch its
// reference count. The pointers are read before the call returns, so they may point at constructor
// parameters that are moved from afterwards.
Code::shape height_over(std::initializer_list<const code_ptr*> children) {
    Code::shape over;
    for (const code_ptr* child : children)
        widen(over, *child);
    return over;
}

Code::shape height_over(const std::vector<code_ptr>& children) {
    Code::shape over;
    for (const code_ptr& child : children)
        widen(over, child);
    return over;
}

// The rest argument counts as one more child beside the positional ones.
Code::shape height_over(const argument_list& arguments) {
    Code::shape over = height_over(arguments.arguments);
    widen(over, arguments.rest);
    return over;
}

// Adds no level of its own, since both shapes already count the step to their children. A method
// call whose target has height 2 and whose only argument is a leaf joins 3 and 1 into 3.
Code::shape joined(Code::shape a, Code::shape b) {
    return {std::max(a.height, b.height), a.may_return || b.may_return};
}

// A return statement sets the flag itself, whatever its expression holds; widen then carries it up
// to the enclosing statements.
Code::shape returning(Code::shape over) {
    over.may_return = true;
    return over;
}

// The parts of a printed form, each after one space.
void put(std::ostream& out, const code_ptr& child) {
    out << ' ';
    // A null child still prints, as nil, so that the parts after it keep their positions.
    if (child)
        child->print(out);
    else
        out << "nil";
}

void put(std::ostream& out, const std::vector<code_ptr>& children) {
    for (const code_ptr& child : children)
        put(out, child);
}

void put(std::ostream& out, const argument_list& arguments) {
    put(out, arguments.arguments);
    // The star marks the rest argument off from a positional one: built-in 7 called with 1 and the
    // elements of local 0 prints as `(call 7 1 *(local 0))`.
    if (arguments.rest) {
        out << " *";
        arguments.rest->print(out);
    }
}

// The overloads for numbers and std::string have to stand before form: their types bring no lookup
// into this namespace when the template is instantiated, so later declarations would not be found.
void put(std::ostream& out, std::int32_t number) {
    out << ' ' << number;
}
void put(std::ostream& out, const std::string& name) {
    out << ' ' << name;
}
void put(std::ostream& out, const qstring& name) {
    out << ' ' << name.str();
}

// `(head part part...)`
template <typename... Parts>
void form(std::ostream& out, const char* head, const Parts&... parts) {
    // The fold over the comma operator below writes the parts strictly left to right. An empty
    // vector writes nothing, so an empty block prints as `(block)`.
    out << '(' << head;
    (put(out, parts), ...);
    out << ')';
}

const char* operator_name(unary_operator op) {
    if (op == op_not)
        return "not";
    // A word instead of a minus sign keeps negation apart from subtraction, which prints as `-`.
    if (op == op_negate)
        return "neg";
    return "?";
}

const char* operator_name(binary_operator op) {
    struct named {
        binary_operator op;
        const char* name;
    };
    static constexpr named names[] = {
        {op_multiply, "*"},   {op_divide, "/"},      {op_modulo, "%"},         {op_add, "+"},
        {op_subtract, "-"},   {op_less, "<"},        {op_greater, ">"},        {op_equal, "=="},
        {op_not_equal, "!="}, {op_less_equal, "<="}, {op_greater_equal, ">="}, {op_index, "index"},
    };
    // The search goes by the op field, so the order of the rows is free; an operator without a row
    // prints as a question mark.
    for (const named& n : names) {
        if (n.op == op)
            return n.name;
    }
    return "?";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Code& node) {
    node.print(out);
    return out;
}

std::string to_string(const Code& node) {
    std::ostringstream out;
    node.print(out);
    return out.str();
}

void Literal::print(std::ostream& out) const {
    // Integers print bare, strings quoted and escaped, and other objects as their own to_string
    // gives them. The quotes keep the string "1" distinct from the integer 1.
    if (!constant.is_object()) {
        out << constant.integer;
    } else if (const auto* s = dynamic_cast<const string_object*>(constant.object.get())) {
        out << '"';
        // The cast keeps bytes above 127 positive where char is signed: byte 0xE9 is passed as
        // 233, not as -23.
        for (const char c : s->text())
            write_escaped(out, static_cast<unsigned char>(c), '"', true);
        out << '"';
    } else {
        out << constant.to_string();
    }
}

void LocalVariable::print(std::ostream& out) const {
    form(out, "local", slot);
}

void GlobalVariable::print(std::ostream& out) const {
    form(out, "global", name);
}

void SelfNode::print(std::ostream& out) const {
    out << "self";
}

const std::shared_ptr<const SelfNode>& shared_self_node() {
    // Made at the first call, and initialized once even if several threads arrive together.
    // Callers get a reference to the shared pointer and copy it to hold the node.
    static const std::shared_ptr<const SelfNode> node = std::make_shared<const SelfNode>();
    return node;
}

// The base class is initialized before the members, so height_over reads the parameter while it is
// still full. The same order holds in the constructors below that move their children.
ListExpression::ListExpression(std::vector<code_ptr> elements)
    : Code(height_over(elements)), elements(std::move(elements)) {}

void ListExpression::print(std::ostream& out) const {
    form(out, "list", elements);
}

FuncCall::FuncCall(std::int32_t function, argument_list arguments, std::int32_t line)
    : Code(height_over(arguments), line), function(function), arguments(std::move(arguments)) {}

void FuncCall::print(std::ostream& out) const {
    form(out, "call", function, arguments);
}

// The target is a single child and the arguments are a list, so their shapes are taken separately
// and joined. The name is no node and adds no height.
MethodCall::MethodCall(code_ptr target, qstring name, argument_list arguments, std::int32_t line)
    : Code(joined(height_over({&target}), height_over(arguments)), line),
      target(std::move(target)),
      name(std::move(name)),
      arguments(std::move(arguments)) {}

void MethodCall::print(std::ostream& out) const {
    form(out, "method", target, name, arguments);
}

SelfMethodCall::SelfMethodCall(qstring name, argument_list arguments, std::int32_t line)
    : Code(height_over(arguments), line), name(std::move(name)), arguments(std::move(arguments)) {}

void SelfMethodCall::print(std::ostream& out) const {
    form(out, "self-method", name, arguments);
}

UnaryExpression::UnaryExpression(unary_operator op, code_ptr operand, std::int32_t line)
    : Code(height_over({&operand}), line), op(op), operand(std::move(operand)) {}

void UnaryExpression::print(std::ostream& out) const {
    form(out, operator_name(op), operand);
}

BinaryExpression::BinaryExpression(binary_operator op, code_ptr left, code_ptr right,
                                   std::int32_t line)
    : Code(height_over({&left, &right}), line),
      op(op),
      left(std::move(left)),
      right(std::move(right)) {}

void BinaryExpression::print(std::ostream& out) const {
    form(out, operator_name(op), left, right);
}

// The wrapper adds one level above the node it holds, though the printed text does not show it.
// The line is kept in this class's own member and not passed to the base, so source_line() gives 0
// here.
DivisionSite::DivisionSite(code_ptr inner, std::string operation, std::int32_t line)
    : Code(height_over({&inner})),
      inner(std::move(inner)),
      operation(std::move(operation)),
      line(line) {}

void DivisionSite::print(std::ostream& out) const {
    // Dereferenced without a check, so a wrapper must hold a node before it is printed.
    inner->print(out);
}

AndExpression::AndExpression(code_ptr left, code_ptr right)
    : Code(height_over({&left, &right})), left(std::move(left)), right(std::move(right)) {}

void AndExpression::print(std::ostream& out) const {
    form(out, "and", left, right);
}

OrExpression::OrExpression(code_ptr left, code_ptr right)
    : Code(height_over({&left, &right})), left(std::move(left)), right(std::move(right)) {}

void OrExpression::print(std::ostream& out) const {
    form(out, "or", left, right);
}

// A return in either branch, or in the condition, marks the whole statement as one that may
// return.
IfStatement::IfStatement(code_ptr condition, code_ptr then_branch, code_ptr else_branch)
    : Code(height_over({&condition, &then_branch, &else_branch})),
      condition(std::move(condition)),
      then_branch(std::move(then_branch)),
      else_branch(std::move(else_branch)) {}

void IfStatement::print(std::ostream& out) const {
    // Without an else branch the form has two parts and no trailing nil: `(if (local 0) 1)`,
    // against `(if (local 0) 1 2)` with one.
    if (else_branch)
        form(out, "if", condition, then_branch, else_branch);
    else
        form(out, "if", condition, then_branch);
}

ForStatement::ForStatement(std::int32_t slot, code_ptr sequence, code_ptr body, std::int32_t line)
    : Code(height_over({&sequence, &body}), line),
      slot(slot),
      sequence(std::move(sequence)),
      body(std::move(body)) {}

void ForStatement::print(std::ostream& out) const {
    form(out, "for", slot, sequence, body);
}

// The expression may be null: widen skips it, and the statement prints as `(return nil)`.
ReturnStatement::ReturnStatement(code_ptr expression, std::size_t assigned_end)
    : Code(returning(height_over({&expression}))),
      expression(std::move(expression)),
      assigned_end(assigned_end) {}

void ReturnStatement::print(std::ostream& out) const {
    form(out, "return", expression);
}

// One statement that may return is enough to mark the block; an empty block has height 0 and
// cannot return.
MultiStatement::MultiStatement(std::vector<code_ptr> statements)
    : Code(height_over(statements)), statements(std::move(statements)) {}

void MultiStatement::print(std::ostream& out) const {
    form(out, "block", statements);
}

Assignment::Assignment(std::int32_t variable, code_ptr expression)
    : Code(height_over({&expression})), variable(variable), expression(std::move(expression)) {}

// The three variable assignments print under different heads because a number alone would be
// ambiguous: `(set-var 2 1)` assigns a built-in variable, `(set-local 2 1)` a local slot, and
// set-global takes a name.
void Assignment::print(std::ostream& out) const {
    form(out, "set-var", variable, expression);
}

GlobalAssignment::GlobalAssignment(std::string name, code_ptr expression)
    : Code(height_over({&expression})), name(std::move(name)), expression(std::move(expression)) {}

void GlobalAssignment::print(std::ostream& out) const {
    form(out, "set-global", name, expression);
}

LocalAssignment::LocalAssignment(std::int32_t slot, code_ptr expression)
    : Code(height_over({&expression})), slot(slot), expression(std::move(expression)) {}

void LocalAssignment::print(std::ostream& out) const {
    form(out, "set-local", slot, expression);
}

// Target and expression are both children, so the taller of them sets the height.
AttributeAssignment::AttributeAssignment(code_ptr target, qstring name, code_ptr expression)
    : Code(height_over({&target, &expression})),
      target(std::move(target)),
      name(std::move(name)),
      expression(std::move(expression)) {}

void AttributeAssignment::print(std::ostream& out) const {
    form(out, "set-attr", target, name, expression);
}

// The self object is implied and is no child: assigning a literal gives height 1.
SelfAttributeAssignment::SelfAttributeAssignment(qstring name, code_ptr expression)
    : Code(height_over({&expression})), name(std::move(name)), expression(std::move(expression)) {}

void SelfAttributeAssignment::print(std::ostream& out) const {
    form(out, "set-self-attr", name, expression);
}

}  // namespace tarvine::corvel
