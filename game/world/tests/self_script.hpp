#pragma once

// Scripts run on a world object, as the object's own handlers run: the object as "self".

#include <string>
#include <utility>
#include <vector>

#include "game/script/tests/run_support.hpp"

namespace tarvine::corvel::testing {

// What the script gave with `self` and `arg`, described as the script tests describe it: the
// value, or "error: " and the message.
inline std::string run_as(const object_ref& self, const std::string& source, value arg = {}) {
    const symbol_table table = test_table(true);
    const script_function f = function_of(source, table);
    std::vector<std::string> notes;
    test_context context(notes, &f, self, std::move(arg));
    return outcome_of([&] { return f.run(context, {}); });
}

}  // namespace tarvine::corvel::testing
