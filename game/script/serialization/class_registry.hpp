#pragma once

// The names under which the game's classes are stored in object streams. The script's own classes
// register from static initialisers, the world's kinds from the registration function the program
// calls at start. The lookup maps are built from the records on first use, after every
// initialiser has run, so initialisation order does not matter; a class registered after that is
// added to them.

#include <functional>
#include <map>
#include <new>
#include <string>
#include <typeinfo>

#include "game/script/object.hpp"
#include "game/script/serialization/deserializer.hpp"

namespace tarvine::corvel {

using object_factory = object_ref (*)(deserializer& in);

struct class_registration {
    const char* class_name;
    const char* type_name;
    object_factory factory;
    class_registration* next;

    ~class_registration() {}
};

// Fills the static record and links it in; allocates nothing. Returns the previous head.
class_registration* register_serializable_class(class_registration& record, const char* class_name,
                                                const char* type_name, object_factory factory);

// The registry's key for a run-time type: its type-information name without the '*' with which
// GCC marks file-local types, so registration and lookup agree whatever the compiler does.
const char* registered_type_name(const std::type_info& type);

// Type name to class name, and class name to factory. Where records share a key, the record
// registered first wins. Searched by string_view too, so that a lookup builds no string.
const std::map<std::string, std::string, std::less<>>& class_name_by_type();
const std::map<std::string, object_factory, std::less<>>& class_factory_by_name();

// The factory of every stored class: run T's loading constructor on the stream, once the object's
// memory is counted against the stream's budget. The memory is taken first, so that the reader
// knows where the object is built and takes only slots inside it, as a new-expression of T takes
// it (the class's own operator new where it has one); it goes as a new-expression's would, by the
// object's own delete, or here when the constructor fails, after the object's base took it out of
// the stream's table.
template <class T>
object_ref create_object(deserializer& in) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "the object's memory is taken with the plain operator new");
    constexpr bool own_memory = requires {
        T::operator new(sizeof(T));
    };
    in.charge(deserializer::block_bytes(sizeof(T)));
    void* place = nullptr;
    if constexpr (own_memory)
        place = T::operator new(sizeof(T));
    else
        place = ::operator new(sizeof(T));
    try {
        const deserializer::building built(in, place, sizeof(T));
        return object_ref(::new (place) T(in));
    } catch (...) {
        if constexpr (own_memory)
            T::operator delete(place, sizeof(T));
        else
            ::operator delete(place);
        throw;
    }
}

template <class T>
class_registration* register_class(class_registration& record, const char* class_name) {
    return register_serializable_class(record, class_name, registered_type_name(typeid(T)),
                                       &create_object<T>);
}

}  // namespace tarvine::corvel
