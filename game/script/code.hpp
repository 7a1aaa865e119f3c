#pragma once

// The nodes of a compiled script: an immutable tree, shared by pointer, built once by the
// compiler and run by walking it, each node evaluating its children in an execution context.
// Nodes hold no evaluation state, so a tree may run again while an earlier run of it is still
// under way. Every node prints as one line in a prefix form, `(+ (local 0) 1)`, which tests and
// diagnostics compare as text; the form is stable.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/script/execution_context.hpp"
#include "game/script/global_place.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/value.hpp"
#include "game/script/value_stack.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

class Code {
public:
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    virtual ~Code() = default;

    virtual void print(std::ostream& out) const = 0;
    // A new value, which the caller owns. Statements are nodes too; a return statement leaves
    // its value as the context's return signal, and the statements above it stop at once.
    virtual value evaluate(ExecutionContext& context) const = 0;
    // Whether the value is true: conditions ask this, and comparisons answer without making a
    // value.
    virtual bool test(ExecutionContext& context) const;
    // Evaluates for the effects alone, where the value would be dropped: the statements of
    // blocks, the bodies of loops and of functions.
    virtual void execute(ExecutionContext& context) const;
    // The node whose execute does what this one's does: this, or for a form that only passes
    // its execute on to another node, that node. What runs a statement takes it once, so that
    // each run skips the pass.
    virtual const Code& executed() const { return *this; }

    // Nodes on the longest path down to a leaf, this one excluded: 0 for a node without
    // children. The compiler bounds it, since evaluating, printing and freeing recurse per level.
    std::uint32_t height() const noexcept { return height_; }
    // The script's line of the node's operation, where the compiler gives one: nodes whose
    // operation fails on a value of the wrong kind (a method called on an integer, a list in a
    // sum) name it in the error's cause. 0 where unknown.
    std::int32_t source_line() const noexcept { return line_; }
    // Whether evaluating the node can leave the return signal: a return statement, or a statement
    // that holds one. Blocks and loops look for the signal only after such a node.
    bool may_return() const noexcept { return may_return_; }

    // What a node takes from its children: its height, and whether it may return.
    struct shape {
        std::uint32_t height = 0;
        bool may_return = false;
    };

protected:
    // A leaf.
    explicit Code(std::uint32_t height, std::int32_t line = 0) noexcept
        : height_(height), line_(line), may_return_(false) {}
    explicit Code(shape over_children, std::int32_t line = 0) noexcept
        : height_(over_children.height), line_(line), may_return_(over_children.may_return) {}

private:
    std::uint32_t height_;
    std::int32_t line_;
    bool may_return_;
};

using code_ptr = std::shared_ptr<const Code>;

std::ostream& operator<<(std::ostream& out, const Code& node);
std::string to_string(const Code& node);

// The arguments of a call: positional ones in order, then an optional `rest` whose elements
// become further arguments.
struct argument_list {
    bool empty() const noexcept { return arguments.empty() && !rest; }

    std::vector<code_ptr> arguments;
    code_ptr rest;
};

// The argument values of one call, pushed onto the thread's value stack first to last: a
// function that the call runs takes them where they stand as its first locals
// (script_function::run_taking). Everything above where they start goes when the call ends: the
// values, and the frame of a run that took them.
class call_values {
public:
    call_values() : start_(value_stack::room_for(0)) {}
    [[gnu::always_inline]] ~call_values() { value_stack::pop_to(start_); }
    call_values(const call_values&) = delete;
    call_values& operator=(const call_values&) = delete;

    [[gnu::always_inline]] void push(value v) { value_stack::push(std::move(v)); }
    std::span<value> values() const noexcept { return {start_, value_stack::top()}; }

private:
    value* start_;
};

// Pushes the values of the positional arguments, first to last, then the elements of the rest
// argument's value: as many as its "length" method gives, each through its indexing. `line` is
// the call's, for the error of a rest argument that is an integer.
void evaluate_arguments(const argument_list& arguments, ExecutionContext& context,
                        call_values& values, std::int32_t line);

// The operator function applied to the operands; a string that "+" makes is charged to the
// script budget by its size.
value apply_binary(binary_operator op, const value& left, const value& right);

// As apply_binary, where an operand of the wrong kind raises the error's cause on `line`. Inline,
// so that the handler joins the landing pads that the caller has for its values already, and the
// common call stays a plain one.
[[gnu::always_inline]] inline value apply_binary_at(binary_operator op, const value& left,
                                                    const value& right, std::int32_t line) {
    try {
        return apply_binary(op, left, right);
    } catch (scripting_error& error) {
        error.place(line);
        throw;
    }
}

// The receiver's method called with the values; a plain list's "length" and "append" are done
// in place. `line` is the call's, for the error of a call on an integer.
value call_method_of(const value& receiver, const qstring& name, std::span<const value> values,
                     std::int32_t line);

// Integer or string literal; a string literal's object is made once, at compilation.
class Literal : public Code {
public:
    explicit Literal(value constant) : Code(0), constant(std::move(constant)) {}
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const value constant;
};

class LocalVariable : public Code {
public:
    explicit LocalVariable(std::int32_t slot) noexcept : Code(0), slot(slot) {}
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const std::int32_t slot;
};

// A global game variable, `$name`; the name is held without the dollar sign.
class GlobalVariable : public Code {
public:
    explicit GlobalVariable(std::string name) : Code(0), name(std::move(name)) {}
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const std::string name;

private:
    // Where the context found the variable last; no part of what the node means.
    mutable global_place place_;
};

// "self". Stateless: the compiler shares one among all scripts (shared_self_node).
class SelfNode : public Code {
public:
    SelfNode() noexcept : Code(0) {}
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
};

const std::shared_ptr<const SelfNode>& shared_self_node();

class ListExpression : public Code {
public:
    explicit ListExpression(std::vector<code_ptr> elements);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const std::vector<code_ptr> elements;
};

// Calls or reads the built-in function or variable numbered `function`.
class FuncCall : public Code {
public:
    FuncCall(std::int32_t function, argument_list arguments, std::int32_t line = 0);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const std::int32_t function;
    const argument_list arguments;
};

class MethodCall : public Code {
public:
    MethodCall(code_ptr target, qstring name, argument_list arguments, std::int32_t line = 0);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const code_ptr target;
    const qstring name;
    const argument_list arguments;
};

// `@name`, a member name, `self.name`: an attribute or method of the self object.
class SelfMethodCall : public Code {
public:
    SelfMethodCall(qstring name, argument_list arguments, std::int32_t line = 0);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const qstring name;
    const argument_list arguments;
};

class UnaryExpression : public Code {
public:
    UnaryExpression(unary_operator op, code_ptr operand, std::int32_t line = 0);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    bool test(ExecutionContext& context) const override;

    const unary_operator op;
    const code_ptr operand;
};

// Arithmetic, comparison and indexing.
class BinaryExpression : public Code {
public:
    BinaryExpression(binary_operator op, code_ptr left, code_ptr right, std::int32_t line = 0);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const binary_operator op;
    const code_ptr left;
    const code_ptr right;
};

// A division or remainder whose divisor may be 0, or a call of "div_round": a division by zero
// inside it is raised again naming the operation and the line, which the node alone cannot
// tell. Prints as the node it holds.
class DivisionSite : public Code {
public:
    DivisionSite(code_ptr inner, std::string operation, std::int32_t line);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    bool test(ExecutionContext& context) const override;
    void execute(ExecutionContext& context) const override;

    // The error raised again naming the operation and the line.
    [[noreturn]] void place(const division_by_zero& error) const;

    const code_ptr inner;
    const std::string operation;
    const std::int32_t line;
};

class AndExpression : public Code {
public:
    AndExpression(code_ptr left, code_ptr right);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    bool test(ExecutionContext& context) const override;

    const code_ptr left;
    const code_ptr right;
};

class OrExpression : public Code {
public:
    OrExpression(code_ptr left, code_ptr right);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    bool test(ExecutionContext& context) const override;

    const code_ptr left;
    const code_ptr right;
};

// "if" with its "elif" and "else" parts, and the conditional expression `a ? b : c`.
class IfStatement : public Code {
public:
    IfStatement(code_ptr condition, code_ptr then_branch, code_ptr else_branch);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    void execute(ExecutionContext& context) const override;

    const code_ptr condition;
    const code_ptr then_branch;
    const code_ptr else_branch;  // may be empty
};

class ForStatement : public Code {
public:
    ForStatement(std::int32_t slot, code_ptr sequence, code_ptr body, std::int32_t line = 0);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    void execute(ExecutionContext& context) const override;

    const std::int32_t slot;
    const code_ptr sequence;
    const code_ptr body;

protected:
    // The loop over the sequence's value, `run_body(context)` running the body at each pass
    // (for_loop.hpp): the faster forms run it in place, where InPlace also takes the passes into
    // the caller's run.
    template <bool InPlace, typename RunBody>
    void loop(ExecutionContext& context, const RunBody& run_body) const;

private:
    // The passes of a loop over a value that is no plain list, by its "length" method: raises
    // for an integer.
    std::int32_t passes(const value& sequence_value) const;
};

class ReturnStatement : public Code {
public:
    // Every local of the function, whatever their count.
    static constexpr std::size_t every_local = std::numeric_limits<std::size_t>::max();

    // `assigned_end`: one past the last local its function may have assigned when it runs, the
    // parameters counted in, below which its run frees the locals as it ends; every one, unless
    // the compiler knows better.
    explicit ReturnStatement(code_ptr expression, std::size_t assigned_end = every_local);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    void execute(ExecutionContext& context) const override;

    const code_ptr expression;
    const std::size_t assigned_end;

protected:
    // Ends the running function with the value: every form of the statement returns so.
    [[gnu::always_inline]] void signal(ExecutionContext& context, value v) const {
        context.signal_return(std::move(v), *this);
    }
};

class MultiStatement : public Code {
public:
    explicit MultiStatement(std::vector<code_ptr> statements);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    void execute(ExecutionContext& context) const override;

    const std::vector<code_ptr> statements;
};

// Assigns the built-in variable numbered `variable`.
class Assignment : public Code {
public:
    Assignment(std::int32_t variable, code_ptr expression);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const std::int32_t variable;
    const code_ptr expression;
};

class GlobalAssignment : public Code {
public:
    GlobalAssignment(std::string name, code_ptr expression);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    void execute(ExecutionContext& context) const override;

    const std::string name;  // without the dollar sign
    const code_ptr expression;

private:
    mutable global_place place_;  // as GlobalVariable's
};

class LocalAssignment : public Code {
public:
    LocalAssignment(std::int32_t slot, code_ptr expression);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;
    void execute(ExecutionContext& context) const override;

    const std::int32_t slot;
    const code_ptr expression;
};

class AttributeAssignment : public Code {
public:
    AttributeAssignment(code_ptr target, qstring name, code_ptr expression);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const code_ptr target;
    const qstring name;
    const code_ptr expression;
};

class SelfAttributeAssignment : public Code {
public:
    SelfAttributeAssignment(qstring name, code_ptr expression);
    void print(std::ostream& out) const override;
    value evaluate(ExecutionContext& context) const override;

    const qstring name;
    const code_ptr expression;
};

}  // namespace tarvine::corvel
