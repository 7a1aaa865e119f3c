// How each node of the syntax tree evaluates. Right operands go before left ones, receivers
// before arguments, assigned values before the object that takes them; arguments and list
// elements go first to last. Nothing is caught here: an error ends the whole evaluation, and
// temporary values are released on the way out.

#include <cstddef>
#include <stdexcept>
#include <typeinfo>

#include "game/script/code.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/for_loop.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/string_object.hpp"

namespace tarvine::corvel {

namespace {

using for_loop_detail::plain_list;

// The count of a sequence through its "length" method: an integer fails there.
std::int32_t length_of(const value& sequence) {
    if (const list_object* list = plain_list(sequence))
        return static_cast<std::int32_t>(list->elements.size());
    return sequence.call_method(list_object::length_name(), {}).to_int();
}

value element_of(list_object& list, std::int32_t i) {
    // Lists only grow, but the bound is the list's own.
    if (static_cast<std::size_t>(i) < list.elements.size())
        return list.elements[static_cast<std::size_t>(i)];
    return list.get_item(i);
}

value element_of(const value& sequence, std::int32_t i) {
    if (list_object* list = plain_list(sequence))
        return element_of(*list, i);
    return sequence.object->get_item(i);
}

// A method of the self object, called directly: its errors are not prefixed with the receiver.
// Without a self object it acts as on the integer 0.
value call_self(ExecutionContext& context, const qstring& name, std::span<const value> args,
                std::int32_t line) {
    if (!context.self)
        throw scripting_error::caused_by(name.str() + "() called with no self object", line);
    // Held while the method runs, whatever the method does to the context's reference.
    const object_ref self = context.self;
    return self->call_method(name, args);
}

// Evaluates the arguments of the node's call and makes the call with their values; a call
// without any, as a member's read is, pushes none.
template <typename Call>
value call_with_arguments(const Code& node, const argument_list& arguments,
                          ExecutionContext& context, const Call& call) {
    if (arguments.empty())
        return call(std::span<value>());
    call_values values;
    evaluate_arguments(arguments, context, values, node.source_line());
    return call(values.values());
}

}  // namespace

value ExecutionContext::read_global(const std::string& name, global_place&) {
    return get_global(name);
}

value ExecutionContext::write_global(const std::string& name, const value& v, global_place&) {
    return set_global(name, v);
}

bool Code::test(ExecutionContext& context) const {
    return static_cast<bool>(evaluate(context));
}

void Code::execute(ExecutionContext& context) const {
    evaluate(context);
}

void evaluate_arguments(const argument_list& arguments, ExecutionContext& context,
                        call_values& values, std::int32_t line) {
    for (const code_ptr& argument : arguments.arguments)
        values.push(argument->evaluate(context));
    if (!arguments.rest)
        return;
    const value rest = arguments.rest->evaluate(context);
    if (!rest.object)
        throw scripting_error::caused_by("'*' applied to " + kind_of(rest) + " in a call", line);
    const std::int32_t n = length_of(rest);
    if (n <= 0)
        return;
    script_budget::spend(static_cast<std::uint64_t>(n));
    value_stack::make_room(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        values.push(element_of(rest, i));
}

namespace {

// "+", which alone may make an object: a string it makes is charged to the budget by its size.
// Two strings are joined here, as the left one's add would join them, without the calls through
// the operator function and the object. Out of line, so that the other operators pass straight
// through apply_binary.
[[gnu::noinline]] value added(const value& left, const value& right) {
    const string_object* head = string_object::of(left);
    const string_object* tail = head ? string_object::of(right) : nullptr;
    if (tail) {
        value joined(string_object::joined(head->text(), tail->text()));
        script_budget::spend(head->text().size() + tail->text().size());
        return joined;
    }
    value result = op_add(left, right);
    if (result.object && script_budget::installed()) {
        if (const string_object* s = string_object::of(result))
            script_budget::spend(s->text().size());
    }
    return result;
}

}  // namespace

value apply_binary(binary_operator op, const value& left, const value& right) {
    if (op == op_add)
        return added(left, right);
    return op(left, right);
}

value Literal::evaluate(ExecutionContext&) const {
    return constant;
}

value LocalVariable::evaluate(ExecutionContext& context) const {
    return context.locals[static_cast<std::size_t>(slot)];
}

value GlobalVariable::evaluate(ExecutionContext& context) const {
    return context.read_global(name, place_);
}

value SelfNode::evaluate(ExecutionContext& context) const {
    return context.self;
}

value ListExpression::evaluate(ExecutionContext& context) const {
    auto* list = new list_object;
    value result(list);
    list->elements.reserve(elements.size());
    for (const code_ptr& element : elements)
        list->elements.push_back(element->evaluate(context));
    return result;
}

value FuncCall::evaluate(ExecutionContext& context) const {
    return call_with_arguments(*this, arguments, context, [&](std::span<value> values) {
        return context.call_builtin(static_cast<std::uint32_t>(function), values);
    });
}

value call_method_of(const value& receiver, const qstring& name, std::span<const value> values,
                     std::int32_t line) {
    object* held = receiver.object.get();
    if (!held) [[unlikely]]
        receiver.called_on_integer(name, line);
    // A plain list's own methods cannot fail, so nothing is lost by skipping the call's error
    // prefix; any other name goes the general way and meets the list's error there. The class's
    // type record is compared by address, as element_at compares it: another answer only takes
    // the general way.
    if (&typeid(*held) == &typeid(list_object)) {
        auto* list = static_cast<list_object*>(held);
        if (name == list_object::length_name())
            return value(list->length());
        if (name == list_object::append_name()) {
            list->append(values);
            return value(0);
        }
    }
    // As value::call_method, in this call's frame.
    try {
        return held->call_method(name, values);
    } catch (const std::runtime_error& e) {
        receiver.raise_from_method(name, e);
    }
}

value MethodCall::evaluate(ExecutionContext& context) const {
    const value receiver = target->evaluate(context);
    return call_with_arguments(*this, arguments, context, [&](std::span<const value> values) {
        return call_method_of(receiver, name, values, source_line());
    });
}

value SelfMethodCall::evaluate(ExecutionContext& context) const {
    return call_with_arguments(*this, arguments, context, [&](std::span<const value> values) {
        return call_self(context, name, values, source_line());
    });
}

value UnaryExpression::evaluate(ExecutionContext& context) const {
    const value v = operand->evaluate(context);
    try {
        return op(v);
    } catch (scripting_error& error) {
        error.place(source_line());
        throw;
    }
}

bool UnaryExpression::test(ExecutionContext& context) const {
    if (op == op_not)
        return !operand->test(context);
    return Code::test(context);
}

value DivisionSite::evaluate(ExecutionContext& context) const {
    try {
        return inner->evaluate(context);
    } catch (const division_by_zero& error) {
        place(error);
    }
}

bool DivisionSite::test(ExecutionContext& context) const {
    try {
        return inner->test(context);
    } catch (const division_by_zero& error) {
        place(error);
    }
}

void DivisionSite::execute(ExecutionContext& context) const {
    try {
        inner->execute(context);
    } catch (const division_by_zero& error) {
        place(error);
    }
}

void DivisionSite::place(const division_by_zero& error) const {
    // A site inside this one named its own already.
    if (error.placed())
        throw error;
    throw division_by_zero(error.dividend(), operation, line);
}

value BinaryExpression::evaluate(ExecutionContext& context) const {
    const value r = right->evaluate(context);
    const value l = left->evaluate(context);
    return apply_binary_at(op, l, r, source_line());
}

value AndExpression::evaluate(ExecutionContext& context) const {
    if (!left->test(context))
        return {};
    return right->evaluate(context);
}

bool AndExpression::test(ExecutionContext& context) const {
    return left->test(context) && right->test(context);
}

value OrExpression::evaluate(ExecutionContext& context) const {
    value l = left->evaluate(context);
    if (l)
        return l;
    return right->evaluate(context);
}

bool OrExpression::test(ExecutionContext& context) const {
    return left->test(context) || right->test(context);
}

value IfStatement::evaluate(ExecutionContext& context) const {
    if (condition->test(context))
        return then_branch->evaluate(context);
    if (else_branch)
        return else_branch->evaluate(context);
    return {};
}

void IfStatement::execute(ExecutionContext& context) const {
    if (condition->test(context))
        then_branch->execute(context);
    else if (else_branch)
        else_branch->execute(context);
}

value ForStatement::evaluate(ExecutionContext& context) const {
    execute(context);
    return {};
}

std::int32_t ForStatement::passes(const value& sequence_value) const {
    if (!sequence_value.object)
        throw scripting_error::caused_by("'for' over " + kind_of(sequence_value), source_line());
    return length_of(sequence_value);
}

void ForStatement::execute(ExecutionContext& context) const {
    const Code& run = body->executed();
    loop<false>(context, [&run](ExecutionContext& c) { run.execute(c); });
}

value ReturnStatement::evaluate(ExecutionContext& context) const {
    execute(context);
    return {};
}

void ReturnStatement::execute(ExecutionContext& context) const {
    signal(context, expression->evaluate(context));
}

value MultiStatement::evaluate(ExecutionContext& context) const {
    if (statements.empty())
        return {};
    for (std::size_t i = 0; i + 1 < statements.size(); ++i) {
        statements[i]->execute(context);
        if (statements[i]->may_return() && context.returning())
            return {};
    }
    return statements.back()->evaluate(context);
}

void MultiStatement::execute(ExecutionContext& context) const {
    for (const code_ptr& statement : statements) {
        statement->execute(context);
        if (statement->may_return() && context.returning())
            return;
    }
}

value Assignment::evaluate(ExecutionContext& context) const {
    return context.set_builtin_variable(variable, expression->evaluate(context));
}

value GlobalAssignment::evaluate(ExecutionContext& context) const {
    return context.write_global(name, expression->evaluate(context), place_);
}

void GlobalAssignment::execute(ExecutionContext& context) const {
    context.write_global(name, expression->evaluate(context), place_);
}

value LocalAssignment::evaluate(ExecutionContext& context) const {
    value v = expression->evaluate(context);
    context.locals[static_cast<std::size_t>(slot)] = v;
    return v;
}

void LocalAssignment::execute(ExecutionContext& context) const {
    context.locals[static_cast<std::size_t>(slot)] = expression->evaluate(context);
}

value AttributeAssignment::evaluate(ExecutionContext& context) const {
    value v = expression->evaluate(context);
    const value receiver = target->evaluate(context);
    receiver.set_attribute(name, v);
    return v;
}

value SelfAttributeAssignment::evaluate(ExecutionContext& context) const {
    value v = expression->evaluate(context);
    // Without a self object it acts as on the integer 0.
    if (!context.self)
        throw scripting_error("Cannot set attribute of number");
    const object_ref self = context.self;
    self->set_attribute(name, v);
    return v;
}

}  // namespace tarvine::corvel
