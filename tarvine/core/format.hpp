#pragma once

// Printf-style message formatting ("%s", "%d", "%c", "%02x", "%%", positional "%1%") in the
// classic locale. The arguments are passed to the formatter with their own types, so integer
// directives see integers; any other type is written with its operator<<, which is how
// qstrings, file-system paths and the types of later modules take part without edits here.

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace tarvine {

namespace format_detail {

enum class arg_kind : unsigned char {
    c_string,
    std_string,
    character,
    signed_character,
    unsigned_character,
    boolean,
    short_integer,
    unsigned_short_integer,
    integer,
    unsigned_integer,
    long_integer,
    unsigned_long_integer,
    long_long_integer,
    unsigned_long_long_integer,
    single,
    double_,
    long_double,
    pointer,
    streamed,
};

// One argument, seen through a pointer: arguments outlive the formatting call.
struct format_arg {
    arg_kind kind;
    const void* value;
    void (*write)(std::ostream& os, const void* value);
};

template <typename T>
void stream_value(std::ostream& os, const void* value) {
    os << *static_cast<const T*>(value);
}

template <typename T>
inline constexpr bool is_char_pointer_v =
    std::is_pointer_v<T>&& std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>;

template <typename T>
format_arg make_arg(const T& value) {
    if constexpr (std::is_array_v<T> &&
                  std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
        return {arg_kind::c_string, static_cast<const char*>(value), nullptr};
    } else if constexpr (is_char_pointer_v<T>) {
        return {arg_kind::c_string, value, nullptr};
    } else if constexpr (std::is_same_v<T, std::string>) {
        return {arg_kind::std_string, &value, nullptr};
    } else if constexpr (std::is_same_v<T, char>) {
        return {arg_kind::character, &value, nullptr};
    } else if constexpr (std::is_same_v<T, signed char>) {
        return {arg_kind::signed_character, &value, nullptr};
    } else if constexpr (std::is_same_v<T, unsigned char>) {
        return {arg_kind::unsigned_character, &value, nullptr};
    } else if constexpr (std::is_same_v<T, bool>) {
        return {arg_kind::boolean, &value, nullptr};
    } else if constexpr (std::is_same_v<T, short>) {
        return {arg_kind::short_integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, unsigned short>) {
        return {arg_kind::unsigned_short_integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, int>) {
        return {arg_kind::integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, unsigned int>) {
        return {arg_kind::unsigned_integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, long>) {
        return {arg_kind::long_integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, unsigned long>) {
        return {arg_kind::unsigned_long_integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, long long>) {
        return {arg_kind::long_long_integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, unsigned long long>) {
        return {arg_kind::unsigned_long_long_integer, &value, nullptr};
    } else if constexpr (std::is_same_v<T, float>) {
        return {arg_kind::single, &value, nullptr};
    } else if constexpr (std::is_same_v<T, double>) {
        return {arg_kind::double_, &value, nullptr};
    } else if constexpr (std::is_same_v<T, long double>) {
        return {arg_kind::long_double, &value, nullptr};
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return {arg_kind::pointer, static_cast<const void*>(value), nullptr};
    } else {
        return {arg_kind::streamed, &value, &stream_value<T>};
    }
}

// Raises the formatter's errors (boost::io::bad_format_string, too_few_args, too_many_args,
// all std::exception) for a malformed format or a wrong number of arguments.
std::string format_args(const std::string& format, const format_arg* args, std::size_t count);

}  // namespace format_detail

template <typename... Args>
std::string format_string(const std::string& format, const Args&... args) {
    const std::array<format_detail::format_arg, sizeof...(Args)> list{
        format_detail::make_arg(args)...};
    return format_detail::format_args(format, list.data(), list.size());
}

// The same with a list of texts known only at run time, such as a script's arguments.
std::string format_string_list(const std::string& format, const std::vector<std::string>& texts);

}  // namespace tarvine
