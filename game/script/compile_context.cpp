#include "game/script/compile_context.hpp"

namespace tarvine::corvel {

compile_context::nesting_guard::nesting_guard(compile_context& context) : context_(context) {
    if (context_.depth_ == max_nesting)
        raise_parse_error(context_.cursor, "nesting too deep");
    ++context_.depth_;
}

std::int32_t compile_context::find_local(std::string_view name, bool assigning) {
    for (std::size_t slot = 0; slot < locals.size(); ++slot) {
        if (locals[slot].name == name) {
            if (assigning)
                locals[slot].assigned = true;
            return static_cast<std::int32_t>(slot);
        }
    }
    locals.push_back({std::string(name), assigning});
    return static_cast<std::int32_t>(locals.size() - 1);
}

}  // namespace tarvine::corvel
