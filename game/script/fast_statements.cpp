// Faster forms of statements: blocks, returns, "if" and assignments of locals.

#include "game/script/fast_nodes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/script/execution_context.hpp"
#include "game/script/fast_operations.hpp"
#include "game/script/for_loop.hpp"
#include "game/script/integer_ops.hpp"

namespace tarvine::corvel {

namespace {

using namespace fast_forms;

// Blocks of up to this many statements are unrolled.
constexpr std::size_t unrolled_statements = 8;

// Which statements of a block may leave the return signal: all, none or some of them.
enum class block_returns { all, none, some };

// A block whose statements a loop can run in place of a call of the block (loop_over_block).
class loopable_block : public MultiStatement {
public:
    using MultiStatement::MultiStatement;
    // The form of the loop with this block as its body.
    virtual code_ptr looped(const ForStatement& loop) const = 0;
};

template <std::size_t N, block_returns Returns>
class loop_over_block;

// A block of a few statements, unrolled: each statement is called from a place of its own, which
// the processor's branch prediction can follow, and the return signal is looked at only after
// the statements that can raise it (bit i of returns_ for statement i, where only some can).
template <std::size_t N, block_returns Returns>
class fast_block final : public loopable_block {
public:
    explicit fast_block(const MultiStatement& node) : loopable_block(node.statements) {
        for (std::size_t i = 0; i < N; ++i) {
            nodes_[i] = &statements[i]->executed();
            if (nodes_[i]->may_return())
                returns_ |= 1u << i;
        }
    }

    void execute(ExecutionContext& context) const override { run(context); }
    // The statements run, called from where this is.
    [[gnu::always_inline]] void run(ExecutionContext& context) const { execute_from<0>(context); }

    code_ptr looped(const ForStatement& loop) const override {
        return std::make_shared<const loop_over_block<N, Returns>>(loop, *this);
    }

private:
    template <std::size_t I>
    void execute_from(ExecutionContext& context) const {
        nodes_[I]->execute(context);
        if constexpr (I + 1 < N) {
            if constexpr (Returns == block_returns::all) {
                if (context.returning())
                    return;
            } else if constexpr (Returns == block_returns::some) {
                if ((returns_ & (1u << I)) != 0 && context.returning())
                    return;
            }
            execute_from<I + 1>(context);
        }
    }

    std::array<const Code*, N> nodes_{};  // owned by the statement list
    std::uint32_t returns_ = 0;           // bit i: statement i may return
};

// A loop whose body is a block of a few statements: each pass calls the statements from the
// loop's own step, a call of the block's node fewer (counted loops pass through a few statements
// each time round, and that call was one in four or five of a pass).
template <std::size_t N, block_returns Returns>
class loop_over_block final : public ForStatement {
public:
    loop_over_block(const ForStatement& node, const fast_block<N, Returns>& block)
        : ForStatement(node.slot, node.sequence, node.body, node.source_line()), block_(block) {}

    void execute(ExecutionContext& context) const override {
        loop<true>(context, [this](ExecutionContext& c) { block_.run(c); });
    }

private:
    const fast_block<N, Returns>& block_;  // the body, owned by the node
};

// The unrolled block of N statements; none of fewer than 2.
template <std::size_t N>
code_ptr unrolled_block(const MultiStatement& node) {
    std::size_t returning = 0;
    for (std::size_t i = 0; i + 1 < N; ++i)
        returning += node.statements[i]->may_return() ? 1 : 0;
    if constexpr (N < 2)
        return nullptr;
    else if (returning == 0)
        return std::make_shared<const fast_block<N, block_returns::none>>(node);
    if (returning == N - 1)
        return std::make_shared<const fast_block<N, block_returns::all>>(node);
    return std::make_shared<const fast_block<N, block_returns::some>>(node);
}

// A part of a long block, unrolled (long_block).
code_ptr unrolled_part(std::vector<code_ptr> part) {
    const auto node = std::make_shared<const MultiStatement>(std::move(part));
    return made_for_count<unrolled_statements + 1>(
        node->statements.size(), [&]<std::size_t N>() { return unrolled_block<N>(*node); });
}

// A longer block: its statements in parts of up to unrolled_statements, each part unrolled as a
// short block is, run in a loop. So a long body (a handler's, a large script's) calls most of its
// statements from places of their own, as a short block does, rather than all from one place.
class long_block final : public MultiStatement {
public:
    explicit long_block(const MultiStatement& node) : MultiStatement(node.statements) {
        const std::size_t count = statements.size();
        // As many parts as it takes, of sizes that differ by one at most: no part of one.
        const std::size_t parts = (count + unrolled_statements - 1) / unrolled_statements;
        std::size_t first = 0;
        for (std::size_t k = 0; k < parts; ++k) {
            const std::size_t size = (count - first) / (parts - k);
            const auto from = statements.begin() + static_cast<std::ptrdiff_t>(first);
            code_ptr part = unrolled_part(
                std::vector<code_ptr>(from, from + static_cast<std::ptrdiff_t>(size)));
            steps_.push_back({&part->executed(), part->may_return()});
            parts_.push_back(std::move(part));
            first += size;
        }
    }

    void execute(ExecutionContext& context) const override {
        for (const step& s : steps_) {
            s.node->execute(context);
            if (s.returns && context.returning())
                return;
        }
    }

private:
    struct step {
        const Code* node;  // owned by parts_
        bool returns;
    };
    std::vector<code_ptr> parts_;
    std::vector<step> steps_;
};

// "return name" and "return 0": the local or the integer constant read in place.
template <operand Source>
class return_in_place final : public ReturnStatement {
public:
    explicit return_in_place(const ReturnStatement& node)
        : ReturnStatement(node.expression, node.assigned_end), source_(expression) {}

    void execute(ExecutionContext& context) const override {
        if constexpr (Source == operand::local)
            signal(context, context.locals[source_.slot]);
        else
            signal(context, value(source_.constant));
    }

private:
    integer_operand<Source> source_;
};

// "return a + b" and the other operators over two nodes, such as a recursive function's
// `return f(n - 1) + f(n - 2)`: the operation is done here, a call of a node fewer per run. The
// right operand goes first, as for the operation's own node.
template <typename Op>
class return_binary final : public ReturnStatement {
public:
    explicit return_binary(const ReturnStatement& node)
        : ReturnStatement(node.expression, node.assigned_end),
          binary_(static_cast<const BinaryExpression&>(*expression)),
          left_(binary_.left.get()),
          right_(binary_.right.get()) {}

    [[gnu::flatten]] void execute(ExecutionContext& context) const override {
        const value r = right_->evaluate(context);
        const value l = left_->evaluate(context);
        if (!l.object && !r.object) [[likely]]
            signal(context, value(Op::apply(l.integer, r.integer)));
        else
            signal(context, applied<Op>(binary_, l, r));
    }

private:
    const BinaryExpression& binary_;  // the expression, owned by the statement
    const Code* left_;                // its operands, owned by it
    const Code* right_;
};

// "if a < b and c < d:" and "or": the two sides are tested here, as the logical node tests them,
// each one call of its node fewer.
template <bool And>
class if_logical final : public if_in_place<if_logical<And>> {
public:
    if_logical(const IfStatement& node, const Code& left, const Code& right)
        : if_in_place<if_logical>(node), left_(left), right_(right) {}

    decision decide(ExecutionContext& context) const {
        if constexpr (And)
            return decided(left_.test(context) && right_.test(context));
        else
            return decided(left_.test(context) || right_.test(context));
    }

private:
    const Code& left_;  // the condition's sides, owned by it
    const Code& right_;
};

// "if name:": the local's truth is read in place.
class if_local final : public if_in_place<if_local> {
public:
    explicit if_local(const IfStatement& node)
        : if_in_place<if_local>(node), slot_(slot_of(condition)) {}

    decision decide(ExecutionContext& context) const {
        return decided(static_cast<bool>(context.locals[slot_]));
    }

private:
    std::size_t slot_;
};

// `name = other` and `name = 3`: the value is copied where it stands.
template <operand Source>
class assign_in_place final : public LocalAssignment {
public:
    explicit assign_in_place(const LocalAssignment& node)
        : LocalAssignment(node.slot, node.expression),
          slot_(static_cast<std::size_t>(slot)),
          source_(expression) {}

    value evaluate(ExecutionContext& context) const override {
        execute(context);
        return context.locals[slot_];
    }

    void execute(ExecutionContext& context) const override {
        if constexpr (Source == operand::local)
            context.locals[slot_] = context.locals[source_.slot];
        else
            context.locals[slot_] = value(source_.constant);
    }

private:
    std::size_t slot_;
    integer_operand<Source> source_;  // the expression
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
        fast_forms::store_local(context, slot_, expression->evaluate(context));
    }

private:
    std::size_t slot_;
};

// Whether running the node always leaves the return signal, unless it raises: a return, a block
// with such a statement, an "if" whose branches both are such.
bool always_returns(const Code& node) {
    if (dynamic_cast<const ReturnStatement*>(&node))
        return true;
    if (const auto* block = dynamic_cast<const MultiStatement*>(&node))
        return std::ranges::any_of(block->statements, [](const code_ptr& statement) {
            return always_returns(*statement);
        });
    if (const auto* choice = dynamic_cast<const IfStatement*>(&node))
        return choice->else_branch && always_returns(*choice->then_branch) &&
               always_returns(*choice->else_branch);
    return false;
}

// A block as its count of statements runs it best.
code_ptr block_form(std::shared_ptr<const MultiStatement> node) {
    const std::size_t count = node->statements.size();
    if (count < 2)
        return node;
    code_ptr made = made_for_count<unrolled_statements + 1>(
        count, [&]<std::size_t N>() { return unrolled_block<N>(*node); });
    return made ? made : std::make_shared<const long_block>(*node);
}

// A block with a guard, `if C: return X` and more statements after it: run as `if C: return X
// else: (the rest)`, so that nothing looks for the return signal after the guard and the common
// run of a short function (a test, then one branch) goes through no block. Prints as the block.
class guarded_block final : public MultiStatement {
public:
    guarded_block(const MultiStatement& node, code_ptr run)
        : MultiStatement(node.statements), run_(std::move(run)) {}

    void execute(ExecutionContext& context) const override { run_->execute(context); }
    const Code& executed() const override { return run_->executed(); }

private:
    code_ptr run_;  // the same statements, the guard taking the rest as its "else"
};

// The guarded form of the block, or null when it has no guard before its last statement. Only
// the first guard is turned: each one turned nests what follows a level deeper, and a block may
// hold any number of them, while the compiler bounds how deep a tree runs.
code_ptr guarded_form(const MultiStatement& node) {
    const std::vector<code_ptr>& statements = node.statements;
    for (std::size_t i = 0; i + 1 < statements.size(); ++i) {
        const auto* guard = dynamic_cast<const IfStatement*>(statements[i].get());
        if (!guard || guard->else_branch || !always_returns(*guard->then_branch))
            continue;
        std::vector<code_ptr> rest(statements.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   statements.end());
        code_ptr otherwise = rest.size() == 1
                                 ? rest.front()
                                 : block_form(std::make_shared<const MultiStatement>(rest));
        code_ptr run = specialise(std::make_shared<const IfStatement>(
            guard->condition, guard->then_branch, std::move(otherwise)));
        if (i > 0) {
            std::vector<code_ptr> before(statements.begin(),
                                         statements.begin() + static_cast<std::ptrdiff_t>(i));
            before.push_back(std::move(run));
            run = block_form(std::make_shared<const MultiStatement>(std::move(before)));
        }
        return std::make_shared<const guarded_block>(node, std::move(run));
    }
    return nullptr;
}

}  // namespace

code_ptr specialise(std::shared_ptr<const LocalAssignment> node) {
    if (is_local(node->expression))
        return std::make_shared<const assign_in_place<operand::local>>(*node);
    if (is_integer_literal(node->expression))
        return std::make_shared<const assign_in_place<operand::constant>>(*node);
    if (const integer_operation* operation = as_operation(node->expression))
        return operation->assigned(*node);
    if (const auto* in_place = dynamic_cast<const assignable_node*>(node->expression.get()))
        return in_place->assigned(*node);
    // `name = f(...)`: calls mostly give integers, as operators do.
    const Code* expression = node->expression.get();
    const auto* binary = dynamic_cast<const BinaryExpression*>(expression);
    if ((binary && binary->op != op_index) || dynamic_cast<const FuncCall*>(expression) ||
        dynamic_cast<const MethodCall*>(expression))
        return std::make_shared<const assign_value>(*node);
    return node;
}

code_ptr specialise(std::shared_ptr<const IfStatement> node) {
    if (is_local(node->condition))
        return std::make_shared<const if_local>(*node);
    if (const auto* both = dynamic_cast<const AndExpression*>(node->condition.get()))
        return std::make_shared<const if_logical<true>>(*node, *both->left, *both->right);
    if (const auto* either = dynamic_cast<const OrExpression*>(node->condition.get()))
        return std::make_shared<const if_logical<false>>(*node, *either->left, *either->right);
    if (const integer_operation* operation = as_operation(node->condition))
        return operation->tested(*node);
    return node;
}

code_ptr specialise(std::shared_ptr<const MultiStatement> node) {
    if (code_ptr guarded = guarded_form(*node))
        return guarded;
    return block_form(std::move(node));
}

code_ptr specialise(std::shared_ptr<const ForStatement> node) {
    if (const auto* block = dynamic_cast<const loopable_block*>(node->body.get()))
        return block->looped(*node);
    return node;
}

code_ptr specialise(std::shared_ptr<const ReturnStatement> node) {
    if (is_local(node->expression))
        return std::make_shared<const return_in_place<operand::local>>(*node);
    if (is_integer_literal(node->expression))
        return std::make_shared<const return_in_place<operand::constant>>(*node);
    if (const integer_operation* operation = as_operation(node->expression))
        return operation->returned(*node);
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

}  // namespace tarvine::corvel
