#include "game/script/serialization/class_registry.hpp"

#include "tarvine/core/intrusive_registry.hpp"

namespace tarvine::corvel {

namespace {
constinit intrusive_registry<class_registration, &class_registration::next> class_registrations;

using name_map = std::map<std::string, std::string, std::less<>>;
using factory_map = std::map<std::string, object_factory, std::less<>>;
// Set once a map is built: a class registered later, from the registration function the program
// calls at start rather than from a static initialiser, is added to it. Map nodes stay where they
// are, so names a serializer already looked up stay valid.
name_map* built_names = nullptr;
factory_map* built_factories = nullptr;

template <class Value, class Field>
std::map<std::string, Value, std::less<>> build_map(Field field) {
    std::map<std::string, Value, std::less<>> map;
    // Newest first: overwriting lets the record registered first decide.
    for (const class_registration& r : class_registrations)
        field(map, r);
    return map;
}
}  // namespace

class_registration* register_serializable_class(class_registration& record, const char* class_name,
                                                const char* type_name, object_factory factory) {
    record.class_name = class_name;
    record.type_name = type_name;
    record.factory = factory;
    class_registrations.push_front(record);
    // emplace keeps an existing entry: the record registered first still decides.
    if (built_names)
        built_names->emplace(type_name, class_name);
    if (built_factories)
        built_factories->emplace(class_name, factory);
    return record.next;
}

const char* registered_type_name(const std::type_info& type) {
    const char* name = type.name();
    return *name == '*' ? name + 1 : name;
}

const std::map<std::string, std::string, std::less<>>& class_name_by_type() {
    static auto map = build_map<std::string>(
        [](name_map& m, const class_registration& r) { m[r.type_name] = r.class_name; });
    built_names = &map;
    return map;
}

const std::map<std::string, object_factory, std::less<>>& class_factory_by_name() {
    static auto map = build_map<object_factory>(
        [](factory_map& m, const class_registration& r) { m[r.class_name] = r.factory; });
    built_factories = &map;
    return map;
}

}  // namespace tarvine::corvel
