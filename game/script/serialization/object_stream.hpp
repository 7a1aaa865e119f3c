#pragma once

// The byte format of the game's object stream, shared by its reader and its writer.
//
// A stream is the build name (no length), an optional "_demo" that only readers skip, the format
// version as 4 bytes most significant first, the stream id as a string item, and then untagged
// items in the order the code writes them. Integers are varints of 7-bit groups, least
// significant first, bit 7 set on every byte but the last, bit 6 of the last byte the sign; the
// unsigned writes use the same form, so 64 takes two bytes (C0 00).

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvine::corvel::object_stream {

inline constexpr std::string_view build_name = "harrowmere_demo";
inline constexpr std::string_view edition_suffix = "_demo";
inline constexpr std::uint32_t version = 20;

// Every value a read can hold fits in 5 bytes; writers emit at most 10 (64-bit values). A reader
// takes the bytes of such a longer encoding and keeps the low 32 bits, and refuses anything
// longer, so that damaged data cannot make it shift past the accumulator's width.
inline constexpr int max_varint_bytes = 10;

void append_signed(std::string& out, std::int64_t v);
void append_unsigned(std::string& out, std::uint64_t v);

}  // namespace tarvine::corvel::object_stream
