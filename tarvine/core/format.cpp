#include "tarvine/core/format.hpp"

#include <boost/format.hpp>

#include <charconv>
#include <locale>
#include <string>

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

void feed(boost::format& f, const format_arg& arg) {
    switch (arg.kind) {
        case arg_kind::c_string: {
            const char* text = static_cast<const char*>(arg.value);
            f % (text ? text : "(null)");
            return;
        }
        case arg_kind::std_string:
            f % as<std::string>(arg);
            return;
        case arg_kind::character:
            f % as<char>(arg);
            return;
        case arg_kind::signed_character:
            f % as<signed char>(arg);
            return;
        case arg_kind::unsigned_character:
            f % as<unsigned char>(arg);
            return;
        case arg_kind::boolean:
            f % as<bool>(arg);
            return;
        case arg_kind::short_integer:
            f % as<short>(arg);
            return;
        case arg_kind::unsigned_short_integer:
            f % as<unsigned short>(arg);
            return;
        case arg_kind::integer:
            f % as<int>(arg);
            return;
        case arg_kind::unsigned_integer:
            f % as<unsigned int>(arg);
            return;
        case arg_kind::long_integer:
            f % as<long>(arg);
            return;
        case arg_kind::unsigned_long_integer:
            f % as<unsigned long>(arg);
            return;
        case arg_kind::long_long_integer:
            f % as<long long>(arg);
            return;
        case arg_kind::unsigned_long_long_integer:
            f % as<unsigned long long>(arg);
            return;
        // A float is shown in the stream's default form of the value as a double.
        case arg_kind::single:
            f % static_cast<double>(as<float>(arg));
            return;
        case arg_kind::double_:
            f % as<double>(arg);
            return;
        case arg_kind::long_double:
            f % as<long double>(arg);
            return;
        case arg_kind::pointer:
            f % arg.value;
            return;
        case arg_kind::streamed:
            f % streamed_arg{&arg};
            return;
    }
}

// An integer in the stream's form under the classic locale: its decimal digits.
template <typename T>
void append_integer(std::string& out, const format_arg& arg) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, as<T>(arg)).ptr;
    out.append(digits, end);
}

// Appends a text or an integer as the general formatter writes it in "%s" or "%d"; answers false
// for any other kind.
bool append_plainly(std::string& out, const format_arg& arg) {
    switch (arg.kind) {
        case arg_kind::c_string: {
            const char* text = static_cast<const char*>(arg.value);
            out.append(text ? text : "(null)");
            return true;
        }
        case arg_kind::std_string:
            out.append(as<std::string>(arg));
            return true;
        case arg_kind::short_integer:
            append_integer<short>(out, arg);
            return true;
        case arg_kind::unsigned_short_integer:
            append_integer<unsigned short>(out, arg);
            return true;
        case arg_kind::integer:
            append_integer<int>(out, arg);
            return true;
        case arg_kind::unsigned_integer:
            append_integer<unsigned int>(out, arg);
            return true;
        case arg_kind::long_integer:
            append_integer<long>(out, arg);
            return true;
        case arg_kind::unsigned_long_integer:
            append_integer<unsigned long>(out, arg);
            return true;
        case arg_kind::long_long_integer:
            append_integer<long long>(out, arg);
            return true;
        case arg_kind::unsigned_long_long_integer:
            append_integer<unsigned long long>(out, arg);
            return true;
        default:
            return false;
    }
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
