/*
 * Keeps one map from name to object and one from object to name, so that loading can search by
 * name and saving by object.
 */
#include "tarvine/serialization/static_object_table.hpp"

namespace tarvine {

void static_object_table::add(const std::string& name, const managed_ptr& object) {
    managed_ptr& entry = by_name_[name];
    if (entry && entry.get() != object.get()) {
        // The replaced object loses this name, unless it has taken another one since.
        const auto old = by_object_.find(entry.get());
        if (old != by_object_.end() && old->second == name)
            by_object_.erase(old);
    }
    entry = object;
    // A null object leaves its name in by_name_ with a null value, which find returns just as for
    // an unknown name.
    if (object)
        by_object_[object.get()] = name;
}

managed_ptr static_object_table::find(const std::string& name) const {
    const auto found = by_name_.find(name);
    return found != by_name_.end() ? found->second : managed_ptr();
}

const std::string* static_object_table::name_of(const managed_object* object) const {
    const auto found = by_object_.find(object);
    return found != by_object_.end() ? &found->second : nullptr;
}

}  // namespace tarvine
