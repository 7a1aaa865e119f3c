#pragma once

// The passes of a "for" loop, shared by its node and by the faster forms that run its body in
// place of a call of the body's node (fast_statements.cpp).

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "game/script/code.hpp"
#include "game/script/execution_context.hpp"
#include "game/script/list_object.hpp"
#include "game/script/script_budget.hpp"

namespace tarvine::corvel {

namespace for_loop_detail {

// Lists answer "length" with their size and index their elements; for them the methods are
// skipped. Only the list class itself: a class derived from it may answer otherwise.
inline list_object* plain_list(const value& v) noexcept {
    object* o = v.object.get();
    return o && typeid(*o) == typeid(list_object) ? static_cast<list_object*>(o) : nullptr;
}

// The loop variable takes the element; an integer over an integer is only stored.
[[gnu::always_inline]] inline void assign_element(value& variable, list_object& list,
                                                  std::int32_t i) {
    if (static_cast<std::size_t>(i) < list.elements.size()) {
        const value& element = list.elements[static_cast<std::size_t>(i)];
        if (!element.object && !variable.object) [[likely]]
            variable.integer = element.integer;
        else
            variable = element;
        return;
    }
    variable = list.get_item(i);
}

// The steps of a loop over the first n elements of a plain list, the commonest loop: one loop
// for a body that may return and one for a body that cannot, so that the step of the second
// looks for no signal.
template <bool Returns, typename RunBody>
[[gnu::always_inline]] inline void passes_over_list(ExecutionContext& context, list_object& list,
                                                    std::int32_t n, std::size_t variable,
                                                    const RunBody& run_body) {
    for (std::int32_t i = 0; i < n; ++i) {
        assign_element(context.locals[variable], list, i);
        run_body(context);
        if (Returns && context.returning())
            return;
    }
}

// The same, in a function of its own: the loop of a node whose body is called through its node
// keeps the node's own run short.
template <bool Returns, typename RunBody>
void loop_over_list(ExecutionContext& context, list_object& list, std::int32_t n,
                    std::size_t variable, const RunBody& run_body) {
    passes_over_list<Returns>(context, list, n, variable, run_body);
}

}  // namespace for_loop_detail

template <bool InPlace, typename RunBody>
void ForStatement::loop(ExecutionContext& context, const RunBody& run_body) const {
    using namespace for_loop_detail;
    // Held until the loop ends, so that the body cannot free the sequence under it.
    const value s = sequence->evaluate(context);
    list_object* const list = plain_list(s);
    // Counted once: elements the body appends are not visited.
    const std::int32_t n = list ? list->length() : passes(s);
    if (n <= 0)
        return;
    script_budget::spend(static_cast<std::uint64_t>(n));
    const auto variable = static_cast<std::size_t>(slot);
    // A body without a return statement leaves no signal to look for.
    const bool returns = body->may_return();
    if (list) {
        if constexpr (InPlace) {
            if (returns)
                passes_over_list<true>(context, *list, n, variable, run_body);
            else
                passes_over_list<false>(context, *list, n, variable, run_body);
        } else {
            if (returns)
                loop_over_list<true>(context, *list, n, variable, run_body);
            else
                loop_over_list<false>(context, *list, n, variable, run_body);
        }
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        context.locals[variable] = s.object->get_item(i);
        run_body(context);
        if (returns && context.returning())
            return;
    }
}

}  // namespace tarvine::corvel
