#pragma once

// Hand-made image files and checks of the decoders' parse errors.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tarvine/core/error.hpp"
#include "tarvine/testing/expect_error.hpp"

namespace tarvine::testing {

// Bytes appended one field at a time, little-endian unless named otherwise.
struct byte_builder {
    byte_builder& u8(std::uint32_t v) {
        bytes += static_cast<char>(v & 0xFF);
        return *this;
    }
    byte_builder& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    byte_builder& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    byte_builder& be16(std::uint32_t v) { return u8(v >> 8).u8(v); }
    byte_builder& text(const std::string& t) {
        bytes += t;
        return *this;
    }
    byte_builder& zeros(std::size_t n) {
        bytes.append(n, '\0');
        return *this;
    }

    std::string bytes;
};

// Runs `call` and checks that it raises a parse error with the message, the stream name and
// the byte position.
inline void expect_parse_error(const std::function<void()>& call, const std::string& message,
                               int position, const std::string& stream = "") {
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const parse_error& e) {
        EXPECT_EQ(info_or<error_description>(e, "(none)"), message);
        EXPECT_EQ(info_or<stream_pos_info>(e, -1), position) << message;
        EXPECT_EQ(info_or<file_name_info>(e, "(none)"), stream) << message;
    }
}

// One input a decoder must refuse, with the parse error it must raise.
struct parse_failure {
    const char* label;
    std::string bytes;
    const char* message;
    int position;
};

template <class Decoder, std::size_t count>
void expect_parse_failures(Decoder decode, const parse_failure (&cases)[count],
                           const std::string& stream = "") {
    for (const parse_failure& c : cases) {
        SCOPED_TRACE(c.label);
        expect_parse_error([&] { decode(c.bytes); }, c.message, c.position, stream);
    }
}

}  // namespace tarvine::testing
