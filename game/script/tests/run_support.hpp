#pragma once

// Running scripts in tests: a symbol table and context with two built-ins of their own, and
// short text forms of values and outcomes for the tables.

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/script/general_builtins.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/script/script_function.hpp"
#include "game/script/string_object.hpp"
#include "game/script/symbol_table.hpp"
#include "game/script/tests/script_test_support.hpp"

namespace tarvine::corvel::testing {

// An integer in decimal, a string in double quotes, any other object as its text.
inline std::string describe(const value& v) {
    if (const auto* s = dynamic_cast<const string_object*>(v.object.get()))
        return '"' + std::string(s->text()) + '"';
    return v.to_string();
}

// The first numbers past the general table.
inline const auto note_index = static_cast<std::uint32_t>(general_builtins.size());
inline const std::uint32_t again_index = note_index + 1;

// The general table and, after it, "note" (one argument) and "again" (any number).
inline symbol_table test_table(bool object_context) {
    symbol_table table(object_context);
    table.add_function("note", false, 1, 1);
    table.add_function("again", false, 0, 1000);
    return table;
}

// The general built-ins, and:
// - note(x): appends the text of x to `notes` and gives x back, so tables see what ran when;
// - again(...): runs `function` with the arguments in a new context that shares the notes, as a
//   monster's "init" runs when a script creates a monster.
class test_context : public GenericExecutionContext {
public:
    explicit test_context(std::vector<std::string>& notes,
                          const script_function* function = nullptr, object_ref self = nullptr,
                          value arg = {})
        : GenericExecutionContext(std::move(self), std::move(arg)),
          notes_(notes),
          function_(function) {}

    value call_builtin(std::uint32_t index, std::span<value> args) override {
        if (index == note_index) {
            notes_.push_back(args[0].to_string());
            return args[0];
        }
        if (index == again_index) {
            test_context inner(notes_, function_, self, arg);
            return function_->run_taking(inner, args);
        }
        return GenericExecutionContext::call_builtin(index, args);
    }

    // Locals for nodes evaluated directly, outside a run: the values, kept by the context.
    void set_locals(std::vector<value> values) {
        own_locals_ = std::move(values);
        locals = own_locals_.data();
    }

private:
    std::vector<std::string>& notes_;
    const script_function* function_;
    std::vector<value> own_locals_;
};

// The function compiled from a whole text; parse errors pass.
inline script_function function_of(const std::string& text, const symbol_table& table,
                                   const std::vector<qstring>& parameters = {}) {
    const std::vector<token> tokens = tokens_of(text);
    return compile_function(table, tokens.data(), &tokens.back(), parameters);
}

// What a call gave: its value described, or "error: " and the message of what it raised.
inline std::string outcome_of(const std::function<value()>& call) {
    try {
        return describe(call());
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

}  // namespace tarvine::corvel::testing
