/*
 * Numbers a function's locals by a linear search over their names and bounds how deep the compiler
 * descends.
 */
#include "game/script/compile_context.hpp"

#include <algorithm>

namespace tarvine::corvel {

compile_context::nesting_guard::nesting_guard(compile_context& context) : context_(context) {
    // Tested before the increment because a constructor that throws gets no destructor call to
    // take the level back.
    if (context_.depth_ == max_nesting)
        raise_parse_error(context_.cursor, "nesting too deep");
    ++context_.depth_;
}

void compile_context::add_parameter(std::string name) {
    locals.push_back({std::move(name), true});
    parameters_ = locals.size();
    assigned_end_ = parameters_;
}

std::int32_t compile_context::find_local(std::string_view name, bool assigning) {
    std::size_t slot = 0;
    while (slot < locals.size() && locals[slot].name != name)
        ++slot;
    if (slot == locals.size())
        locals.push_back({std::string(name), false});
    if (assigning) {
        locals[slot].assigned = true;
        // Assigning slot 0 again when the end is 3 leaves it at 3.
        assigned_end_ = std::max(assigned_end_, slot + 1);
    }
    return static_cast<std::int32_t>(slot);
}

}  // namespace tarvine::corvel
