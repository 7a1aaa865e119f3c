#include "game/script/fast_nodes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "game/script/execution_context.hpp"
#include "game/script/integer_ops.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {

namespace {

// Where an operand comes from: any node, a local read in place, an integer literal, an integer
// literal of 2 or more that divides by its reciprocal, or an integer operation (below) asked for
// its integer.
enum class operand { node, local, constant, divisor, operation };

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
};

template <typename Operation>
class if_operation;

// `name = (name + j) % k` and any other integer operation: the integer is stored, or the
// operation's value when there is none.
template <typename Operation>
class assign_operation final : public LocalAssignment {
public:
    assign_operation(const LocalAssignment& node, const Operation& operation)
        : LocalAssignment(node.slot, node.expression),
          slot_(static_cast<std::size_t>(slot)),
          operation_(operation) {}

    value evaluate(ExecutionContext& context) const override {
        execute(context);
        return context.locals[slot_];
    }

    void execute(ExecutionContext& context) const override {
        // The class is final: a direct call.
        const integer_result r = operation_.integer(context);
        value& target = context.locals[slot_];
        if (r.known && !target.object) [[likely]]
            target.integer = r.integer;
        else if (r.known)
            target = value(r.integer);
        else
            assign_value_of(context);
    }

private:
    void assign_value_of(ExecutionContext& context) const {
        value v = expression->evaluate(context);
        context.locals[slot_] = std::move(v);
    }

    std::size_t slot_;
    const Operation& operation_;  // the expression
};

// An integer operation of the final class Derived.
template <typename Derived>
class integer_operation_of : public integer_operation {
public:
    using integer_operation::integer_operation;
    code_ptr assigned(const LocalAssignment& node) const final {
        return std::make_shared<const assign_operation<Derived>>(
            node, static_cast<const Derived&>(*this));
    }
    code_ptr tested(const IfStatement& node) const final {
        return std::make_shared<const if_operation<Derived>>(node,
                                                             static_cast<const Derived&>(*this));
    }
};

// The operators on two integers; each agrees with its operator function on integers.
struct add_op {
    static constexpr binary_operator function = op_add;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return integer_ops::add(a, b); }
};
struct subtract_op {
    static constexpr binary_operator function = op_subtract;
    static std::int32_t apply(std::int32_t a, std::int32_t b) {
        return integer_ops::subtract(a, b);
    }
};
struct multiply_op {
    static constexpr binary_operator function = op_multiply;
    static std::int32_t apply(std::int32_t a, std::int32_t b) {
        return integer_ops::multiply(a, b);
    }
};
struct divide_op {
    static constexpr binary_operator function = op_divide;
    static std::int32_t apply(std::int32_t a, std::int32_t b) {
        return integer_ops::floored_divide(a, b).quotient;
    }
    static std::int32_t apply(std::int32_t a, const integer_ops::constant_divisor& b) {
        return b.divide(a).quotient;
    }
};
struct modulo_op {
    static constexpr binary_operator function = op_modulo;
    static std::int32_t apply(std::int32_t a, std::int32_t b) {
        return integer_ops::floored_divide(a, b).remainder;
    }
    static std::int32_t apply(std::int32_t a, const integer_ops::constant_divisor& b) {
        return b.divide(a).remainder;
    }
};
struct less_op {
    static constexpr binary_operator function = op_less;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return a < b; }
};
struct greater_op {
    static constexpr binary_operator function = op_greater;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return a > b; }
};
struct less_equal_op {
    static constexpr binary_operator function = op_less_equal;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return a <= b; }
};
struct greater_equal_op {
    static constexpr binary_operator function = op_greater_equal;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return a >= b; }
};
struct equal_op {
    static constexpr binary_operator function = op_equal;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return a == b; }
};
struct not_equal_op {
    static constexpr binary_operator function = op_not_equal;
    static std::int32_t apply(std::int32_t a, std::int32_t b) { return a != b; }
};

// The operator function on operands of which one is an object. Arithmetic on an object, and "+"
// with an integer to the left, raise a bare error for the operands' kinds, which is given the
// node's line out of line; comparisons, which raise none, and "+" on a string, which joins or
// raises its own error, are called plainly, so that the common string operations pay for no
// handler.
[[gnu::noinline, gnu::cold]] value misapplied_at(const BinaryExpression& node, const value& l,
                                                 const value& r) {
    return apply_binary_at(node.op, l, r, node.source_line());
}

template <typename Op>
value applied(const BinaryExpression& node, const value& l, const value& r) {
    constexpr bool compares = std::is_same_v<Op, less_op> || std::is_same_v<Op, greater_op> ||
                              std::is_same_v<Op, less_equal_op> ||
                              std::is_same_v<Op, greater_equal_op> ||
                              std::is_same_v<Op, equal_op> || std::is_same_v<Op, not_equal_op>;
    if (compares || (std::is_same_v<Op, add_op> && l.object))
        return apply_binary(node.op, l, r);
    return misapplied_at(node, l, r);
}

// `make.template operator()<Op>()` with the integer operation of the operator function, or
// `otherwise` for an operator without one (indexing).
template <typename... Ops>
struct operator_table {
    template <typename Make>
    static code_ptr with(binary_operator op, code_ptr otherwise, const Make& make) {
        code_ptr made;
        const bool found =
            ((op == Ops::function && (made = make.template operator()<Ops>(), true)) || ...);
        return found ? made : otherwise;
    }
};

template <typename Make>
code_ptr with_integer_op(binary_operator op, code_ptr otherwise, const Make& make) {
    return operator_table<add_op, subtract_op, multiply_op, divide_op, modulo_op, less_op,
                          greater_op, less_equal_op, greater_equal_op, equal_op,
                          not_equal_op>::with(op, std::move(otherwise), make);
}

bool is_local(const code_ptr& node) {
    return dynamic_cast<const LocalVariable*>(node.get()) != nullptr;
}

bool is_integer_literal(const code_ptr& node) {
    const auto* literal = dynamic_cast<const Literal*>(node.get());
    return literal && !literal->constant.is_object();
}

template <typename Op>
constexpr bool is_division = std::is_same_v<Op, divide_op> || std::is_same_v<Op, modulo_op>;

template <typename Op, operand Left, operand Right>
class fast_binary;

template <typename Op, operand Left, operand Right>
using fast_binary_base =
    std::conditional_t<Left != operand::node && Right != operand::node,
                       integer_operation_of<fast_binary<Op, Left, Right>>, BinaryExpression>;

template <typename Op, operand Left, operand Right>
class fast_binary final : public fast_binary_base<Op, Left, Right> {
public:
    static constexpr bool is_operation = Left != operand::node && Right != operand::node;

    // `chain`, when given, adds the whole chain of "+" this node ends (below, sum_chain).
    fast_binary(const BinaryExpression& node, code_ptr chain)
        : fast_binary_base<Op, Left, Right>(node.op, node.left, node.right, node.source_line()),
          chain_(std::move(chain)),
          divisor_(Right == operand::divisor ? integer_of(*node.right) : 2) {
        if constexpr (Left == operand::local)
            left_slot_ = slot_of(*this->left);
        if constexpr (Right == operand::local)
            right_slot_ = slot_of(*this->right);
        if constexpr (Right == operand::constant)
            right_constant_ = integer_of(*this->right);
        if constexpr (Left == operand::operation)
            left_operation_ = &static_cast<const integer_operation&>(*this->left);
        if constexpr (Right == operand::operation)
            right_operation_ = &static_cast<const integer_operation&>(*this->right);
    }

    value evaluate(ExecutionContext& context) const override {
        if constexpr (is_operation) {
            const integer_result r = integer(context);
            if (r.known) [[likely]]
                return value(r.integer);
            return operation_value(context);
        } else {
            return apply<value>(context, [this](const value& l, const value& r) {
                return applied<Op>(*this, l, r);
            });
        }
    }

    bool test(ExecutionContext& context) const override {
        if constexpr (is_operation) {
            const integer_result r = integer(context);
            if (r.known) [[likely]]
                return r.integer != 0;
            return static_cast<bool>(operation_value(context));
        } else {
            return apply<bool>(context, [this](const value& l, const value& r) {
                return static_cast<bool>(applied<Op>(*this, l, r));
            });
        }
    }

    // Declared by the base only for operations; the right operand goes first.
    integer_result integer(ExecutionContext& context) const {
        std::int32_t r = 0;
        std::int32_t l = 0;
        if (!read<Right>(context, right_slot_, right_operation_, r) ||
            !read<Left>(context, left_slot_, left_operation_, l))
            return {0, false};
        return {compute(l, r), true};
    }

private:
    static std::size_t slot_of(const Code& node) {
        return static_cast<std::size_t>(static_cast<const LocalVariable&>(node).slot);
    }
    static std::int32_t integer_of(const Code& node) {
        return static_cast<const Literal&>(node).constant.integer;
    }

    // An operation's value when an operand holds an object (a join of two strings): operands
    // read in place go straight to the operator, as the generic node would give them to it. A
    // chain of "+" over strings is joined at once, not one string per "+".
    value operation_value(ExecutionContext& context) const {
        if constexpr (Left == operand::local && Right == operand::local) {
            // A string operand cannot change while the operator works: it is read where it is.
            const value& right_value = context.locals[right_slot_];
            if (string_object::of(right_value))
                return applied<Op>(*this, context.locals[left_slot_], right_value);
            return applied<Op>(*this, context.locals[left_slot_], value(right_value));
        } else if constexpr (Left == operand::local &&
                             (Right == operand::constant || Right == operand::divisor))
            return applied<Op>(*this, context.locals[left_slot_], value(integer_of(*this->right)));
        else if (chain_)
            return chain_->evaluate(context);
        else
            return BinaryExpression::evaluate(context);
    }

    std::int32_t compute(std::int32_t l, std::int32_t r) const {
        if constexpr (Right == operand::divisor)
            return Op::apply(l, divisor_);
        else
            return Op::apply(l, r);
    }

    // The integer of an operand that is read in place or an operation; false when it has none.
    template <operand Kind>
    bool read(ExecutionContext& context, std::size_t slot, const integer_operation* operation,
              std::int32_t& out) const {
        if constexpr (Kind == operand::local) {
            const value& v = context.locals[slot];
            out = v.integer;
            return !v.object;
        } else if constexpr (Kind == operand::constant) {
            out = right_constant_;
            return true;
        } else if constexpr (Kind == operand::divisor) {
            return true;
        } else {
            static_assert(Kind == operand::operation);
            const integer_result result = operation->integer(context);
            out = result.integer;
            return result.known;
        }
    }

    // The operator on the operands of a node that is no operation: on their integers when both
    // are integers, else `slow` on their values. The right operand goes first; a right local is
    // copied when the left operand is a node, whose evaluation may assign it, while a left local
    // is read where it stands, nothing being evaluated after it.
    template <typename Result, typename Slow>
    Result apply(ExecutionContext& context, const Slow& slow) const {
        if constexpr (Right == operand::constant || Right == operand::divisor) {
            return with_left<Result>(context, [&](const value& l) -> Result {
                if (!l.object) [[likely]]
                    return compute(l.integer, right_constant_);
                return slow(l, value(integer_of(*this->right)));
            });
        } else {
            const value r = Right == operand::local ? context.locals[right_slot_]
                                                    : this->right->evaluate(context);
            return with_left<Result>(context, [&](const value& l) -> Result {
                if (!l.object && !r.object) [[likely]]
                    return compute(l.integer, r.integer);
                return slow(l, r);
            });
        }
    }

    template <typename Result, typename Then>
    Result with_left(ExecutionContext& context, const Then& then) const {
        if constexpr (Left == operand::local) {
            return then(context.locals[left_slot_]);
        } else {
            const value l = this->left->evaluate(context);
            return then(l);
        }
    }

    std::size_t left_slot_ = 0;
    std::size_t right_slot_ = 0;
    code_ptr chain_;  // the sum_chain of this node, or null
    std::int32_t right_constant_ = 0;
    const integer_operation* left_operation_ = nullptr;   // the left operand
    const integer_operation* right_operation_ = nullptr;  // the right operand
    integer_ops::constant_divisor divisor_;
};

const integer_operation* as_operation(const code_ptr& node) {
    return dynamic_cast<const integer_operation*>(node.get());
}

// `list[i]`, the list a local and the index a local, an integer literal or an integer operation:
// the element read where it stands while the local holds a plain list and the index an integer
// within it. Anything else (another object, an index out of range or held by an object) is left
// to the node's generic evaluation, which raises what indexing raises. As an operation its
// integer is the element's, unknown when the element holds an object.
template <operand Right>
class index_operation final : public integer_operation_of<index_operation<Right>> {
public:
    explicit index_operation(const BinaryExpression& node)
        : integer_operation_of<index_operation>(node.op, node.left, node.right, node.source_line()),
          list_slot_(static_cast<std::size_t>(static_cast<const LocalVariable&>(*node.left).slot)) {
        if constexpr (Right == operand::local)
            index_slot_ =
                static_cast<std::size_t>(static_cast<const LocalVariable&>(*node.right).slot);
        else if constexpr (Right == operand::constant)
            index_constant_ = static_cast<const Literal&>(*node.right).constant.integer;
        else
            index_operation_ = &static_cast<const integer_operation&>(*node.right);
    }

    value evaluate(ExecutionContext& context) const override {
        if (const value* element = find(context)) [[likely]]
            return *element;
        return BinaryExpression::evaluate(context);
    }

    bool test(ExecutionContext& context) const override {
        if (const value* element = find(context)) [[likely]]
            return static_cast<bool>(*element);
        return BinaryExpression::test(context);
    }

    integer_result integer(ExecutionContext& context) const override {
        const value* element = find(context);
        if (element && !element->object) [[likely]]
            return {element->integer, true};
        return {0, false};
    }

private:
    // The element, or null where the generic evaluation must answer. The index goes first, as
    // the right operand does.
    const value* find(ExecutionContext& context) const {
        std::int32_t index = 0;
        if constexpr (Right == operand::local) {
            const value& i = context.locals[index_slot_];
            if (i.object) [[unlikely]]
                return nullptr;
            index = i.integer;
        } else if constexpr (Right == operand::constant) {
            index = index_constant_;
        } else {
            const integer_result i = index_operation_->integer(context);
            if (!i.known) [[unlikely]]
                return nullptr;
            index = i.integer;
        }
        // The class's own type record, compared by address: the one every list of this program
        // has. Any other answer, even from a list, takes the generic way, which is only slower.
        corvel::object* held = context.locals[list_slot_].object.get();
        if (!held || &typeid(*held) != &typeid(list_object)) [[unlikely]]
            return nullptr;
        const value_array& elements = static_cast<const list_object*>(held)->elements;
        if (static_cast<std::uint32_t>(index) >= elements.size()) [[unlikely]]
            return nullptr;
        return &elements[static_cast<std::size_t>(index)];
    }

    std::size_t list_slot_;
    std::size_t index_slot_ = 0;
    std::int32_t index_constant_ = 0;
    const integer_operation* index_operation_ = nullptr;  // the right operand
};

code_ptr indexed(const BinaryExpression& node) {
    if (!is_local(node.left))
        return nullptr;
    if (is_local(node.right))
        return std::make_shared<const index_operation<operand::local>>(node);
    if (is_integer_literal(node.right))
        return std::make_shared<const index_operation<operand::constant>>(node);
    if (as_operation(node.right))
        return std::make_shared<const index_operation<operand::operation>>(node);
    return nullptr;
}

// `a + b + c + d`, a left-grouped chain of "+" over at least three operands of which one is no
// integer operation (a string, a call, an element): the operands are evaluated last to first,
// as the nested nodes evaluate them, and then added first to last. Integers are summed in
// place; strings are joined into one new string, charged to the budget as the joins one by one
// would be; anything else goes through the operator function step by step, which raises what
// the nested nodes raise at the same step.
class sum_chain final : public BinaryExpression {
public:
    explicit sum_chain(const BinaryExpression& node)
        : BinaryExpression(node.op, node.left, node.right, node.source_line()) {
        gather(*left);
        operands_.push_back(right.get());
        lines_.push_back(source_line());
    }

    // Whether the node is a sum that a chain can take apart.
    static bool is_sum(const Code& node) {
        const auto* binary = dynamic_cast<const BinaryExpression*>(&node);
        return binary && binary->op == op_add;
    }

    value evaluate(ExecutionContext& context) const override {
        boost::container::small_vector<value, 8> values(operands_.size());
        for (std::size_t i = operands_.size(); i-- > 0;)
            values[i] = operands_[i]->evaluate(context);
        bool integers = true;
        bool strings = true;
        for (const value& v : values) {
            integers = integers && !v.object;
            strings = strings && string_object::of(v);
        }
        if (integers) {
            std::int32_t sum = values[0].integer;
            for (std::size_t i = 1; i < values.size(); ++i)
                sum = integer_ops::add(sum, values[i].integer);
            return value(sum);
        }
        if (strings)
            return joined({values.data(), values.size()});
        value sum = added_on(values[0], values[1], lines_[0]);
        for (std::size_t i = 2; i < values.size(); ++i)
            sum = added_on(sum, values[i], lines_[i - 1]);
        return sum;
    }

private:
    void gather(const Code& node) {
        if (const auto* chain = dynamic_cast<const sum_chain*>(&node)) {
            operands_.insert(operands_.end(), chain->operands_.begin(), chain->operands_.end());
            lines_.insert(lines_.end(), chain->lines_.begin(), chain->lines_.end());
        } else if (is_sum(node)) {
            const auto& sum = static_cast<const BinaryExpression&>(node);
            gather(*sum.left);
            operands_.push_back(sum.right.get());
            lines_.push_back(sum.source_line());
        } else {
            operands_.push_back(&node);
        }
    }

    // One step of the sum; as applied<add_op>, a string to the left goes plainly.
    static value added_on(const value& l, const value& r, std::int32_t line) {
        if (l.object)
            return apply_binary(op_add, l, r);
        return misapplied_on(l, r, line);
    }
    [[gnu::noinline, gnu::cold]] static value misapplied_on(const value& l, const value& r,
                                                            std::int32_t line) {
        return apply_binary_at(op_add, l, r, line);
    }

    static value joined(std::span<const value> values) {
        boost::container::small_vector<std::string_view, 8> parts;
        parts.reserve(values.size());
        for (const value& v : values)
            parts.push_back(string_object::of(v)->text());
        // Each partial join the nested nodes would make costs its size.
        if (script_budget::installed()) {
            std::size_t size = parts[0].size();
            for (std::size_t i = 1; i < parts.size(); ++i) {
                size += parts[i].size();
                script_budget::spend(size);
            }
        }
        return value(string_object::joined({parts.data(), parts.size()}));
    }

    std::vector<const Code*> operands_;  // first to last, owned by the nested nodes
    // The line of each "+", the one that adds operand i + 1 first, for the errors of each step.
    std::vector<std::int32_t> lines_;
};

template <typename Op, operand Left, operand Right>
code_ptr fast_binary_of(const BinaryExpression& node, const code_ptr& chain) {
    return std::make_shared<const fast_binary<Op, Left, Right>>(node, chain);
}

// An operation operand counts as one only where the node becomes an operation itself: beside a
// node it is evaluated as a node.
template <typename Op, operand Left>
code_ptr with_right(const BinaryExpression& node, const code_ptr& chain) {
    if (is_integer_literal(node.right)) {
        if constexpr (is_division<Op>) {
            if (integer_ops::constant_divisor::applies_to(
                    static_cast<const Literal&>(*node.right).constant.integer))
                return fast_binary_of<Op, Left, operand::divisor>(node, chain);
        }
        return fast_binary_of<Op, Left, operand::constant>(node, chain);
    }
    if (is_local(node.right))
        return fast_binary_of<Op, Left, operand::local>(node, chain);
    if constexpr (Left != operand::node) {
        if (as_operation(node.right))
            return fast_binary_of<Op, Left, operand::operation>(node, chain);
    }
    return fast_binary_of<Op, Left, operand::node>(node, chain);
}

template <typename Op>
code_ptr with_operands(const BinaryExpression& node, const code_ptr& chain) {
    if (is_local(node.left))
        return with_right<Op, operand::local>(node, chain);
    if (as_operation(node.left)) {
        const bool right_node =
            !is_local(node.right) && !is_integer_literal(node.right) && !as_operation(node.right);
        if (!right_node)
            return with_right<Op, operand::operation>(node, chain);
    }
    return with_right<Op, operand::node>(node, chain);
}

// An argument as simple as `n`, `3` or `n - 1` is read where it stands instead of through a
// call of its node; the node still answers when the local holds an object.
enum class argument_kind : std::uint8_t { node, local, constant, local_plus };

class argument_reader {
public:
    argument_reader() = default;
    explicit argument_reader(const Code* node) : node_(node) {
        if (const auto* local = dynamic_cast<const LocalVariable*>(node)) {
            kind_ = argument_kind::local;
            slot_ = static_cast<std::size_t>(local->slot);
        } else if (const auto* literal = dynamic_cast<const Literal*>(node)) {
            if (!literal->constant.is_object()) {
                kind_ = argument_kind::constant;
                constant_ = literal->constant.integer;
            }
        } else if (const auto* binary = dynamic_cast<const BinaryExpression*>(node)) {
            const bool sum = binary->op == op_add || binary->op == op_subtract;
            if (sum && is_local(binary->left) && is_integer_literal(binary->right)) {
                kind_ = argument_kind::local_plus;
                slot_ =
                    static_cast<std::size_t>(static_cast<const LocalVariable&>(*binary->left).slot);
                const std::int32_t k = static_cast<const Literal&>(*binary->right).constant.integer;
                // Wrapping, n - k is n + (-k) for every k.
                constant_ = binary->op == op_add ? k : integer_ops::negate(k);
            }
        }
    }

    argument_kind kind() const noexcept { return kind_; }

    // Inline in each call node: a call of its own per argument cost as much as the read.
    [[gnu::always_inline]] value read(ExecutionContext& context) const {
        switch (kind_) {
            case argument_kind::local:
                return read_as<argument_kind::local>(context);
            case argument_kind::constant:
                return read_as<argument_kind::constant>(context);
            case argument_kind::local_plus:
                return read_as<argument_kind::local_plus>(context);
            case argument_kind::node:
                break;
        }
        return node_->evaluate(context);
    }

    // As read, for an argument known to be of the kind K.
    template <argument_kind K>
    value read_as(ExecutionContext& context) const {
        if constexpr (K == argument_kind::local) {
            return context.locals[slot_];
        } else if constexpr (K == argument_kind::constant) {
            return value(constant_);
        } else if constexpr (K == argument_kind::local_plus) {
            const value& v = context.locals[slot_];
            if (!v.object) [[likely]]
                return value(integer_ops::add(v.integer, constant_));
        }
        return node_->evaluate(context);
    }

private:
    const Code* node_ = nullptr;  // owned by the argument list
    argument_kind kind_ = argument_kind::node;
    std::size_t slot_ = 0;
    std::int32_t constant_ = 0;
};

// A call of a built-in with one argument of a kind known when it is compiled.
template <argument_kind K>
class call_with_one final : public FuncCall {
public:
    explicit call_with_one(const FuncCall& node, const argument_reader& reader)
        : FuncCall(node.function, node.arguments, node.source_line()),
          index_(static_cast<std::uint32_t>(function)),
          reader_(reader) {}

    [[gnu::flatten]] value evaluate(ExecutionContext& context) const override {
        const value values[] = {reader_.read_as<K>(context)};
        return context.call_builtin(index_, values);
    }

    // A call standing as a statement: its value is dropped here, with no call of evaluate
    // through the node's table.
    void execute(ExecutionContext& context) const override { call_with_one::evaluate(context); }

private:
    std::uint32_t index_;
    argument_reader reader_;
};

// A call of a built-in with no or two arguments and no rest: the values stay in place and go
// straight to the context.
template <std::size_t N>
class fast_call final : public FuncCall {
public:
    explicit fast_call(const FuncCall& node)
        : FuncCall(node.function, node.arguments, node.source_line()),
          index_(static_cast<std::uint32_t>(function)) {
        for (std::size_t i = 0; i < N; ++i)
            readers_[i] = argument_reader(arguments.arguments[i].get());
    }

    void execute(ExecutionContext& context) const override { fast_call::evaluate(context); }

    value evaluate(ExecutionContext& context) const override {
        if constexpr (N == 0) {
            return context.call_builtin(index_, {});
        } else {
            static_assert(N == 2);
            const value values[] = {readers_[0].read(context), readers_[1].read(context)};
            return context.call_builtin(index_, values);
        }
    }

private:
    std::uint32_t index_;
    std::array<argument_reader, N> readers_{};
};

// `name.method(...)` with up to two arguments and no rest: the receiver and the arguments are
// read as the generic call reads them, receiver first, without calls of their nodes.
template <std::size_t N>
class method_on_local final : public MethodCall {
public:
    explicit method_on_local(const MethodCall& node)
        : MethodCall(node.target, node.name, node.arguments, node.source_line()),
          slot_(static_cast<std::size_t>(static_cast<const LocalVariable&>(*target).slot)) {
        for (std::size_t i = 0; i < N; ++i)
            readers_[i] = argument_reader(arguments.arguments[i].get());
    }

    void execute(ExecutionContext& context) const override { method_on_local::evaluate(context); }

    value evaluate(ExecutionContext& context) const override {
        // Held while the method runs, whatever the method does to the local.
        const value receiver = context.locals[slot_];
        if constexpr (N == 0) {
            return call_method_of(receiver, name, {}, source_line());
        } else if constexpr (N == 1) {
            const value values[] = {readers_[0].read(context)};
            return call_method_of(receiver, name, values, source_line());
        } else {
            static_assert(N == 2);
            const value values[] = {readers_[0].read(context), readers_[1].read(context)};
            return call_method_of(receiver, name, values, source_line());
        }
    }

private:
    std::size_t slot_;
    std::array<argument_reader, N> readers_{};
};

// A block of a few statements, unrolled: each statement is called from a place of its own, which
// the processor's branch prediction can follow.
template <std::size_t N>
class fast_block final : public MultiStatement {
public:
    explicit fast_block(const MultiStatement& node) : MultiStatement(node.statements) {
        for (std::size_t i = 0; i < N; ++i)
            nodes_[i] = statements[i].get();
    }

    void execute(ExecutionContext& context) const override { execute_from<0>(context); }

private:
    template <std::size_t I>
    void execute_from(ExecutionContext& context) const {
        nodes_[I]->execute(context);
        if constexpr (I + 1 < N) {
            if (!context.returning())
                execute_from<I + 1>(context);
        }
    }

    std::array<const Code*, N> nodes_{};  // owned by the statement list
};

// "return name": the local is read in place.
class return_local final : public ReturnStatement {
public:
    explicit return_local(const ReturnStatement& node)
        : ReturnStatement(node.expression),
          slot_(static_cast<std::size_t>(static_cast<const LocalVariable&>(*expression).slot)) {}

    void execute(ExecutionContext& context) const override {
        context.signal_return(context.locals[slot_]);
    }

private:
    std::size_t slot_;
};

// "return a + b" and the other operators over two nodes, such as a recursive function's
// `return f(n - 1) + f(n - 2)`: the operation is done here, a call of a node fewer per run. The
// right operand goes first, as for the operation's own node.
template <typename Op>
class return_binary final : public ReturnStatement {
public:
    explicit return_binary(const ReturnStatement& node)
        : ReturnStatement(node.expression),
          binary_(static_cast<const BinaryExpression&>(*expression)),
          left_(binary_.left.get()),
          right_(binary_.right.get()) {}

    [[gnu::flatten]] void execute(ExecutionContext& context) const override {
        const value r = right_->evaluate(context);
        const value l = left_->evaluate(context);
        if (!l.object && !r.object) [[likely]]
            context.signal_return(value(Op::apply(l.integer, r.integer)));
        else
            context.signal_return(applied<Op>(binary_, l, r));
    }

private:
    const BinaryExpression& binary_;  // the expression, owned by the statement
    const Code* left_;                // its operands, owned by it
    const Code* right_;
};

// An "if" whose node decides its condition in place (the derived node's `truth`); the branch it
// takes runs as the generic node runs it.
template <typename Derived>
class if_in_place : public IfStatement {
public:
    explicit if_in_place(const IfStatement& node)
        : IfStatement(node.condition, node.then_branch, node.else_branch) {}

    value evaluate(ExecutionContext& context) const final {
        if (static_cast<const Derived&>(*this).truth(context))
            return then_branch->evaluate(context);
        if (else_branch)
            return else_branch->evaluate(context);
        return {};
    }

    void execute(ExecutionContext& context) const final {
        if (static_cast<const Derived&>(*this).truth(context))
            then_branch->execute(context);
        else if (else_branch)
            else_branch->execute(context);
    }
};

// "if a < b:", "if n % 2:" and the other operators on a local and a local or an integer
// constant: computed in place while both hold integers, else by the condition's node.
template <typename Op, operand Right>
class if_compare final : public if_in_place<if_compare<Op, Right>> {
public:
    explicit if_compare(const IfStatement& node)
        : if_in_place<if_compare>(node),
          divisor_(Right == operand::divisor
                       ? static_cast<const Literal&>(
                             *static_cast<const BinaryExpression&>(*this->condition).right)
                             .constant.integer
                       : 2) {
        const auto& comparison = static_cast<const BinaryExpression&>(*this->condition);
        left_slot_ =
            static_cast<std::size_t>(static_cast<const LocalVariable&>(*comparison.left).slot);
        if constexpr (Right == operand::local)
            right_slot_ =
                static_cast<std::size_t>(static_cast<const LocalVariable&>(*comparison.right).slot);
        else
            right_constant_ = static_cast<const Literal&>(*comparison.right).constant.integer;
    }

    bool truth(ExecutionContext& context) const {
        const value& l = context.locals[left_slot_];
        if constexpr (Right == operand::local) {
            const value& r = context.locals[right_slot_];
            if (!l.object && !r.object) [[likely]]
                return Op::apply(l.integer, r.integer) != 0;
        } else if constexpr (Right == operand::divisor) {
            if (!l.object) [[likely]]
                return Op::apply(l.integer, divisor_) != 0;
        } else {
            if (!l.object) [[likely]]
                return Op::apply(l.integer, right_constant_) != 0;
        }
        return this->condition->test(context);
    }

private:
    std::size_t left_slot_ = 0;
    std::size_t right_slot_ = 0;
    std::int32_t right_constant_ = 0;
    integer_ops::constant_divisor divisor_;
};

template <typename Op>
code_ptr compared(const std::shared_ptr<const IfStatement>& node,
                  const BinaryExpression& condition) {
    if (!is_local(condition.left))
        return node;
    if (is_integer_literal(condition.right)) {
        if constexpr (is_division<Op>) {
            if (integer_ops::constant_divisor::applies_to(
                    static_cast<const Literal&>(*condition.right).constant.integer))
                return std::make_shared<const if_compare<Op, operand::divisor>>(*node);
        }
        return std::make_shared<const if_compare<Op, operand::constant>>(*node);
    }
    if (is_local(condition.right))
        return std::make_shared<const if_compare<Op, operand::local>>(*node);
    return node;
}

// "if name:": the local's truth is read in place.
class if_local final : public if_in_place<if_local> {
public:
    explicit if_local(const IfStatement& node)
        : if_in_place<if_local>(node),
          slot_(static_cast<std::size_t>(static_cast<const LocalVariable&>(*condition).slot)) {}

    bool truth(ExecutionContext& context) const { return static_cast<bool>(context.locals[slot_]); }

private:
    std::size_t slot_;
};

// "if (a + b) % 7 != 0:" and any other condition that is an integer operation: its integer
// decides, or the condition's node when there is none.
template <typename Operation>
class if_operation final : public if_in_place<if_operation<Operation>> {
public:
    if_operation(const IfStatement& node, const Operation& operation)
        : if_in_place<if_operation>(node), operation_(operation) {}

    bool truth(ExecutionContext& context) const {
        // The class is final: a direct call.
        const integer_result r = operation_.integer(context);
        if (r.known) [[likely]]
            return r.integer != 0;
        return this->condition->test(context);
    }

private:
    const Operation& operation_;  // the condition
};

// `name = other` and `name = 3`: the value is copied where it stands.
template <operand Source>
class assign_in_place final : public LocalAssignment {
public:
    explicit assign_in_place(const LocalAssignment& node)
        : LocalAssignment(node.slot, node.expression), slot_(static_cast<std::size_t>(slot)) {
        if constexpr (Source == operand::local)
            source_ = static_cast<std::size_t>(static_cast<const LocalVariable&>(*expression).slot);
        else
            constant_ = static_cast<const Literal&>(*expression).constant.integer;
    }

    value evaluate(ExecutionContext& context) const override {
        execute(context);
        return context.locals[slot_];
    }

    void execute(ExecutionContext& context) const override {
        if constexpr (Source == operand::local)
            context.locals[slot_] = context.locals[source_];
        else
            context.locals[slot_] = value(constant_);
    }

private:
    std::size_t slot_;
    std::size_t source_ = 0;
    std::int32_t constant_ = 0;
};

// `name = a + b` and the other operators: an integer result over an integer is only stored.
class assign_value final : public LocalAssignment {
public:
    explicit assign_value(const LocalAssignment& node)
        : LocalAssignment(node.slot, node.expression), slot_(static_cast<std::size_t>(slot)) {}

    value evaluate(ExecutionContext& context) const override {
        execute(context);
        return context.locals[slot_];
    }

    void execute(ExecutionContext& context) const override {
        value v = expression->evaluate(context);
        // Found after the evaluation, which may have run another function in this context and
        // so moved the locals.
        value& target = context.locals[slot_];
        if (!v.object && !target.object) [[likely]]
            target.integer = v.integer;
        else
            target = std::move(v);
    }

private:
    std::size_t slot_;
};

}  // namespace

code_ptr specialise(std::shared_ptr<const LocalAssignment> node) {
    if (is_local(node->expression))
        return std::make_shared<const assign_in_place<operand::local>>(*node);
    if (is_integer_literal(node->expression))
        return std::make_shared<const assign_in_place<operand::constant>>(*node);
    if (const integer_operation* operation = as_operation(node->expression))
        return operation->assigned(*node);
    if (const auto* binary = dynamic_cast<const BinaryExpression*>(node->expression.get());
        binary && binary->op != op_index)
        return std::make_shared<const assign_value>(*node);
    return node;
}

code_ptr specialise(std::shared_ptr<const IfStatement> node) {
    if (is_local(node->condition))
        return std::make_shared<const if_local>(*node);
    const auto* condition = dynamic_cast<const BinaryExpression*>(node->condition.get());
    if (!condition)
        return node;
    const code_ptr compared_in_place = with_integer_op(
        condition->op, node, [&]<typename Op>() { return compared<Op>(node, *condition); });
    if (compared_in_place == node && as_operation(node->condition))
        return as_operation(node->condition)->tested(*node);
    return compared_in_place;
}

code_ptr specialise(std::shared_ptr<const MultiStatement> node) {
    switch (node->statements.size()) {
        case 2:
            return std::make_shared<const fast_block<2>>(*node);
        case 3:
            return std::make_shared<const fast_block<3>>(*node);
        case 4:
            return std::make_shared<const fast_block<4>>(*node);
        default:
            return node;
    }
}

code_ptr specialise(std::shared_ptr<const ReturnStatement> node) {
    if (is_local(node->expression))
        return std::make_shared<const return_local>(*node);
    // Only over two nodes: a local or a constant operand is read in place by the operation's
    // own faster form, which is cheaper than two calls of their nodes.
    const auto* binary = dynamic_cast<const BinaryExpression*>(node->expression.get());
    if (!binary || is_local(binary->left) || is_local(binary->right) ||
        is_integer_literal(binary->right))
        return node;
    return with_integer_op(binary->op, node, [&]<typename Op>() -> code_ptr {
        return std::make_shared<const return_binary<Op>>(*node);
    });
}

code_ptr specialise(std::shared_ptr<const FuncCall> node) {
    if (node->arguments.rest)
        return node;
    switch (node->arguments.arguments.size()) {
        case 0:
            return std::make_shared<const fast_call<0>>(*node);
        case 1: {
            const argument_reader reader(node->arguments.arguments[0].get());
            switch (reader.kind()) {
                case argument_kind::local:
                    return std::make_shared<const call_with_one<argument_kind::local>>(*node,
                                                                                       reader);
                case argument_kind::constant:
                    return std::make_shared<const call_with_one<argument_kind::constant>>(*node,
                                                                                          reader);
                case argument_kind::local_plus:
                    return std::make_shared<const call_with_one<argument_kind::local_plus>>(*node,
                                                                                            reader);
                case argument_kind::node:
                    break;
            }
            return std::make_shared<const call_with_one<argument_kind::node>>(*node, reader);
        }
        case 2:
            return std::make_shared<const fast_call<2>>(*node);
        default:
            return node;
    }
}

code_ptr specialise(std::shared_ptr<const MethodCall> node) {
    if (node->arguments.rest || !is_local(node->target))
        return node;
    switch (node->arguments.arguments.size()) {
        case 0:
            return std::make_shared<const method_on_local<0>>(*node);
        case 1:
            return std::make_shared<const method_on_local<1>>(*node);
        case 2:
            return std::make_shared<const method_on_local<2>>(*node);
        default:
            return node;
    }
}

code_ptr specialise(std::shared_ptr<const BinaryExpression> node) {
    if (node->op == op_index) {
        code_ptr made = indexed(*node);
        return made ? made : node;
    }
    // A chain whose integer operations read in place stays theirs, the chain adding only what
    // they cannot.
    code_ptr chain;
    if (node->op == op_add && sum_chain::is_sum(*node->left))
        chain = std::make_shared<const sum_chain>(*node);
    code_ptr made = with_integer_op(node->op, node,
                                    [&]<typename Op>() { return with_operands<Op>(*node, chain); });
    if (chain && !as_operation(made))
        return chain;
    return made;
}

}  // namespace tarvine::corvel
