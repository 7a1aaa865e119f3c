/*
 * Moves little-endian integers and counted strings through standard streams, and offers a
 * bounds-checked reader over a buffer held in memory. The stream functions share two templates
 * that go byte by byte, so the host's byte order has no influence, and they leave errors in the
 * stream's state. The bin_istream methods raise an error instead: they check the remaining length
 * first and move the position only after that. They all rely on the position never passing the end
 * of the data.
 */
#include "tarvine/util/bin_stream.hpp"

#include "tarvine/core/error.hpp"

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace tarvine {

namespace {

// The lowest byte goes first: 0x1234 is written as 0x34, 0x12. Signed callers cast to the unsigned
// type of the same width beforehand, so -2 as 16 bits becomes 0xFE, 0xFF.
template <class U>
void write_le(std::ostream& out, U value) {
    char bytes[sizeof(U)];
    for (std::size_t i = 0; i < sizeof(U); ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.write(bytes, sizeof(U));
}

// Fits types of up to four bytes, because the value is gathered in 32 bits. The array starts
// zeroed, so that bytes a short read didn't deliver count as 0.
template <class U>
U read_le(std::istream& in) {
    unsigned char bytes[sizeof(U)] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof(U));
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        value |= std::uint32_t{bytes[i]} << (8 * i);
    return static_cast<U>(value);
}

}  // namespace

void write_u8(std::ostream& out, std::uint8_t value) {
    out.put(static_cast<char>(value));
}
void write_u8(std::ostream& out, char value) {
    out.put(value);
}
void write_i8(std::ostream& out, std::int8_t value) {
    out.put(static_cast<char>(value));
}
void write_u16(std::ostream& out, std::uint16_t value) {
    write_le(out, value);
}
void write_i16(std::ostream& out, std::int16_t value) {
    write_le(out, static_cast<std::uint16_t>(value));
}
void write_u32(std::ostream& out, std::uint32_t value) {
    write_le(out, value);
}
void write_i32(std::ostream& out, std::int32_t value) {
    write_le(out, static_cast<std::uint32_t>(value));
}

void write_string(std::ostream& out, const std::string& value) {
    write_u32(out, static_cast<std::uint32_t>(value.size()));
    out.write(value.data(), static_cast<std::streamsize>(value.size()));
}

void read_u8(std::istream& in, std::uint8_t& value) {
    value = static_cast<std::uint8_t>(in.get());
}
void read_u8(std::istream& in, char& value) {
    value = static_cast<char>(in.get());
}
void read_i8(std::istream& in, std::int8_t& value) {
    value = static_cast<std::int8_t>(in.get());
}
void read_bool(std::istream& in, bool& value) {
    value = in.get() != 0;
}
void read_u16(std::istream& in, std::uint16_t& value) {
    value = read_le<std::uint16_t>(in);
}
void read_i16(std::istream& in, std::int16_t& value) {
    value = static_cast<std::int16_t>(read_le<std::uint16_t>(in));
}
void read_u32(std::istream& in, std::uint32_t& value) {
    value = read_le<std::uint32_t>(in);
}
void read_i32(std::istream& in, std::int32_t& value) {
    value = static_cast<std::int32_t>(read_le<std::uint32_t>(in));
}

void read_string(std::istream& in, std::string& value) {
    std::uint32_t count = 0;
    read_u32(in, count);
    value.clear();
    // Grows by chunks as the bytes arrive, so a damaged count costs at most one chunk more
    // than the input holds.
    constexpr std::size_t chunk = 64 * 1024;
    std::size_t left = count;
    // If the count itself was cut short, the stream has already failed, so the loop doesn't run
    // and the value stays empty.
    while (left > 0 && in) {
        const std::size_t want = std::min(left, chunk);
        const std::size_t old_size = value.size();
        value.resize(old_size + want);
        in.read(value.data() + old_size, static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(in.gcount());
        // Cuts off what the read didn't fill. With a count of 70000 and only 10 bytes left, the
        // string grows to 65536, shrinks to 10 and the loop ends.
        value.resize(old_size + got);
        left -= got;
        if (got < want)
            break;
    }
}

bin_istream::bin_istream(std::string data, std::string file_name)
    : data_(std::move(data)), file_name_(std::move(file_name)) {}

void bin_istream::fail(const std::string& description) const {
    BOOST_THROW_EXCEPTION(parse_error(file_name_, static_cast<int>(position_), description));
}

void bin_istream::require(std::uint64_t count) const {
    // Comparing with the remainder avoids adding count to the position, a sum that a huge 64-bit
    // count could wrap round to a small number.
    if (count > data_.size() - position_)
        fail("Read past end of stream.");
}

void bin_istream::read_bytes(void* dest, std::uint64_t count) {
    require(count);
    if (count > 0)
        std::memcpy(dest, data_.data() + position_, static_cast<std::size_t>(count));
    // Reached only when the check passed, so a failed read leaves the position where it was.
    position_ += count;
}

void bin_istream::seek(std::uint64_t position) {
    // The end itself is a valid target; a read of one byte or more from there then fails.
    if (position > data_.size())
        fail("Seek past end of stream.");
    position_ = position;
}

std::string bin_istream::read_rest() {
    std::string rest = data_.substr(static_cast<std::size_t>(position_));
    position_ = data_.size();
    return rest;
}

}  // namespace tarvine
