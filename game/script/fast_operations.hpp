#pragma once

// What the faster forms of nodes (fast_nodes.hpp) share across their kinds: the operators on two
// integers, operands and list elements read in place, the integer operations that nodes above ask
// for their integer, the forms of assignments, "if" and "return" that take such an operation's
// integer, and the lookup of a form by its operator or count.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "game/script/code.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/integer_ops.hpp"
#include "game/script/list_object.hpp"
#include "game/script/scripting_error.hpp"

namespace tarvine::corvel::fast_forms {

// Where an operand comes from: any node, a local read in place, an integer literal, an integer
// literal of 2 or more that divides by its reciprocal, an integer operation (below) asked for
// its integer, or a literal that holds an object (a string), read where it stands.
enum class operand { node, local, constant, divisor, operation, literal };

// Whether the operand gives an integer without making a value (an integer operation's operand).
constexpr bool gives_integer(operand kind) {
    return kind != operand::node && kind != operand::literal;
}

// An integer worked out without making a value, or word that the node's value is none.
struct integer_result {
    std::int32_t integer;
    bool known;
};

// A binary operation whose operands are locals, integer literals and such operations again:
// reading them changes nothing and nothing changes them meanwhile, so a node above may ask for
// the integer first and, when there is none, evaluate the node as usual, and that does what one
// evaluation does. The integer comes back in registers, not through a value in memory: loops
// that carry a local through a chain of these, `s = (s + j) % k`, wait on no memory between
// the operations.
class integer_operation : public BinaryExpression {
public:
    using BinaryExpression::BinaryExpression;
    // The value, when it is an integer, with the errors the evaluation raises on integers; else
    // unknown, and nothing happened.
    virtual integer_result integer(ExecutionContext& context) const = 0;
    // `name = this`, which asks this operation for its integer by its own class: each kind of
    // operation is called from an assignment of its own, not all through one virtual call.
    virtual code_ptr assigned(const LocalAssignment& node) const = 0;
    // `if this:`, likewise.
    virtual code_ptr tested(const IfStatement& node) const = 0;
    // `return this`, likewise.
    virtual code_ptr returned(const ReturnStatement& node) const = 0;
    // This operation inside the site that names its division by zero, as an operation itself.
    virtual code_ptr placed(std::shared_ptr<const DivisionSite> site) const = 0;
};

// Stores the value in the local, found only now: the value's evaluation may have run another
// function in this context and so moved the locals. An integer over an integer is stored as
// such, without a value's assignment.
[[gnu::always_inline]] inline void store_local(ExecutionContext& context, std::size_t slot,
                                               value&& v) {
    value& target = context.locals[slot];
    if (!v.object && !target.object) [[likely]]
        target.integer = v.integer;
    else
        target = std::move(v);
}

// A node whose faster form makes the form of `name = this` too, which evaluates it in place
// instead of through a call of its node: scripts keep what calls give in locals at every turn,
// and add to a local what calls and elements give (`s = s + f(x)`).
class assignable_node {
public:
    virtual code_ptr assigned(const LocalAssignment& node) const = 0;

protected:
    ~assignable_node() = default;
};

// `name = this` for a node of the final class Node: the node evaluated in place, its value
// stored as an integer over an integer, or as a value, without the call of the node.
template <typename Node>
class assign_evaluated final : public LocalAssignment {
public:
    assign_evaluated(const LocalAssignment& node, const Node& evaluated)
        : LocalAssignment(node.slot, node.expression),
          slot_(static_cast<std::size_t>(slot)),
          evaluated_(evaluated) {}

    value evaluate(ExecutionContext& context) const override {
        execute(context);
        return context.locals[slot_];
    }

    [[gnu::flatten]] void execute(ExecutionContext& context) const override {
        store_local(context, slot_, evaluated_.Node::evaluate(context));
    }

private:
    std::size_t slot_;
    const Node& evaluated_;  // the expression, owned by the node
};

// A faster form of the final class Derived whose assignment to a local evaluates it in place.
template <typename Derived>
class assigned_in_place : public assignable_node {
public:
    code_ptr assigned(const LocalAssignment& node) const final {
        return std::make_shared<const assign_evaluated<Derived>>(
            node, static_cast<const Derived&>(*this));
    }

protected:
    ~assigned_in_place() = default;
};

template <typename Operation>
class site_operation;

template <typename Operation>
class if_operation;

// What the forms that take an operation's integer (below) hold to read it: the operation's
// operands themselves, copied where the operation can give them (the form then reads them in its
// own memory, as the node would, without a load of the node first), else the operation.
template <typename Operation>
using reading_of = decltype(std::declval<const Operation&>().reading());

// `return a * b` and any other integer operation: the integer is returned, or the operation's
// value when there is none.
template <typename Operation>
class return_operation final : public ReturnStatement {
public:
    return_operation(const ReturnStatement& node, const Operation& operation)
        : ReturnStatement(node.expression, node.assigned_end), operation_(operation.reading()) {}

    void execute(ExecutionContext& context) const override {
        // The class is final: a direct call.
        const integer_result r = operation_.integer(context);
        if (r.known) [[likely]]
            signal(context, value(r.integer));
        else
            return_value_of(context);
    }

private:
    // Out of line, as the other slow paths below: the common run then needs no frame.
    [[gnu::noinline]] void return_value_of(ExecutionContext& context) const {
        signal(context, expression->evaluate(context));
    }

    const reading_of<Operation> operation_;  // the expression's
};

// `name = (name + j) % k` and any other integer operation: the integer is stored, or the
// operation's value when there is none.
template <typename Operation>
class assign_operation final : public LocalAssignment {
public:
    assign_operation(const LocalAssignment& node, const Operation& operation)
        : LocalAssignment(node.slot, node.expression),
          slot_(static_cast<std::size_t>(slot)),
          operation_(operation.reading()) {}

    value evaluate(ExecutionContext& context) const override {
        execute(context);
        return context.locals[slot_];
    }

    void execute(ExecutionContext& context) const override {
        // The class is final: a direct call.
        const integer_result r = operation_.integer(context);
        if (!r.known) [[unlikely]]
            return assign_value_of(context);
        value& target = context.locals[slot_];
        if (target.object) [[unlikely]]
            return assign_over_object(target, r.integer);
        target.integer = r.integer;
    }

private:
    // Out of line, so that the common run, an integer over an integer, keeps nothing across a
    // call and needs no frame of its own: `n = n + 1` in 18 instructions, where it took 26.
    [[gnu::noinline]] void assign_value_of(ExecutionContext& context) const {
        value v = expression->evaluate(context);
        context.locals[slot_] = std::move(v);
    }
    [[gnu::noinline]] static void assign_over_object(value& target, std::int32_t integer) {
        target = value(integer);
    }

    std::size_t slot_;
    const reading_of<Operation> operation_;  // the expression's
};

// An integer operation of the final class Derived.
template <typename Derived>
class integer_operation_of : public integer_operation {
public:
    using integer_operation::integer_operation;
    code_ptr assigned(const LocalAssignment& node) const final {
        return form<assign_operation>(node);
    }
    code_ptr tested(const IfStatement& node) const final { return form<if_operation>(node); }
    code_ptr returned(const ReturnStatement& node) const final {
        return form<return_operation>(node);
    }
    code_ptr placed(std::shared_ptr<const DivisionSite> site) const final {
        // Sites hold divisions and remainders only (not a site's own form), each in one site: no
        // other operation is made a site's form.
        if constexpr (!requires { requires Derived::divides; })
            return site;
        else
            return form<site_operation>(std::move(site));
    }

private:
    template <template <typename> class Form, typename Node>
    code_ptr form(Node&& node) const {
        return std::make_shared<const Form<Derived>>(std::forward<Node>(node),
                                                     static_cast<const Derived&>(*this));
    }
};

// A division or remainder by a divisor that may be 0, inside its site: the operation done as
// its own faster form does it, a division by zero raised again as the site raises it. Prints as
// the site does, as the operation.
template <typename Operation>
class site_operation final : public integer_operation_of<site_operation<Operation>> {
public:
    site_operation(std::shared_ptr<const DivisionSite> site, const Operation& operation)
        : integer_operation_of<site_operation>(operation.op, operation.left, operation.right,
                                               operation.source_line()),
          site_(std::move(site)),
          operation_(operation) {}

    value evaluate(ExecutionContext& context) const override {
        return placing([&] { return operation_.evaluate(context); });
    }
    bool test(ExecutionContext& context) const override {
        return placing([&] { return operation_.test(context); });
    }
    integer_result integer(ExecutionContext& context) const override {
        return placing([&] { return operation_.integer(context); });
    }

    const site_operation& reading() const { return *this; }

private:
    template <typename Run>
    auto placing(const Run& run) const {
        try {
            return run();
        } catch (const division_by_zero& error) {
            site_->place(error);
        }
    }

    std::shared_ptr<const DivisionSite> site_;  // holds the operation
    const Operation& operation_;
};

// The operators on two integers; each agrees with its operator function on integers.
template <binary_operator Function, std::int32_t (*Apply)(std::int32_t, std::int32_t)>
struct arithmetic_op {
    static constexpr binary_operator function = Function;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return Apply(a, b); }
};
using add_op = arithmetic_op<op_add, integer_ops::add>;
using subtract_op = arithmetic_op<op_subtract, integer_ops::subtract>;
using multiply_op = arithmetic_op<op_multiply, integer_ops::multiply>;

// Division and remainder, each the Part of the floored division it gives.
template <binary_operator Function, std::int32_t integer_ops::floored::*Part>
struct division_op {
    static constexpr binary_operator function = Function;
    static std::int32_t apply(std::int32_t a, std::int32_t b) {
        return integer_ops::floored_divide(a, b).*Part;
    }
    static std::int32_t apply(std::int32_t a, const integer_ops::constant_divisor& b) {
        return b.divide(a).*Part;
    }
};
using divide_op = division_op<op_divide, &integer_ops::floored::quotient>;
using modulo_op = division_op<op_modulo, &integer_ops::floored::remainder>;

// The comparisons, which give 1 or 0 and raise nothing on objects.
template <binary_operator Function, typename Compare>
struct comparison_op {
    static constexpr binary_operator function = Function;
    static constexpr bool compares = true;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return Compare()(a, b); }
};
using less_op = comparison_op<op_less, std::less<>>;
using greater_op = comparison_op<op_greater, std::greater<>>;
using less_equal_op = comparison_op<op_less_equal, std::less_equal<>>;
using greater_equal_op = comparison_op<op_greater_equal, std::greater_equal<>>;
using equal_op = comparison_op<op_equal, std::equal_to<>>;
using not_equal_op = comparison_op<op_not_equal, std::not_equal_to<>>;

template <typename Op>
constexpr bool is_equality = std::is_same_v<Op, equal_op> || std::is_same_v<Op, not_equal_op>;

// The operator function on operands of which one is an object. Arithmetic on an object, and "+"
// with an integer to the left, raise a bare error for the operands' kinds, which is given the
// node's line out of line; comparisons, which raise none, and "+" on a string, which joins or
// raises its own error, are called plainly, so that the common string operations pay for no
// handler.
[[gnu::noinline, gnu::cold]] value misapplied_at(binary_operator op, const value& l, const value& r,
                                                 std::int32_t line);

template <typename Op>
value applied(const BinaryExpression& node, const value& l, const value& r) {
    constexpr bool compares = requires {
        requires Op::compares;
    };
    if (compares || (std::is_same_v<Op, add_op> && l.object))
        return apply_binary(node.op, l, r);
    return misapplied_at(node.op, l, r, node.source_line());
}

// `make.template operator()<Op>()` for the first of Ops whose operator function is `op`; null for
// none.
template <typename... Ops, typename Make>
code_ptr made_for_operator(binary_operator op, const Make& make) {
    code_ptr made;
    (void)((op == Ops::function && (made = make.template operator()<Ops>(), true)) || ...);
    return made;
}

// `make.template operator()<V>()` for the first of Vs that `key` equals; null for none.
template <auto... Vs, typename Make>
code_ptr made_for(auto key, const Make& make) {
    code_ptr made;
    (void)((key == Vs && (made = make.template operator()<Vs>(), true)) || ...);
    return made;
}

// The same for a count below Limit.
template <std::size_t Limit, typename Make>
code_ptr made_for_count(std::size_t count, const Make& make) {
    return [&]<std::size_t... N>(std::index_sequence<N...>) {
        return made_for<N...>(count, make);
    }
    (std::make_index_sequence<Limit>());
}

// The same with the integer operation of the operator function, or `otherwise` for an operator
// without one (indexing).
template <typename Make>
code_ptr with_integer_op(binary_operator op, code_ptr otherwise, const Make& make) {
    code_ptr made =
        made_for_operator<add_op, subtract_op, multiply_op, divide_op, modulo_op, less_op,
                          greater_op, less_equal_op, greater_equal_op, equal_op, not_equal_op>(
            op, make);
    return made ? made : otherwise;
}

inline std::size_t slot_of(const code_ptr& node) {
    return static_cast<std::size_t>(static_cast<const LocalVariable&>(*node).slot);
}

inline std::int32_t integer_of(const code_ptr& node) {
    return static_cast<const Literal&>(*node).constant.integer;
}

// The element `index` of a plain list, where it stands; null for anything else (another object,
// an index out of range), which the generic indexing answers. The class's own type record is
// compared by address: the one every list of this program has. Any other answer, even from a
// list, takes the generic way, which is only slower.
[[gnu::always_inline]] inline const value* element_at(const value& list, std::int32_t index) {
    corvel::object* held = list.object.get();
    if (held && &typeid(*held) == &typeid(list_object)) [[likely]] {
        const value_array& elements = static_cast<const list_object*>(held)->elements;
        if (static_cast<std::uint32_t>(index) < elements.size()) [[likely]] {
            const value* const element = &elements[static_cast<std::size_t>(index)];
            // An element of a list that holds it: the caller's test for none folds away.
            if (!element)
                __builtin_unreachable();
            return element;
        }
    }
    return nullptr;
}

inline bool is_local(const code_ptr& node) {
    return dynamic_cast<const LocalVariable*>(node.get()) != nullptr;
}

inline bool is_integer_literal(const code_ptr& node) {
    const auto* literal = dynamic_cast<const Literal*>(node.get());
    return literal && !literal->constant.is_object();
}

template <typename Op>
constexpr bool is_division = std::is_same_v<Op, divide_op> || std::is_same_v<Op, modulo_op>;

inline const integer_operation* as_operation(const code_ptr& node) {
    return dynamic_cast<const integer_operation*>(node.get());
}

// An operand as its kind reads it: a local or a literal where it stands, an operation asked for
// its integer; a divisor is the operator's to apply.
template <operand Kind>
struct integer_operand {
    explicit integer_operand(const code_ptr& node)
        : slot(Kind == operand::local ? slot_of(node) : 0),
          constant(Kind == operand::constant ? integer_of(node) : 0),
          operation(Kind == operand::operation ? as_operation(node) : nullptr),
          divisor(Kind == operand::divisor ? integer_of(node) : 2) {}

    // The operand's integer into `out`; false when it has none.
    bool read(ExecutionContext& context, std::int32_t& out) const {
        if constexpr (Kind == operand::local) {
            const value& v = context.locals[slot];
            if (v.object) [[unlikely]]
                return false;
            out = v.integer;
            return true;
        } else if constexpr (Kind == operand::operation) {
            const integer_result result = operation->integer(context);
            out = result.integer;
            return result.known;
        } else {
            out = constant;
            return true;
        }
    }

    std::size_t slot;
    std::int32_t constant;
    const integer_operation* operation;
    integer_ops::constant_divisor divisor;
};

// How a condition decided in place came out: when it is unknown (an operand holds an object)
// the condition's node decides.
enum class decision : std::uint8_t { no, yes, unknown };

inline decision decided(bool truth) {
    return truth ? decision::yes : decision::no;
}

// An "if" whose node decides its condition in place (the derived node's `decide`); the branch it
// takes runs as the generic node runs it. An unknown condition takes the generic run, so that
// the common run needs no frame of its own and ends in a jump to the branch.
template <typename Derived>
class if_in_place : public IfStatement {
public:
    explicit if_in_place(const IfStatement& node)
        : IfStatement(node.condition, node.then_branch, node.else_branch),
          then_(then_branch->executed()),
          else_(else_branch ? &else_branch->executed() : nullptr) {}

    value evaluate(ExecutionContext& context) const final {
        decision d = static_cast<const Derived&>(*this).decide(context);
        if (d == decision::unknown) [[unlikely]]
            d = decided(condition->test(context));
        if (d == decision::yes)
            return then_branch->evaluate(context);
        if (else_branch)
            return else_branch->evaluate(context);
        return {};
    }

    void execute(ExecutionContext& context) const final {
        const decision d = static_cast<const Derived&>(*this).decide(context);
        if (d == decision::yes)
            return then_.execute(context);
        // The generic run, out of line.
        if (d == decision::unknown) [[unlikely]]
            return IfStatement::execute(context);
        if (else_)
            else_->execute(context);
    }

private:
    // What the branches' execute runs, owned by them.
    const Code& then_;
    const Code* else_;
};

// "if (a + b) % 7 != 0:" and any other condition that is an integer operation: its integer
// decides, or the condition's node when there is none.
template <typename Operation>
class if_operation final : public if_in_place<if_operation<Operation>> {
public:
    if_operation(const IfStatement& node, const Operation& operation)
        : if_in_place<if_operation>(node), operation_(operation.reading()) {}

    decision decide(ExecutionContext& context) const {
        // The class is final: a direct call.
        const integer_result r = operation_.integer(context);
        if (r.known) [[likely]]
            return decided(r.integer != 0);
        return decision::unknown;
    }

private:
    const reading_of<Operation> operation_;  // the condition's
};

}  // namespace tarvine::corvel::fast_forms
