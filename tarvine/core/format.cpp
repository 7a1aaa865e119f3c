#include "tarvine/core/format.hpp"

#include <boost/format.hpp>

#include <charconv>
#include <locale>
#include <string>
#include <type_traits>

namespace tarvine::format_detail {

namespace {

struct streamed_arg {
    const format_arg* arg;
};

std::ostream& operator<<(std::ostream& os, const streamed_arg& s) {
    s.arg->write(os, s.arg->value);
    return os;
}

template <typename T>
const T& as(const format_arg& arg) {
    return *static_cast<const T*>(arg.value);
}

// Calls visit with the argument as its own type (a C string as const char*, a pointer as const
// void*, a streamed value as streamed_arg) and returns what it returns.
template <typename Visit>
auto visit_arg(const format_arg& arg, Visit&& visit) {
    switch (arg.kind) {
        case arg_kind::c_string:
            return visit(static_cast<const char*>(arg.value));
        case arg_kind::std_string:
            return visit(as<std::string>(arg));
        case arg_kind::character:
            return visit(as<char>(arg));
        case arg_kind::signed_character:
            return visit(as<signed char>(arg));
        case arg_kind::unsigned_character:
            return visit(as<unsigned char>(arg));
        case arg_kind::boolean:
            return visit(as<bool>(arg));
        case arg_kind::short_integer:
            return visit(as<short>(arg));
        case arg_kind::unsigned_short_integer:
            return visit(as<unsigned short>(arg));
        case arg_kind::integer:
            return visit(as<int>(arg));
        case arg_kind::unsigned_integer:
            return visit(as<unsigned int>(arg));
        case arg_kind::long_integer:
            return visit(as<long>(arg));
        case arg_kind::unsigned_long_integer:
            return visit(as<unsigned long>(arg));
        case arg_kind::long_long_integer:
            return visit(as<long long>(arg));
        case arg_kind::unsigned_long_long_integer:
            return visit(as<unsigned long long>(arg));
        case arg_kind::single:
            return visit(as<float>(arg));
        case arg_kind::double_:
            return visit(as<double>(arg));
        case arg_kind::long_double:
            return visit(as<long double>(arg));
        case arg_kind::pointer:
            return visit(static_cast<const void*>(arg.value));
        case arg_kind::streamed:
            break;
    }
    return visit(streamed_arg{&arg});
}

void feed(boost::format& f, const format_arg& arg) {
    visit_arg(arg, [&f](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, const char*>)
            f % (value ? value : "(null)");
        // A float is shown in the stream's default form of the value as a double.
        else if constexpr (std::is_same_v<T, float>)
            f % static_cast<double>(value);
        else
            f % value;
    });
}

// Appends a text, or an integer other than a character or a truth value, as the general formatter
// writes it in "%s" or "%d" under the classic locale; answers false for any other kind.
bool append_plainly(std::string& out, const format_arg& arg) {
    return visit_arg(arg, [&out](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, const char*>) {
            out.append(value ? value : "(null)");
            return true;
        } else if constexpr (std::is_same_v<T, std::string>) {
            out.append(value);
            return true;
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) > 1) {
            char digits[24];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
            return true;
        } else {
            return false;
        }
    });
}

// Nearly every message is texts and integers in "%s" or "%d" directives: written here as the
// general formatter writes them, without its parse of the format and its stream. Answers false
// for any other directive or argument, or a count that does not match (which the general
// formatter refuses); what it wrote into out is then to be thrown away.
bool format_plainly(const std::string& format, const format_arg* args, std::size_t count,
                    std::string& out) {
    std::size_t directives = 0;
    for (std::size_t at = format.find('%'); at != std::string::npos;
         at = format.find('%', at + 2)) {
        if (at + 1 == format.size())
            return false;
        const char c = format[at + 1];
        if (c == 's' || c == 'd')
            ++directives;
        else if (c != '%')
            return false;
    }
    if (directives != count)
        return false;
    out.reserve(format.size() + 16 * count);
    std::size_t next = 0;
    std::size_t from = 0;
    for (std::size_t at = format.find('%'); at != std::string::npos;
         at = format.find('%', at + 2)) {
        out.append(format, from, at - from);
        from = at + 2;
        if (format[at + 1] == '%')
            out.push_back('%');
        else if (!append_plainly(out, args[next++]))
            return false;
    }
    out.append(format, from);
    return true;
}

}  // namespace

std::string format_args(const std::string& format, const format_arg* args, std::size_t count) {
    if (std::string text; format_plainly(format, args, count, text))
        return text;
    boost::format f(format, std::locale::classic());
    f.exceptions(boost::io::all_error_bits);
    for (std::size_t i = 0; i < count; ++i)
        feed(f, args[i]);
    return f.str();
}

}  // namespace tarvine::format_detail

namespace tarvine {

std::string format_string_list(const std::string& format, const std::vector<std::string>& texts) {
    std::vector<format_detail::format_arg> list;
    list.reserve(texts.size());
    for (const std::string& text : texts)
        list.push_back(format_detail::make_arg(text));
    return format_detail::format_args(format, list.data(), list.size());
}

}  // namespace tarvine
