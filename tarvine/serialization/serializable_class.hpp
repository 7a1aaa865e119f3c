#pragma once

// Engine objects that the object writer and reader store, and the registry that maps each
// registered class to its class id and each class id to a factory.
//
// A class registers once, from a static initialiser:
//
//   class sprite : public serializable {
//   public:
//       explicit sprite(object_reader& in) : serializable(in) { in.read("x", x_); }
//       void serialize(object_writer& out) const override { out.write("x", x_); }
//       ...
//   };
//   serializable_registration sprite_registration;
//   const auto registered = register_serializable_class<sprite>(sprite_registration, "sprite");
//
// The registry itself is built when the engine singleton "serializer" (priority 2) starts, from
// the records registered until then; a type or class id registered twice keeps its first
// registration. It shares nothing with the game's own class registry.

#include <cstdint>
#include <map>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "tarvine/core/auto_init.hpp"
#include "tarvine/core/intrusive_registry.hpp"
#include "tarvine/core/managed_object.hpp"
#include "tarvine/core/qstring.hpp"

namespace tarvine {

class object_reader;
class object_writer;

class serializable : public managed_object {
public:
    serializable() = default;
    // The loading constructor: puts the new object in the reader's object table before any
    // field is read, so references from its own fields to it resolve. Every loading constructor
    // of a derived class starts with this one.
    explicit serializable(object_reader& in);

    // Writes the object's fields; the writer has written its class id just before.
    virtual void serialize(object_writer& out) const;
    // Called on every object read, in object-table order, once the whole graph is in.
    virtual void after_deserialize(object_reader& in);
};

// Constructs a new object of one class with its loading constructor and leaves it in `out`.
using serializable_factory = void (*)(managed_ptr& out, object_reader& in);

// One static record per registered class, linked newest first.
struct serializable_registration {
    const char* class_id = nullptr;
    const std::type_info* type = nullptr;
    serializable_factory factory = nullptr;
    serializable_registration* next = nullptr;
};

// Records linked newest first: the global registration list, or one a test builds.
using serializable_registration_list =
    intrusive_registry<serializable_registration, &serializable_registration::next>;

// Fills the record and links it at the head of the registration list; returns the previous
// head. Only from static initialisers: the registry is built from the list when the
// "serializer" singleton starts, and later registrations are not seen.
serializable_registration* register_serializable_class(serializable_registration& record,
                                                       const char* class_id,
                                                       const std::type_info& type,
                                                       serializable_factory factory);

template <class T>
void construct_serializable(managed_ptr& out, object_reader& in) {
    T* object = new T(in);
    out = object;
    // The creator's reference: `out` holds the object now.
    object->release();
}

template <class T>
serializable_registration* register_serializable_class(serializable_registration& record,
                                                       const char* class_id) {
    return register_serializable_class(record, class_id, typeid(T), &construct_serializable<T>);
}

// The two lookup maps, built once from a registration list.
class registry_t {
public:
    // From the global registration list.
    registry_t();
    explicit registry_t(const serializable_registration_list& records);

    // Null when the type or class id is not registered.
    const qstring* class_id_of(const std::type_info& type) const;
    serializable_factory factory_of(std::string_view class_id) const;

private:
    std::map<std::type_index, qstring> class_ids_;
    std::map<std::string_view, serializable_factory> factories_;
};

// The engine singleton "serializer" holding the registry; null outside the engine's run.
auto_init_ptr<registry_t>& serializer_registry();

// The class id of the object's dynamic type; raises serialization_error for a class that is not
// registered (also while the registry is not built).
qstring get_class_id(const managed_object& object);
// Writes the object's class id as a symbol.
object_writer& write_class_id(object_writer& out, const serializable& object);
// A new object of the class registered under the class id, read with `in`. An unknown class id
// is logged and fails through the reader's decoder with "invalid class id".
void create_serializable(managed_ptr& out, object_reader& in, const qstring& class_id);
// Reads a class id symbol, then creates an object of that class.
void read_new_serializable(managed_ptr& out, object_reader& in);
// Reads a symbol naming one of the reader's static objects; an unknown name is logged as a
// warning and gives null.
void read_static_object(managed_ptr& out, object_reader& in);

}  // namespace tarvine
