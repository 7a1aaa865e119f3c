// Faster forms of calls: of built-ins, and of methods on locals.

#include "game/script/fast_nodes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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
// but a plain list long enough), and so raises what it raises.
// The compiler tests the kinds in the order of a search over their numbers, the middle one first:
// a local, what calls pass most.
enum class argument_kind : std::uint8_t { node, local_plus, constant, local, element };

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

    // Inline in each call node: a call of its own per argument cost as much as the read.
    [[gnu::always_inline]] value read(ExecutionContext& context) const {
        switch (kind_) {
            case argument_kind::local:
                return read_as<argument_kind::local>(context);
            case argument_kind::constant:
                return read_as<argument_kind::constant>(context);
            case argument_kind::local_plus:
                return read_as<argument_kind::local_plus>(context);
            case argument_kind::element:
                return read_as<argument_kind::element>(context);
            case argument_kind::node:
                break;
        }
        return node_->evaluate(context);
    }

    // As read, for an argument known to be of the kind K.
    template <argument_kind K>
    [[gnu::always_inline]] value read_as(ExecutionContext& context) const {
        if constexpr (K == argument_kind::local) {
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
        value values[] = {reader_.read_as<K>(context)};
        return context.call_builtin(index_, values);
    }

    // A call standing as a statement: its value is dropped here, with no call of evaluate
    // through the node's table.
    void execute(ExecutionContext& context) const override { call_with_one::evaluate(context); }

private:
    std::uint32_t index_;
    argument_reader reader_;
};

// Calls with up to this many arguments have a form of their own per count, whose values stay
// in place; those with more read theirs into a vector.
constexpr std::size_t unrolled_arguments = 8;

// The readers of a call's positional arguments.
template <std::size_t N>
std::array<argument_reader, N> readers_of(const argument_list& arguments) {
    std::array<argument_reader, N> readers{};
    for (std::size_t i = 0; i < N; ++i)
        readers[i] = argument_reader(arguments.arguments[i].get());
    return readers;
}

// A call of a built-in with N arguments and no rest: the values stay in place and go straight
// to the context.
template <std::size_t N>
class fast_call final : public FuncCall {
public:
    explicit fast_call(const FuncCall& node)
        : FuncCall(node.function, node.arguments, node.source_line()),
          index_(static_cast<std::uint32_t>(function)),
          readers_(readers_of<N>(arguments)) {}

    void execute(ExecutionContext& context) const override { fast_call::evaluate(context); }

    // Flattened, as call_with_one's: left to itself the compiler calls out for each copy of a
    // local, which costs more than the copy.
    [[gnu::flatten]] value evaluate(ExecutionContext& context) const override {
        return call(context, std::make_index_sequence<N>());
    }

private:
    // The values of the arguments, first to last (the order of a braced list), in place.
    template <std::size_t... I>
    [[gnu::always_inline]] value call(ExecutionContext& context, std::index_sequence<I...>) const {
        if constexpr (N == 0) {
            return context.call_builtin(index_, {});
        } else {
            value values[] = {readers_[I].read(context)...};
            return context.call_builtin(index_, values);
        }
    }

    std::uint32_t index_;
    std::array<argument_reader, N> readers_;
};

// A call of a built-in with more arguments than the unrolled forms take, and no rest.
class call_of_many final : public FuncCall {
public:
    explicit call_of_many(const FuncCall& node)
        : FuncCall(node.function, node.arguments, node.source_line()),
          index_(static_cast<std::uint32_t>(function)) {
        for (const code_ptr& argument : arguments.arguments)
            readers_.emplace_back(argument.get());
    }

    void execute(ExecutionContext& context) const override { call_of_many::evaluate(context); }

    value evaluate(ExecutionContext& context) const override {
        argument_values values;
        values.reserve(readers_.size());
        for (const argument_reader& reader : readers_)
            values.push_back(reader.read(context));
        return context.call_builtin(index_, {values.data(), values.size()});
    }

private:
    std::uint32_t index_;
    std::vector<argument_reader> readers_;
};

// `name.method(...)` with N arguments and no rest: the receiver and the arguments are read as
// the generic call reads them, receiver first, without calls of their nodes.
template <std::size_t N>
class method_on_local final : public MethodCall {
public:
    explicit method_on_local(const MethodCall& node)
        : MethodCall(node.target, node.name, node.arguments, node.source_line()),
          slot_(static_cast<std::size_t>(static_cast<const LocalVariable&>(*target).slot)),
          readers_(readers_of<N>(arguments)) {}

    void execute(ExecutionContext& context) const override { method_on_local::evaluate(context); }

    value evaluate(ExecutionContext& context) const override {
        // Held while the method runs, whatever the method does to the local.
        const value receiver = context.locals[slot_];
        return call(context, receiver, std::make_index_sequence<N>());
    }

private:
    // As fast_call's.
    template <std::size_t... I>
    [[gnu::always_inline]] value call(ExecutionContext& context, const value& receiver,
                                      std::index_sequence<I...>) const {
        if constexpr (N == 0) {
            return call_method_of(receiver, name, {}, source_line());
        } else {
            const value values[] = {readers_[I].read(context)...};
            return call_method_of(receiver, name, values, source_line());
        }
    }

    std::size_t slot_;
    std::array<argument_reader, N> readers_;
};

// `name.method(...)` with more arguments than the unrolled forms take, and no rest.
class method_of_many final : public MethodCall {
public:
    explicit method_of_many(const MethodCall& node)
        : MethodCall(node.target, node.name, node.arguments, node.source_line()),
          slot_(static_cast<std::size_t>(static_cast<const LocalVariable&>(*target).slot)) {
        for (const code_ptr& argument : arguments.arguments)
            readers_.emplace_back(argument.get());
    }

    void execute(ExecutionContext& context) const override { method_of_many::evaluate(context); }

    value evaluate(ExecutionContext& context) const override {
        const value receiver = context.locals[slot_];
        argument_values values;
        values.reserve(readers_.size());
        for (const argument_reader& reader : readers_)
            values.push_back(reader.read(context));
        return call_method_of(receiver, name, as_span(values), source_line());
    }

private:
    std::size_t slot_;
    std::vector<argument_reader> readers_;
};

// The form of Node for its count of arguments: Unrolled<N> up to unrolled_arguments, else Many.
template <template <std::size_t> class Unrolled, typename Many, typename Node>
code_ptr for_count(const Node& node) {
    const std::size_t count = node.arguments.arguments.size();
    code_ptr made;
    [&]<std::size_t... N>(std::index_sequence<N...>) {
        (void)((count == N && (made = std::make_shared<const Unrolled<N>>(node), true)) || ...);
    }
    (std::make_index_sequence<unrolled_arguments + 1>());
    return made ? made : std::make_shared<const Many>(node);
}

}  // namespace

code_ptr specialise(std::shared_ptr<const FuncCall> node) {
    if (node->arguments.rest)
        return node;
    if (node->arguments.arguments.size() == 1) {
        const argument_reader reader(node->arguments.arguments[0].get());
        switch (reader.kind()) {
            case argument_kind::local:
                return std::make_shared<const call_with_one<argument_kind::local>>(*node, reader);
            case argument_kind::constant:
                return std::make_shared<const call_with_one<argument_kind::constant>>(*node,
                                                                                      reader);
            case argument_kind::local_plus:
                return std::make_shared<const call_with_one<argument_kind::local_plus>>(*node,
                                                                                        reader);
            case argument_kind::element:
                return std::make_shared<const call_with_one<argument_kind::element>>(*node, reader);
            case argument_kind::node:
                break;
        }
        return std::make_shared<const call_with_one<argument_kind::node>>(*node, reader);
    }
    return for_count<fast_call, call_of_many>(*node);
}

code_ptr specialise(std::shared_ptr<const MethodCall> node) {
    if (node->arguments.rest || !is_local(node->target))
        return node;
    return for_count<method_on_local, method_of_many>(*node);
}

}  // namespace tarvine::corvel
