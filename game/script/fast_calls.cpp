// Faster forms of calls: of built-ins, and of methods on locals.

#include "game/script/fast_nodes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game/script/execution_context.hpp"
#include "game/script/fast_operations.hpp"
#include "game/script/integer_ops.hpp"
#include "game/script/list_object.hpp"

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
            } else if (binary->op == op_index && is_local(binary->left) &&
                       is_integer_literal(binary->right)) {
                kind_ = argument_kind::element;
                slot_ =
                    static_cast<std::size_t>(static_cast<const LocalVariable&>(*binary->left).slot);
                constant_ = static_cast<const Literal&>(*binary->right).constant.integer;
            }
        }
    }

    argument_kind kind() const noexcept { return kind_; }

    // The argument's value, as the kind K reads it. Inline in each call node: a call of its own
    // per argument cost as much as the read. `stacked`: the value goes there, a free slot of the
    // value stack at or above its top, the values below it made; null where it goes elsewhere.
    template <argument_kind K>
    [[gnu::always_inline]] value read(ExecutionContext& context, value* stacked) const {
        if constexpr (K == argument_kind::any) {
            switch (kind_) {
                case argument_kind::local:
                    return read<argument_kind::local>(context, stacked);
                case argument_kind::constant:
                    return read<argument_kind::constant>(context, stacked);
                case argument_kind::local_plus:
                    return read<argument_kind::local_plus>(context, stacked);
                case argument_kind::element:
                    return read<argument_kind::element>(context, stacked);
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
            // The class's own type record, compared by address, as indexing in place does.
            corvel::object* held = context.locals[slot_].object.get();
            if (held && &typeid(*held) == &typeid(list_object)) [[likely]] {
                const value_array& elements = static_cast<const list_object*>(held)->elements;
                if (static_cast<std::uint32_t>(constant_) < elements.size()) [[likely]]
                    return elements[static_cast<std::size_t>(constant_)];
            }
        }
        // The values below the slot go on the stack first: the node may raise.
        if (stacked)
            value_stack::set_top(stacked);
        return node_->evaluate(context);
    }

    // Makes the value in `slot`, a free slot of the value stack at or above its top, the values
    // below it made.
    template <argument_kind K>
    [[gnu::always_inline]] void make(ExecutionContext& context, value* slot) const {
        if constexpr (K == argument_kind::any) {
            switch (kind_) {
                case argument_kind::local:
                    return make<argument_kind::local>(context, slot);
                case argument_kind::constant:
                    return make<argument_kind::constant>(context, slot);
                case argument_kind::local_plus:
                    return make<argument_kind::local_plus>(context, slot);
                case argument_kind::element:
                    return make<argument_kind::element>(context, slot);
                default:
                    return make<argument_kind::node>(context, slot);
            }
        } else if constexpr (K == argument_kind::node) {
            // Made before it is placed: the node may run calls, whose values come and go above
            // the slot.
            value_stack::set_top(slot);
            value v = node_->evaluate(context);
            std::construct_at(slot, std::move(v));
        } else {
            ::new (static_cast<void*>(slot)) value(read<K>(context, slot));
        }
    }

private:
    const Code* node_ = nullptr;  // owned by the argument list
    argument_kind kind_ = argument_kind::node;
    std::size_t slot_ = 0;
    std::int32_t constant_ = 0;
};

// Calls with up to this many arguments have a form of their own per count, whose readers are
// called one after the other; those with more read theirs in a loop.
constexpr std::size_t unrolled_arguments = 8;
constexpr std::size_t any_count = unrolled_arguments + 1;

// The readers of a call's N positional arguments (any_count: as many as it has), which push their
// values first to last; the kind of a single one is K where that is known.
template <std::size_t N, argument_kind K>
class argument_readers {
public:
    explicit argument_readers(const argument_list& arguments) {
        if constexpr (N == any_count) {
            for (const code_ptr& argument : arguments.arguments)
                readers_.emplace_back(argument.get());
        } else {
            for (std::size_t i = 0; i < N; ++i)
                readers_[i] = argument_reader(arguments.arguments[i].get());
        }
    }

    // The room they take on the value stack, where they will start.
    [[gnu::always_inline]] value* room() const {
        return value_stack::room_for(N == any_count ? readers_.size() : N);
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

    // `call` given their values in place, first to last, for a callee that only reads them (a
    // method): they stay off the value stack, where no run can take them.
    template <typename Call>
    [[gnu::always_inline]] value read_for(ExecutionContext& context, const Call& call) const {
        static_assert(N != any_count);
        if constexpr (N == 0) {
            return call(std::span<const value>());
        } else {
            return [&]<std::size_t... I>(std::index_sequence<I...>) {
                const value values[] = {readers_[I].template read<K>(context, nullptr)...};
                return call(std::span<const value>(values));
            }
            (std::make_index_sequence<N>());
        }
    }

private:
    std::conditional_t<N == any_count, std::vector<argument_reader>, std::array<argument_reader, N>>
        readers_{};
};

// The values a call pushed, popped when it ends. A run that takes them gives back what it pushed
// above them, so that they are N at the top when the call returns; when it raises, or when an
// argument raises before they are all pushed, what stands above their start.
template <std::size_t N>
class pushed_arguments {
public:
    explicit pushed_arguments(value* start) noexcept : start_(start) {}
    [[gnu::always_inline]] ~pushed_arguments() { value_stack::pop_to(start_); }
    pushed_arguments(const pushed_arguments&) = delete;
    pushed_arguments& operator=(const pushed_arguments&) = delete;

    std::span<value> values() const noexcept {
        if constexpr (N == any_count)
            return {start_, value_stack::top()};
        else
            return {start_, N};
    }

    value* start() const noexcept { return start_; }

private:
    value* start_;
};

// A call of a built-in with N arguments and no rest.
template <std::size_t N, argument_kind K = argument_kind::any>
class builtin_call final : public FuncCall {
public:
    explicit builtin_call(const FuncCall& node)
        : FuncCall(node.function, node.arguments, node.source_line()),
          index_(static_cast<std::uint32_t>(function)),
          readers_(arguments) {}

    // A call standing as a statement: its value is dropped here, with no call of evaluate
    // through the node's table.
    void execute(ExecutionContext& context) const override { builtin_call::evaluate(context); }

    [[gnu::flatten]] value evaluate(ExecutionContext& context) const override {
        const pushed_arguments<N> pushed(readers_.room());
        readers_.push(context, pushed.start());
        value result = context.call_builtin(index_, pushed.values());
        if constexpr (N != any_count)
            value_stack::pop_exactly<N>(pushed.start());
        return result;
    }

private:
    std::uint32_t index_;
    argument_readers<N, K> readers_;
};

// `name.method(...)` with N arguments and no rest: the receiver and the arguments are read as
// the generic call reads them, receiver first, without calls of their nodes.
template <std::size_t N>
class method_on_local final : public MethodCall {
public:
    explicit method_on_local(const MethodCall& node)
        : MethodCall(node.target, node.name, node.arguments, node.source_line()),
          slot_(static_cast<std::size_t>(static_cast<const LocalVariable&>(*target).slot)),
          readers_(arguments) {}

    void execute(ExecutionContext& context) const override { method_on_local::evaluate(context); }

    value evaluate(ExecutionContext& context) const override {
        // Held while the method runs, whatever the method does to the local.
        const value receiver = context.locals[slot_];
        if constexpr (N == any_count) {
            const pushed_arguments<N> pushed(readers_.room());
            readers_.push(context, pushed.start());
            return call_method_of(receiver, name, pushed.values(), source_line());
        } else {
            return readers_.read_for(context, [&](std::span<const value> values) {
                return call_method_of(receiver, name, values, source_line());
            });
        }
    }

private:
    std::size_t slot_;
    argument_readers<N, argument_kind::any> readers_;
};

// The form of Node for its count of arguments.
template <template <std::size_t> class Form, typename Node>
code_ptr for_count(const Node& node) {
    const std::size_t count = node.arguments.arguments.size();
    code_ptr made;
    [&]<std::size_t... N>(std::index_sequence<N...>) {
        (void)((count == N && (made = std::make_shared<const Form<N>>(node), true)) || ...);
    }
    (std::make_index_sequence<unrolled_arguments + 1>());
    return made ? made : std::make_shared<const Form<any_count>>(node);
}

}  // namespace

code_ptr specialise(std::shared_ptr<const FuncCall> node) {
    if (node->arguments.rest)
        return node;
    if (node->arguments.arguments.size() != 1)
        return for_count<builtin_call>(*node);
    // One argument, the commonest call: its kind is the node's own.
    switch (argument_reader(node->arguments.arguments[0].get()).kind()) {
        case argument_kind::local:
            return std::make_shared<const builtin_call<1, argument_kind::local>>(*node);
        case argument_kind::constant:
            return std::make_shared<const builtin_call<1, argument_kind::constant>>(*node);
        case argument_kind::local_plus:
            return std::make_shared<const builtin_call<1, argument_kind::local_plus>>(*node);
        case argument_kind::element:
            return std::make_shared<const builtin_call<1, argument_kind::element>>(*node);
        case argument_kind::node:
        case argument_kind::any:
            break;
    }
    return std::make_shared<const builtin_call<1, argument_kind::node>>(*node);
}

code_ptr specialise(std::shared_ptr<const MethodCall> node) {
    if (node->arguments.rest || !is_local(node->target))
        return node;
    return for_count<method_on_local>(*node);
}

}  // namespace tarvine::corvel
