#pragma once

#include <string>

namespace tarvine {

// Standard alphabet with "=" padding, 64 characters per line, every line ending in "\n".
std::string base64_encode(const std::string& bytes);

// Accepts the standard and the URL-safe alphabet, mixed; skips space, "\n" and "\r"; missing
// padding is no error. Raises tarvine::data_error "Illegal base64 character".
std::string base64_decode(const std::string& text);

}  // namespace tarvine
