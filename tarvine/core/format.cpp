#include "tarvine/core/format.hpp"

#include <boost/format.hpp>

#include <locale>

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

}  // namespace

std::string format_args(const std::string& format, const format_arg* args, std::size_t count) {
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
