#pragma once

// Objects that exist outside any stream (shared resources, singletons) and are stored by name
// only. The writer writes such an object as its name; the reader gives back the object
// registered under that name. Fill the table before reading or writing.

#include <string>
#include <unordered_map>

#include "tarvine/core/managed_object.hpp"

namespace tarvine {

class static_object_table {
public:
    // A name given again replaces its object; an object given again takes the new name.
    void add(const std::string& name, const managed_ptr& object);

    // Null when the name is unknown.
    managed_ptr find(const std::string& name) const;
    // Null when the object is not in the table.
    const std::string* name_of(const managed_object* object) const;

private:
    std::unordered_map<std::string, managed_ptr> by_name_;
    std::unordered_map<const managed_object*, std::string> by_object_;
};

}  // namespace tarvine
