/*
 * Builds the whole message as the error is made, so what() only hands out stored text and the
 * token need not outlive it.
 */
#include "game/script/parse_error.hpp"

#include "game/script/token.hpp"

namespace tarvine::corvel {

parse_error::parse_error(const token& at, const std::string& message)
    : text_(std::make_shared<const std::string>("Parse error on " + to_string(at) + ": " +
                                                message)) {}

parse_error::parse_error(const std::string& message)
    : text_(std::make_shared<const std::string>("Parse error: " + message)) {}

}  // namespace tarvine::corvel
