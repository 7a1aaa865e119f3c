#pragma once

// What a script may name besides its own locals: the built-in functions and variables, the
// self object's members, and whether there is a self object at all. Built once per kind of
// script, before anything is compiled with it, and shared by every function compiled with it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "tarvine/core/qstring.hpp"

namespace tarvine::corvel {

class symbol_table {
public:
    struct entry {
        std::int32_t index;  // registration order from 0; the execution context serves it
        bool is_variable;    // a variable may be assigned; it is read like a call without arguments
        std::int32_t min_args;
        std::int32_t max_args;  // 1000 where there is no practical bound
    };

    // The general built-ins are registered first, so they have the same indices in every table.
    explicit symbol_table(bool object_context);

    // The new entry's index; a name registered before keeps its first entry (logged).
    std::int32_t add_function(const std::string& name, bool is_variable, std::int32_t min_args,
                              std::int32_t max_args);
    void add_member(const qstring& name);
    bool is_member(const qstring& name) const;

    // The entry's index, or -1 for a missing name when `missing_allowed`. Raises parse_error for
    // any other missing name and for assigning a function. An `argument_count` outside the
    // bounds is only logged (-1: no count to check).
    std::int32_t lookup(std::string_view name, bool assigning, std::int32_t argument_count,
                        bool missing_allowed) const;

    // Whether the scripts compiled with this table run with a self object.
    bool object_context() const noexcept { return object_context_; }
    std::size_t size() const noexcept { return symbols_.size(); }

private:
    std::map<std::string, entry, std::less<>> symbols_;
    std::unordered_set<qstring> members_;
    bool object_context_;
};

}  // namespace tarvine::corvel
