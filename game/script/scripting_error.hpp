#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace tarvine::corvel
