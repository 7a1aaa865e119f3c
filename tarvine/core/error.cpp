/*
 * Builds the engine's exceptions by attaching their details as tagged Boost items, and turns
 * caught exceptions back into text. error_text yields a short line for messages, while
 * log_exception writes the full report. log_current_exception chooses between such a report and
 * plain what() by the type of the exception in flight.
 */
#include "tarvine/core/error.hpp"

#include <boost/exception/diagnostic_information.hpp>

#include "tarvine/core/error_info.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine {

error::error(const std::string& description) {
    *this << error_description(description);
}

data_error::data_error(const std::string& description) {
    *this << error_description(description);
}

parse_error::parse_error(const std::string& description) {
    *this << error_description(description);
}

parse_error::parse_error(const std::string& file_name, int line, int column,
                         const std::string& description) {
    *this << file_name_info(file_name) << line_info(line) << column_info(column)
          << error_description(description);
}

parse_error::parse_error(const std::string& file_name, int stream_pos,
                         const std::string& description) {
    *this << file_name_info(file_name) << stream_pos_info(stream_pos)
          << error_description(description);
}

serialization_error::serialization_error(const std::string& description) {
    *this << error_description(description);
}

file_not_found::file_not_found(const std::string& file_name)
    : message_("file not found: " + log_quote(file_name)) {
    *this << file_name_info(file_name);
}

// The pointer leads into message_, so it is valid only while this exception object lives.
const char* file_not_found::what() const noexcept {
    return message_.c_str();
}

std::string error_text(const std::exception& e) {
    // Its what() names the file already.
    if (dynamic_cast<const file_not_found*>(&e))
        return e.what();
    // A cross cast: the two exception bases are unrelated, but an engine error derives from both.
    // With the description "bad note" the result is just that; with only the file name "a.it" it
    // is what() followed by ": a.it".
    if (const auto* details = dynamic_cast<const boost::exception*>(&e)) {
        if (const std::string* text = boost::get_error_info<error_description>(*details))
            return *text;
        if (const std::string* file = boost::get_error_info<file_name_info>(*details))
            return e.what() + (": " + *file);
    }
    return e.what();
}

void log_exception(const error& e, int level) noexcept {
    try {
        log_message(level, boost::diagnostic_information(e, true));
    } catch (...) {
        // Reporting an error must never raise another one.
    }
}

bool log_current_exception() noexcept {
    try {
        // Rethrows the exception in hand so the clauses below can sort it by type; with none in
        // hand this would terminate the program.
        throw;
    } catch (const quit_exception&) {
        // Caught ahead of boost::exception, a base of quit_exception, whose clause would otherwise
        // log the request to quit.
        return false;
    } catch (const error& e) {
        log_exception(e, 4);
    } catch (const boost::exception& e) {
        try {
            log_message(4, "%s", boost::diagnostic_information(e, true));
        } catch (...) {
        }
    } catch (const std::exception& e) {
        log_message(4, "%s", e.what());
    } catch (...) {
        log_message(4, "<unknown exception>");
    }
    return true;
}

}  // namespace tarvine
