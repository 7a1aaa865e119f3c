#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

namespace {

std::string division_by_zero_message(std::int32_t dividend, std::string_view operation,
                                     std::int32_t line) {
    const std::string number = std::to_string(dividend);
    std::string message = "Division by zero in ";
    if (operation == "/" || operation == "%")
        message += number + " " + std::string(operation) + " 0";
    else
        message += std::string(operation) + "(" + number + ", 0)";
    if (line > 0)
        message += " on line " + std::to_string(line);
    return message;
}

}  // namespace

division_by_zero::division_by_zero(std::int32_t dividend)
    : scripting_error("Division by zero: " + std::to_string(dividend) + " divided by 0"),
      dividend_(dividend),
      placed_(false) {}

division_by_zero::division_by_zero(std::int32_t dividend, std::string_view operation,
                                   std::int32_t line)
    : scripting_error(division_by_zero_message(dividend, operation, line)),
      dividend_(dividend),
      placed_(line > 0) {}

}  // namespace tarvine::corvel
