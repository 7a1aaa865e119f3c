#pragma once

// The engine's exception family. The classes only say what kind of failure happened; the details
// (description, file name, line, column, stream position) are Boost.Exception error information
// attached by tag. Throw with BOOST_THROW_EXCEPTION(...) (or boost::throw_exception(e,
// BOOST_CURRENT_LOCATION)) so the report names the throwing function, file and line; the
// one-argument boost::throw_exception(e) records no location. Attaching details or reading them
// back takes error_info.hpp, which holds the heavier part of Boost.Exception.

#include <boost/exception/exception.hpp>
#include <boost/throw_exception.hpp>

#include <exception>
#include <string>

#include "tarvine/core/format.hpp"

namespace tarvine {

struct error_description_info_tag;
struct file_name_info_tag;
struct line_info_tag;
struct column_info_tag;
struct stream_pos_info_tag;

using error_description = boost::error_info<error_description_info_tag, std::string>;
using file_name_info = boost::error_info<file_name_info_tag, std::string>;
using line_info = boost::error_info<line_info_tag, int>;
using column_info = boost::error_info<column_info_tag, int>;
using stream_pos_info = boost::error_info<stream_pos_info_tag, int>;

class exception : public boost::exception, public std::exception {};

class error : public exception {
public:
    error() = default;
    explicit error(const std::string& description);
    // The description is format_string(format, argument); a format that does not take exactly
    // one argument raises the formatter's error instead.
    template <typename Arg>
    error(const std::string& format, const Arg& argument)
        : error(format_string(format, argument)) {}
};

class data_error : public error {
public:
    data_error() = default;
    explicit data_error(const std::string& description);
    template <typename Arg>
    data_error(const std::string& format, const Arg& argument)
        : data_error(format_string(format, argument)) {}
};

class parse_error : public data_error {
public:
    parse_error() = default;
    explicit parse_error(const std::string& description);
    parse_error(const std::string& file_name, int line, int column, const std::string& description);
    parse_error(const std::string& file_name, int stream_pos, const std::string& description);
};

class serialization_error : public data_error {
public:
    explicit serialization_error(const std::string& description);
};

// what() names the file: "file not found: music/a.it".
class file_not_found : public error {
public:
    explicit file_not_found(const std::string& file_name);
    const char* what() const noexcept override;

private:
    std::string message_;
};

// A request to end the run; not an error.
class quit_exception : public exception {};

// The error in one line for a message: its description, else what() followed by the file name
// it names, if any.
std::string error_text(const std::exception& e);

// Logs the error's full diagnostic text (location, dynamic type, what(), every attached item) as
// one message. Never throws.
void log_exception(const error& e, int level) noexcept;

// Only inside a catch handler: logs the exception being handled at level 4 as its kind allows
// and returns true, or returns false without logging for a quit_exception.
bool log_current_exception() noexcept;

}  // namespace tarvine
