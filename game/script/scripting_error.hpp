#pragma once

#include <cstdint>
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

}  // namespace tarvine::corvel
