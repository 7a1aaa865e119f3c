#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvine::corvel {

// The script's run-time error. Everything evaluation raises on its own account is one of these,
// and a method call through a value wraps every std::runtime_error into one, prefixed with the
// receiver and the method name.
class scripting_error : public std::runtime_error {
public:
    scripting_error() : std::runtime_error("Scripting error") {}
    explicit scripting_error(const std::string& message) : std::runtime_error(message) {}
    explicit scripting_error(const char* message) : std::runtime_error(message) {}

    // "Scripting error", which says nothing of its own, raised for `cause`: what the script did
    // to which value, "die() called on the integer 0". The text stays the same; the log's line
    // gives the cause after it (cause_text).
    static scripting_error caused_by(std::string cause, std::int32_t line = 0);

    // Empty but for a bare "Scripting error".
    const std::string& cause() const noexcept;
    // The script's line the cause stands on; 0 where no node has named it yet.
    std::int32_t line() const noexcept { return line_; }
    // The line of the node that raised the cause, where it has none yet: the innermost node
    // that knows its line names it.
    void place(std::int32_t line) noexcept {
        if (cause_ && line_ == 0)
            line_ = line;
    }
    // An error raised again in other words (a method call's prefix) keeps the cause it wraps.
    void keep_cause_of(const std::exception& inner) noexcept;

private:
    // Shared, so that copying the error in flight cannot fail.
    std::shared_ptr<const std::string> cause_;
    std::int32_t line_ = 0;
};

// A division or remainder by zero, with the number divided: "Division by zero: 7 divided by 0".
// The node that divided names the operation ("/", "%" or a built-in's name) and its line:
// "Division by zero in 7 % 0 on line 31".
class division_by_zero : public scripting_error {
public:
    explicit division_by_zero(std::int32_t dividend);
    division_by_zero(std::int32_t dividend, std::string_view operation, std::int32_t line);

    std::int32_t dividend() const noexcept { return dividend_; }
    // Whether the operation and line are named already.
    bool placed() const noexcept { return placed_; }

private:
    std::int32_t dividend_;
    bool placed_;
};

// The cause of a bare "Scripting error" and its line, as a log line gives them after the text,
// "die() called on the integer 0 on line 3"; empty for every other error.
std::string cause_text(const std::exception& error);

}  // namespace tarvine::corvel
