// Faster forms of calls: of built-ins, and of methods on locals.

#include "game/script/fast_nodes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/script/execution_context.hpp"
#include "game/script/fast_operations.hpp"
#include "game/script/general_builtins.hpp"
#include "game/script/integer_ops.hpp"

namespace tarvine::corvel {

namespace {

using namespace fast_forms;

// An argument as simple as `n`, `3`, `n - 1` or `l[0]` is read where it stands instead of through
// a call of its node; the node still answers when the local holds an object (for `l[0]`: anything
// but a plain list long enough), and so raises what it raises. `any`: the kind is the reader's,
// looked at as the call runs.
// The compiler tests the kinds in the order of a search over their numbers, the middle one first:
// a local, what calls pass most.
enum class argument_kind : std::uint8_t { node, local_plus, constant, local, element, any };

class argument_reader {
public:
    argument_reader() = default;
    explicit argument_reader(const Code* node) : node_(node) {
        if (const auto* local = dynamic_cast<const LocalVariable*>(node)) {
            kind_ = argument_kind::local;
            slot_ = static_cast<std::size_t>(local->slot);
        } else if (const auto* literal = dynamic_cast<const Literal*>(node);
                   literal && !literal->constant.is_object()) {
            kind_ = argument_kind::constant;
            constant_ = literal->constant.integer;
        } else if (const auto* binary = dynamic_cast<const BinaryExpression*>(node);
                   binary && is_local(binary->left) && is_integer_literal(binary->right)) {
            slot_ = slot_of(binary->left);
            constant_ = integer_of(binary->right);
            if (binary->op == op_add || binary->op == op_subtract)
                kind_ = argument_kind::local_plus;
            else if (binary->op == op_index)
                kind_ = argument_kind::element;
            // Wrapping, n - k is n + (-k) for every k.
            if (binary->op == op_subtract)
                constant_ = integer_ops::negate(constant_);
        }
    }

    argument_kind kind() const noexcept { return kind_; }
    // Whether reading it may run what assigns a local: only a node's evaluation can.
    bool may_assign() const noexcept { return kind_ == argument_kind::node; }

    // The argument's value, as the kind K reads it. Inline in each call node: a call of its own
    // per argument cost as much as the read. Stacked: it goes to `slot`, a free slot of the value
    // stack at or above its top, the values below it made.
    template <argument_kind K, bool Stacked>
    [[gnu::always_inline]] value read(ExecutionContext& context, value* slot) const {
        if constexpr (K == argument_kind::any) {
            switch (kind_) {
                case argument_kind::local:
                    return read<argument_kind::local, Stacked>(context, slot);
                case argument_kind::constant:
                    return read<argument_kind::constant, Stacked>(context, slot);
                case argument_kind::local_plus:
                    return read<argument_kind::local_plus, Stacked>(context, slot);
                case argument_kind::element:
                    return read<argument_kind::element, Stacked>(context, slot);
                default:
                    break;
            }
        } else if constexpr (K == argument_kind::local) {
            return context.locals[slot_];
        } else if constexpr (K == argument_kind::constant) {
            return value(constant_);
        } else if constexpr (K == argument_kind::local_plus) {
            const value& v = context.locals[slot_];
            if (!v.object) [[likely]]
                return value(integer_ops::add(v.integer, constant_));
        } else if constexpr (K == argument_kind::element) {
            if (const value* element = element_at(context.locals[slot_], constant_)) [[likely]]
                return *element;
        }
        if constexpr (!Stacked)
            return node_->evaluate(context);
        else if constexpr (K == argument_kind::node)
            return evaluated_in_line(context, slot);
        else
            return evaluated(context, slot);
    }

    // Makes the value in `slot`, a free slot of the value stack at or above its top, the values
    // below it made.
    template <argument_kind K>
    [[gnu::always_inline]] void make(ExecutionContext& context, value* slot) const {
        ::new (static_cast<void*>(slot)) value(read<K, true>(context, slot));
    }

private:
    // The node's value, which goes to the value stack's `slot`: the slot is the stack's while
    // the node runs, so that calls it makes push their values above it and make theirs in it,
    // and given up again when the node raises. Out of line where the node is one kind among
    // others: it is mostly a call, whose cost hides the call of this.
    [[gnu::noinline]] value evaluated(ExecutionContext& context, value* slot) const {
        return evaluated_in_line(context, slot);
    }
    [[gnu::always_inline]] value evaluated_in_line(ExecutionContext& context, value* slot) const {
        value_stack::set_top(slot + 1);
        try {
            return node_->evaluate(context);
        } catch (...) {
            // The node makes its value where it goes, in the slot: one it made and destroyed as
            // it raised leaves its bytes there, which the stack's 0 replaces.
            value_stack::give_up(slot);
            throw;
        }
    }

    const Code* node_ = nullptr;  // owned by the argument list
    argument_kind kind_ = argument_kind::node;
    std::size_t slot_ = 0;
    std::int32_t constant_ = 0;
};

// Calls with up to this many arguments have a form of their own per count, whose readers are
// called one after the other; those with more read theirs in a loop. The forms per count stay
// because they pay against that loop (bench_script_vs_lua, the script's instructions, with every
// count read in the loop): calls 23% fewer, fib 17%, walk3 and walk4 15%, helpers and members
// 12%, tree_walk 7%, prices 3%. Past 5 no load measured a gain: the built-ins that take more
// (create_corpse, create_item, a transfer point) do far more than read them.
constexpr std::size_t unrolled_arguments = 5;
constexpr std::size_t any_count = unrolled_arguments + 1;

// The values a call pushed, popped when it ends. The callee gives back what it pushed above them
// (a run that takes them, its other locals), whether it returns or raises: they are the top N.
template <std::size_t N>
class pushed_arguments {
public:
    explicit pushed_arguments(value* start) noexcept : start_(start) {}
    // One by one where their count is known.
    [[gnu::always_inline]] ~pushed_arguments() {
        if constexpr (N == any_count)
            value_stack::pop_to(start_);
        else
            value_stack::pop_exactly<N>(start_);
    }
    pushed_arguments(const pushed_arguments&) = delete;
    pushed_arguments& operator=(const pushed_arguments&) = delete;

    std::span<value> values() const noexcept {
        if constexpr (N == any_count)
            return {start_, value_stack::top()};
        else
            return {start_, N};
    }

private:
    value* start_;
};

// The readers of a call's N positional arguments (any_count: as many as it has), which push their
// values first to last; the kind of a single one is K where that is known.
template <std::size_t N, argument_kind K>
class argument_readers {
public:
    explicit argument_readers(const argument_list& arguments) {
        if constexpr (N == any_count)
            readers_.resize(arguments.arguments.size());
        for (std::size_t i = 0; i < readers_.size(); ++i)
            readers_[i] = argument_reader(arguments.arguments[i].get());
    }

    // The room they take on the value stack, where they will start.
    [[gnu::always_inline]] value* room() const {
        if constexpr (N == any_count)
            return value_stack::room_for(readers_.size());
        else
            return value_stack::room_for_few<N>();
    }

    // Makes their values from `start`, the room made for them, and pushes them: the stack's top
    // covers those made before one whose node may raise.
    [[gnu::always_inline]] void push(ExecutionContext& context, value* start) const {
        if constexpr (N == any_count) {
            value* slot = start;
            for (const argument_reader& reader : readers_)
                reader.make<argument_kind::any>(context, slot++);
            value_stack::set_top(slot);
        } else {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (readers_[I].template make<K>(context, start + I), ...);
            }
            (std::make_index_sequence<N>());
            value_stack::set_top(start + N);
        }
    }

    // `call` given their values, first to last. Stacked: they are pushed onto the value stack,
    // where a run can take them as its locals; else they stay in place here, for a callee that
    // runs none with them (a method, a built-in of the general table).
    template <bool Stacked, typename Call>
    [[gnu::always_inline]] value with_values(ExecutionContext& context, const Call& call) const {
        if constexpr (N == any_count) {
            value* const start = room();
            const pushed_arguments<N> pushed(start);
            push(context, start);
            return call(pushed.values());
        } else if constexpr (Stacked) {
            value* const start = room();
            try {
                push(context, start);
            } catch (...) {
                value_stack::pop_to(start);
                throw;
            }
            // The callee gives back what it pushed above them, whether it returns or raises.
            const pushed_arguments<N> pushed(start);
            return call(pushed.values());
        } else if constexpr (N == 0) {
            return call(std::span<value>());
        } else {
            std::array<value, N> values = read_in_place(context, std::make_index_sequence<N>());
            return call(std::span<value>(values));
        }
    }

private:
    // Their values where they are read, first to last. A function of its own rather than a
    // lambda, so that it is always inline: a lambda the compiler took out of line once a second
    // form (the assignment in place) used the method call's, a call per method call.
    template <std::size_t... I>
    [[gnu::always_inline]] std::array<value, N> read_in_place(ExecutionContext& context,
                                                              std::index_sequence<I...>) const {
        return {readers_[I].template read<K, false>(context, nullptr)...};
    }

    std::conditional_t<N == any_count, std::vector<argument_reader>, std::array<argument_reader, N>>
        readers_{};
};

// A call of a built-in with N arguments and no rest; Stacked for one that may run a function of
// the script's with them, past the general table.
template <std::size_t N, argument_kind K = argument_kind::any, bool Stacked = true>
class builtin_call final : public FuncCall, public assigned_in_place<builtin_call<N, K, Stacked>> {
public:
    explicit builtin_call(const FuncCall& node)
        : FuncCall(node.function, node.arguments, node.source_line()),
          index_(static_cast<std::uint32_t>(function)),
          readers_(arguments) {}

    // A call standing as a statement: its value is dropped here, with no call of evaluate
    // through the node's table.
    void execute(ExecutionContext& context) const override { builtin_call::evaluate(context); }

    [[gnu::flatten]] value evaluate(ExecutionContext& context) const override {
        return readers_.template with_values<Stacked>(
            context, [&](std::span<value> values) { return context.call_builtin(index_, values); });
    }

private:
    std::uint32_t index_;
    argument_readers<N, K> readers_;
};

// `name.method(...)` with N arguments and no rest: the receiver and the arguments are read as
// the generic call reads them, receiver first, without calls of their nodes. It stays because it
// pays against the generic call (instructions): nested_calls 44% fewer, appends 36%, calls 29%,
// objects 20%, members 15%, methods 10%; its arguments stay in place rather than on the value
// stack, which the method does not run a function with, for 4% to 9% of those.
//
// Held where an argument may assign the local (a node's: `m.move(i % 3 - 1)`, as common as any):
// the arguments come after the receiver, which they do not change, so it is held from before
// they run. Else it is read where it stands once they are read: nothing assigns the local while
// the method runs, which is given no context, and this frame stays where it is until the call
// ends (value_stack.hpp). A form of each, chosen as the node is made: the one test of either
// inside a single form cost each of them a larger frame.
template <std::size_t N, bool Held>
class method_on_local final : public MethodCall,
                              public assigned_in_place<method_on_local<N, Held>> {
public:
    explicit method_on_local(const MethodCall& node)
        : MethodCall(node.target, node.name, node.arguments, node.source_line()),
          slot_(slot_of(target)),
          readers_(arguments) {}

    void execute(ExecutionContext& context) const override { method_on_local::evaluate(context); }

    value evaluate(ExecutionContext& context) const override {
        if constexpr (Held) {
            const value receiver = context.locals[slot_];
            return readers_.template with_values<false>(context, [&](std::span<value> values) {
                return call_method_of(receiver, name, values, source_line());
            });
        } else {
            return readers_.template with_values<false>(context, [&](std::span<value> values) {
                return call_method_of(context.locals[slot_], name, values, source_line());
            });
        }
    }

private:
    std::size_t slot_;
    argument_readers<N, argument_kind::any> readers_;
};

template <std::size_t N>
using method_on_held_local = method_on_local<N, true>;
template <std::size_t N>
using method_on_local_in_place = method_on_local<N, false>;

// The form of Node for its count of arguments.
template <template <std::size_t> class Form, typename Node>
code_ptr for_count(const Node& node) {
    code_ptr made = made_for_count<unrolled_arguments + 1>(
        node.arguments.arguments.size(),
        [&]<std::size_t N>() -> code_ptr { return std::make_shared<const Form<N>>(node); });
    return made ? made : std::make_shared<const Form<any_count>>(node);
}

// The forms of calls of built-ins, Stacked or not.
template <bool Stacked>
struct builtin_forms {
    template <std::size_t N>
    using of_count = builtin_call<N, argument_kind::any, Stacked>;

    static code_ptr of(const FuncCall& node) {
        if (node.arguments.arguments.size() != 1)
            return for_count<of_count>(node);
        // One argument, the commonest call, read by its own kind where that paid against reading
        // it by the kind it has (instructions): a local plus a constant, fib's `fib(n - 1)`, 4%
        // fewer in fib; a local, `abs(i)`, 3% in calls; a node, `abs(a - b)`, 2% in methods. A
        // constant or an element measured no gain: they are read by the kind they have.
        const auto one = [&]<argument_kind K>() -> code_ptr {
            return std::make_shared<const builtin_call<1, K, Stacked>>(node);
        };
        code_ptr made =
            made_for<argument_kind::local, argument_kind::local_plus, argument_kind::node>(
                argument_reader(node.arguments.arguments[0].get()).kind(), one);
        return made ? made : for_count<of_count>(node);
    }
};

}  // namespace

code_ptr specialise(std::shared_ptr<const FuncCall> node) {
    if (node->arguments.rest)
        return node;
    if (static_cast<std::size_t>(node->function) < general_builtins.size())
        return builtin_forms<false>::of(*node);
    return builtin_forms<true>::of(*node);
}

code_ptr specialise(std::shared_ptr<const MethodCall> node) {
    if (node->arguments.rest || !is_local(node->target))
        return node;
    const bool held = std::ranges::any_of(node->arguments.arguments, [](const code_ptr& argument) {
        return argument_reader(argument.get()).may_assign();
    });
    return held ? for_count<method_on_held_local>(*node)
                : for_count<method_on_local_in_place>(*node);
}

}  // namespace tarvine::corvel
