// Faster forms of operators: integer operations over locals and constants, indexing, chains
// of "+".

#include "game/script/fast_nodes.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game/script/execution_context.hpp"
#include "game/script/fast_operations.hpp"
#include "game/script/integer_ops.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {

namespace fast_forms {

value misapplied_at(binary_operator op, const value& l, const value& r, std::int32_t line) {
    return apply_binary_at(op, l, r, line);
}

}  // namespace fast_forms

namespace {

using namespace fast_forms;

// "==" on operands of which one is an object, as the operator function decides it: two strings
// compare their bytes here, without the calls through the operator function and the left
// object's `equals`; any other pair asks them.
bool equal_values(const value& l, const value& r) {
    if (const string_object* left = string_object::of(l)) {
        if (const string_object* right = string_object::of(r))
            return left->text() == right->text();
    }
    return l == r;
}

// The operator on operands of which one is an object (applied), "==" and "!=" by equal_values.
template <typename Op>
value applied_to_object(const BinaryExpression& node, const value& l, const value& r) {
    if constexpr (is_equality<Op>)
        return value(equal_values(l, r) == std::is_same_v<Op, equal_op> ? 1 : 0);
    else
        return applied<Op>(node, l, r);
}

// The operands of a binary operation and its operator on their integers: what the operation's
// node reads, and what the forms that take its integer copy (reading_of).
template <typename Op, operand Left, operand Right>
struct integer_operands {
    explicit integer_operands(const BinaryExpression& node) : left(node.left), right(node.right) {}

    // A constant is taken from here, not from `r`, so that it is loaded only once the left
    // operand is known to hold an integer.
    std::int32_t compute(std::int32_t l, std::int32_t r) const {
        if constexpr (Right == operand::divisor)
            return Op::apply(l, right.divisor);
        else if constexpr (Right == operand::constant)
            return Op::apply(l, right.constant);
        else
            return Op::apply(l, r);
    }

    // The right operand goes first.
    integer_result integer(ExecutionContext& context) const {
        std::int32_t r = 0;
        std::int32_t l = 0;
        if (!right.read(context, r) || !left.read(context, l))
            return {0, false};
        return {compute(l, r), true};
    }

    integer_operand<Left> left;
    integer_operand<Right> right;
};

template <typename Op, operand Left, operand Right>
class fast_binary;

// An operation over a local and a node that is none, `s + f(x)`, which a script adds to the local
// in a loop or keeps in it: its assignment evaluates it in place.
template <typename Op, operand Left, operand Right>
class assigned_binary : public BinaryExpression,
                        public assigned_in_place<fast_binary<Op, Left, Right>> {
public:
    using BinaryExpression::BinaryExpression;
};

template <typename Op, operand Left, operand Right>
using fast_binary_base = std::conditional_t<
    gives_integer(Left) && gives_integer(Right), integer_operation_of<fast_binary<Op, Left, Right>>,
    std::conditional_t<Left == operand::local, assigned_binary<Op, Left, Right>, BinaryExpression>>;

template <typename Op, operand Left, operand Right>
class fast_binary final : public fast_binary_base<Op, Left, Right> {
public:
    static constexpr bool is_operation = gives_integer(Left) && gives_integer(Right);
    // Only a division or a remainder stands in a site (placed).
    static constexpr bool divides = is_division<Op>;

    // `chain`, when given, adds the whole chain of "+" this node ends (below, sum_chain).
    fast_binary(const BinaryExpression& node, code_ptr chain)
        : fast_binary_base<Op, Left, Right>(node.op, node.left, node.right, node.source_line()),
          chain_(std::move(chain)),
          operands_(node) {}

    [[gnu::flatten]] value evaluate(ExecutionContext& context) const override {
        if constexpr (is_operation) {
            const integer_result r = integer(context);
            if (r.known) [[likely]]
                return value(r.integer);
            return value_of_operation(context);
        } else {
            return apply<value>(context, [this](const value& l, const value& r) {
                return applied_to_object<Op>(*this, l, r);
            });
        }
    }

    [[gnu::flatten]] bool test(ExecutionContext& context) const override {
        if constexpr (is_operation) {
            const integer_result r = integer(context);
            if (r.known) [[likely]]
                return r.integer != 0;
            return operation_truth(context);
        } else {
            return apply<bool>(context, [this](const value& l, const value& r) {
                return static_cast<bool>(applied_to_object<Op>(*this, l, r));
            });
        }
    }

    // Declared by the base only for operations, so it cannot say `override` in every instance.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    integer_result integer(ExecutionContext& context) const {
        return operands_.integer(context);
    }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    integer_operands<Op, Left, Right> reading() const {
        return operands_;
    }

private:
    // An operation's value when an operand holds an object (a join of two strings): operands
    // read in place go straight to the operator, as the generic node would give them to it. A
    // chain of "+" over strings is joined at once, not one string per "+". A test takes it out
    // of line, so that a test on integers needs no frame of its own; a value takes it in place,
    // a join of strings being as common as a sum.
    [[gnu::noinline]] bool operation_truth(ExecutionContext& context) const {
        return static_cast<bool>(value_of_operation(context));
    }

    [[gnu::always_inline]] value value_of_operation(ExecutionContext& context) const {
        const std::size_t left_slot = operands_.left.slot;
        if constexpr (Left == operand::local && Right == operand::local) {
            // A string operand cannot change while the operator works: it is read where it is.
            const value& right_value = context.locals[operands_.right.slot];
            if (string_object::of(right_value))
                return applied_to_object<Op>(*this, context.locals[left_slot], right_value);
            return applied_to_object<Op>(*this, context.locals[left_slot], value(right_value));
        } else if constexpr (Left == operand::local &&
                             (Right == operand::constant || Right == operand::divisor))
            return applied_to_object<Op>(*this, context.locals[left_slot],
                                         value(integer_of(this->right)));
        else if (chain_)
            return chain_->evaluate(context);
        else
            return BinaryExpression::evaluate(context);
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
                    return operands_.compute(l.integer, operands_.right.constant);
                return slow(l, value(integer_of(this->right)));
            });
        } else if constexpr (Right == operand::literal) {
            // An object: the operator takes it where it stands.
            const value& r = static_cast<const Literal&>(*this->right).constant;
            return with_left<Result>(context, [&](const value& l) -> Result { return slow(l, r); });
        } else {
            const value r = Right == operand::local ? context.locals[operands_.right.slot]
                                                    : this->right->evaluate(context);
            return with_left<Result>(context, [&](const value& l) -> Result {
                if (!l.object && !r.object) [[likely]]
                    return operands_.compute(l.integer, r.integer);
                return slow(l, r);
            });
        }
    }

    template <typename Result, typename Then>
    Result with_left(ExecutionContext& context, const Then& then) const {
        if constexpr (Left == operand::local) {
            return then(context.locals[operands_.left.slot]);
        } else {
            const value l = this->left->evaluate(context);
            return then(l);
        }
    }

    code_ptr chain_;  // the sum_chain of this node, or null
    integer_operands<Op, Left, Right> operands_;
};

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
          list_slot_(slot_of(node.left)),
          index_(node.right) {}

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

    const index_operation& reading() const { return *this; }

private:
    // The element, or null where the generic evaluation must answer. The index goes first, as
    // the right operand does.
    const value* find(ExecutionContext& context) const {
        std::int32_t index = 0;
        if (!index_.read(context, index)) [[unlikely]]
            return nullptr;
        return element_at(context.locals[list_slot_], index);
    }

    std::size_t list_slot_;
    integer_operand<Right> index_;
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

// The values of the operands of a chain that are evaluated, made in place last to first, as the
// operands are evaluated: from the start where there are at most N, else in memory of their own.
template <std::size_t N>
class evaluated_operands {
public:
    explicit evaluated_operands(std::size_t count)
        : values_(count <= N ? reinterpret_cast<value*>(inline_) : allocated(count)),
          first_(count),
          count_(count) {}
    ~evaluated_operands() {
        for (std::size_t i = first_; i < count_; ++i)
            std::destroy_at(values_ + i);
        if (values_ != reinterpret_cast<value*>(inline_))
            ::operator delete(values_);
    }
    evaluated_operands(const evaluated_operands&) = delete;
    evaluated_operands& operator=(const evaluated_operands&) = delete;

    // Makes the value of operand i, the one before those made, by `evaluate`.
    template <typename Evaluate>
    [[gnu::always_inline]] const value& make(std::size_t i, const Evaluate& evaluate) {
        value* const made = ::new (static_cast<void*>(values_ + i)) value(evaluate());
        first_ = i;
        return *made;
    }
    const value& operator[](std::size_t i) const noexcept { return values_[i]; }

private:
    static value* allocated(std::size_t count) {
        return static_cast<value*>(::operator new(count * sizeof(value)));
    }

    alignas(value) unsigned char inline_[N * sizeof(value)];
    value* values_;
    std::size_t first_;  // the first made
    std::size_t count_;
};

// `a + b + c + d`, a left-grouped chain of "+" over at least three operands of which one is no
// integer operation (a string, a call, an element): the operands are evaluated last to first,
// as the nested nodes evaluate them, and then added first to last. Locals and literals are read
// in place once the others are evaluated (a local only where no operand to its left may assign
// it), so that a join of them takes no reference it gives back. Integers are summed as they
// come, whatever the operands, as the integers they are; strings are joined into one new string,
// charged to the budget as the joins one by one would be; anything else goes through the
// operator function step by step, which raises what the nested nodes raise at the same step.
class sum_chain final : public BinaryExpression, public assigned_in_place<sum_chain> {
public:
    explicit sum_chain(const BinaryExpression& node)
        : BinaryExpression(node.op, node.left, node.right, node.source_line()) {
        gather(*left);
        add_operand(*right);
        lines_.push_back(source_line());
        for (std::size_t i = operands_.size(); i-- > 0;) {
            const operand& o = operands_[i];
            if (o.kind == place::evaluated)
                evaluated_nodes_.push_back(o.node);
            else
                in_place_.push_back(i);
        }
    }

    // Whether the node is a sum that a chain can take apart.
    static bool is_sum(const Code& node) {
        const auto* binary = dynamic_cast<const BinaryExpression*>(&node);
        return binary && binary->op == op_add;
    }

    value evaluate(ExecutionContext& context) const override {
        evaluated_operands<inline_operands> evaluated(evaluated_nodes_.size());
        // The evaluated operands, last to first, then those read in place: while all are
        // integers, their sum is kept as they come.
        std::int32_t sum = 0;
        bool integers = true;
        std::size_t i = evaluated_nodes_.size();
        for (const Code* node : evaluated_nodes_) {
            const value& v = evaluated.make(--i, [&] { return node->evaluate(context); });
            integers = integers && !v.object;
            sum = integer_ops::add(sum, v.integer);
        }
        // Read after every call has run: a call may move the frame the locals stand in.
        const auto at = [&](std::size_t k) -> const value& {
            const operand& o = operands_[k];
            return o.kind == place::local       ? context.locals[o.index]
                   : o.kind == place::evaluated ? evaluated[o.index]
                                                : *o.constant;
        };
        for (const std::size_t k : in_place_) {
            const value& v = at(k);
            integers = integers && !v.object;
            sum = integer_ops::add(sum, v.integer);
        }
        if (integers) [[likely]]
            return value(sum);
        return with_objects(at);
    }

private:
    enum class place : std::uint8_t { local, literal, evaluated };
    struct operand {
        place kind;
        std::size_t index;      // the local's slot, or the place among those evaluated
        const value* constant;  // a literal's
        const Code* node;       // owned by the nested nodes
    };

    // Operands evaluated whose values have room in the chain's run without an allocation.
    static constexpr std::size_t inline_operands = 8;

    // The sum of operands of which one holds an object, each read by `at`: a join of strings, or
    // the steps of the operator function.
    template <typename At>
    value with_objects(const At& at) const {
        const std::size_t n = operands_.size();
        // The texts of the strings, kept for a join of them all.
        boost::container::small_vector<std::string_view, 8> parts(n);
        bool strings = true;
        for (std::size_t i = 0; i < n && strings; ++i) {
            const string_object* s = string_object::of(at(i));
            strings = s != nullptr;
            if (s)
                parts[i] = s->text();
        }
        if (strings)
            return joined({parts.data(), n});
        // An operator function may run what moves the locals' frame: the operands are held.
        boost::container::small_vector<value, 8> held(n);
        for (std::size_t i = 0; i < n; ++i)
            held[i] = at(i);
        value sum = held[0];
        for (std::size_t i = 1; i < n; ++i)
            sum = added_on(sum, held[i], lines_[i - 1]);
        return sum;
    }

    // A local to the right of an operand evaluated is read at its turn: that operand, evaluated
    // after it, may assign it (`(x = "b") + x + "c"`).
    void add_operand(const Code& node) {
        const auto* local = dynamic_cast<const LocalVariable*>(&node);
        if (local && evaluated_ == 0) {
            operands_.push_back(
                {place::local, static_cast<std::size_t>(local->slot), nullptr, &node});
        } else if (const auto* literal = dynamic_cast<const Literal*>(&node)) {
            operands_.push_back({place::literal, 0, &literal->constant, &node});
        } else {
            operands_.push_back({place::evaluated, evaluated_++, nullptr, &node});
        }
    }

    void gather(const Code& node) {
        if (const auto* chain = dynamic_cast<const sum_chain*>(&node)) {
            for (const operand& o : chain->operands_)
                add_operand(*o.node);
            lines_.insert(lines_.end(), chain->lines_.begin(), chain->lines_.end());
        } else if (is_sum(node)) {
            const auto& sum = static_cast<const BinaryExpression&>(node);
            gather(*sum.left);
            add_operand(*sum.right);
            lines_.push_back(sum.source_line());
        } else {
            add_operand(node);
        }
    }

    // One step of the sum; as applied<add_op>, a string to the left goes plainly.
    static value added_on(const value& l, const value& r, std::int32_t line) {
        return l.object ? apply_binary(op_add, l, r) : misapplied_at(op_add, l, r, line);
    }

    static value joined(std::span<const std::string_view> parts) {
        // Each partial join the nested nodes would make costs its size.
        if (script_budget::installed()) {
            std::size_t size = parts[0].size();
            for (std::size_t i = 1; i < parts.size(); ++i) {
                size += parts[i].size();
                script_budget::spend(size);
            }
        }
        return value(string_object::joined(parts));
    }

    std::vector<operand> operands_;  // first to last
    std::size_t evaluated_ = 0;      // the operands neither locals nor literals
    // The line of each "+", the one that adds operand i + 1 first, for the errors of each step.
    std::vector<std::int32_t> lines_;
    // The nodes of the operands evaluated, last to first, as they are evaluated; the places of
    // the others, last to first.
    std::vector<const Code*> evaluated_nodes_;
    std::vector<std::size_t> in_place_;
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
            if (integer_ops::constant_divisor::applies_to(integer_of(node.right)))
                return fast_binary_of<Op, Left, operand::divisor>(node, chain);
        }
        return fast_binary_of<Op, Left, operand::constant>(node, chain);
    }
    if (is_local(node.right))
        return fast_binary_of<Op, Left, operand::local>(node, chain);
    // `name == "door"`: a comparison with a string literal, which the other operators seldom
    // have.
    if constexpr (Left != operand::operation && is_equality<Op>) {
        if (dynamic_cast<const Literal*>(node.right.get()) && !is_integer_literal(node.right))
            return fast_binary_of<Op, Left, operand::literal>(node, chain);
    }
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
    if (as_operation(node.left) &&
        (is_local(node.right) || is_integer_literal(node.right) || as_operation(node.right)))
        return with_right<Op, operand::operation>(node, chain);
    return with_right<Op, operand::node>(node, chain);
}

}  // namespace

code_ptr specialise(std::shared_ptr<const DivisionSite> node) {
    if (const integer_operation* operation = as_operation(node->inner))
        return operation->placed(std::move(node));
    return node;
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
