#pragma once

// The stored form of a translatable text. Since format version 139 it is an array of the
// labelled fields key, translate_flag, domain and arguments (an array of texts); before, it was
// the key, the flag, a 32-bit number nothing uses, and the argument array.

#include <cstdint>

#include "tarvine/core/qstring.hpp"

namespace tarvine::serialization_detail {

constexpr std::int32_t labelled_istring_version = 139;

inline const qstring& istring_key_field() {
    static const qstring name("key");
    return name;
}
inline const qstring& istring_translate_flag_field() {
    static const qstring name("translate_flag");
    return name;
}
inline const qstring& istring_domain_field() {
    static const qstring name("domain");
    return name;
}
inline const qstring& istring_arguments_field() {
    static const qstring name("arguments");
    return name;
}

}  // namespace tarvine::serialization_detail
