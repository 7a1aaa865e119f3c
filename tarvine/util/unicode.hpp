#pragma once

// Conversions between UTF-8 (the engine's text), UTF-16, UTF-32 and native file-system paths.
// Every conversion validates its input and raises utfcpp's exceptions (utf8::invalid_utf8,
// utf8::invalid_code_point, utf8::not_enough_room, utf8::invalid_utf16) at the first fault.

#include <filesystem>
#include <string>

// replace_invalid_utf8 is part of the core, whose log needs it.
#include "tarvine/core/utf8_repair.hpp"

namespace tarvine {

// UTF-16 in a std::wstring: one wchar_t per 16-bit code unit, whatever the width of wchar_t.
std::wstring utf8_to_utf16(const std::string& text);
std::u16string utf8_to_utf16_units(const std::string& text);
std::u32string utf8_to_utf32(const std::string& text);

std::string utf16_to_utf8(const std::wstring& text);
std::basic_string<unsigned char> utf16_to_utf8_units(const std::u16string& text);
std::string utf32_to_utf8(const std::u32string& text);

// Native paths hold the validated UTF-8 bytes on this platform.
std::filesystem::path utf8_to_native_path(const std::string& path);
std::string native_path_to_utf8(const std::filesystem::path& path);

// Creates every missing directory above `path` (not `path` itself) and returns it as a native path.
std::filesystem::path create_parent_directories(const std::string& path);

// low when value < low, otherwise min(value, high); low wins when low > high.
int clamp(int low, int value, int high);

}  // namespace tarvine
