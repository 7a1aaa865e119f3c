/*
 * Builds the texts of script errors and carries a bare error's cause beside its fixed text, for
 * cause_text to join with the line.
 */
#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

namespace {

std::string division_by_zero_message(std::int32_t dividend, std::string_view operation,
                                     std::int32_t line) {
    const std::string number = std::to_string(dividend);
    std::string message = "Division by zero in ";
    // An operator stands between its operands, as in 7 % 0; any other name is written as a call,
    // name(7, 0).
    if (operation == "/" || operation == "%")
        message += number + " " + std::string(operation) + " 0";
    else
        message += std::string(operation) + "(" + number + ", 0)";
    if (line > 0)
        message += " on line " + std::to_string(line);
    return message;
}

// Lets cause() return a reference even when cause_ is null.
const std::string no_cause;

}  // namespace

scripting_error scripting_error::caused_by(std::string cause, std::int32_t line) {
    scripting_error error;
    error.cause_ = std::make_shared<const std::string>(std::move(cause));
    error.line_ = line;
    return error;
}

const std::string& scripting_error::cause() const noexcept {
    return cause_ ? *cause_ : no_cause;
}

// Shares the cause's string instead of copying its text, so nothing here can throw. An inner error
// of another type changes nothing; a scripting_error without a cause clears this one's.
void scripting_error::keep_cause_of(const std::exception& inner) noexcept {
    if (const auto* error = dynamic_cast<const scripting_error*>(&inner)) {
        cause_ = error->cause_;
        line_ = error->line_;
    }
}

std::string cause_text(const std::exception& error) {
    const auto* e = dynamic_cast<const scripting_error*>(&error);
    if (!e || e->cause().empty())
        return {};
    // No node has named the line yet, so the cause stands alone.
    if (e->line() <= 0)
        return e->cause();
    return e->cause() + " on line " + std::to_string(e->line());
}

division_by_zero::division_by_zero(std::int32_t dividend)
    : scripting_error("Division by zero: " + std::to_string(dividend) + " divided by 0"),
      dividend_(dividend),
      placed_(false) {}

// Without a positive line placed() stays false, though the text already names the operation.
division_by_zero::division_by_zero(std::int32_t dividend, std::string_view operation,
                                   std::int32_t line)
    : scripting_error(division_by_zero_message(dividend, operation, line)),
      dividend_(dividend),
      placed_(line > 0) {}

}  // namespace tarvine::corvel
