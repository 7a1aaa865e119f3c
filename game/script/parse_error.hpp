#pragma once

#include <exception>
#include <memory>
#include <string>

namespace tarvine::corvel {

class token;

// The error of every parser of the game's text: the data readers and the script compiler.
// Copies share one immutable text, so copying never allocates or throws.
class parse_error : public std::exception {
public:
    // "Parse error on " + the printed token + ": " + message.
    parse_error(const token& at, const std::string& message);
    // "Parse error: " + message, where no token is at hand.
    explicit parse_error(const std::string& message);

    const char* what() const noexcept override { return text_->c_str(); }

private:
    std::shared_ptr<const std::string> text_;
};

}  // namespace tarvine::corvel
