#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>

namespace tarvine {

// Little-endian put and get routines on standard streams. None of them reports failure
// itself: the stream's state tells. Missing bytes of a short 2- or 4-byte read stay zero.
void write_u8(std::ostream& out, std::uint8_t value);
void write_u8(std::ostream& out, char value);
void write_i8(std::ostream& out, std::int8_t value);
void write_u16(std::ostream& out, std::uint16_t value);
void write_i16(std::ostream& out, std::int16_t value);
void write_u32(std::ostream& out, std::uint32_t value);
void write_i32(std::ostream& out, std::int32_t value);
// A 32-bit count (the length modulo 2^32), then the bytes.
void write_string(std::ostream& out, const std::string& value);

// At the end of input the value is 0xFF (the end-of-file marker taken as a byte).
void read_u8(std::istream& in, std::uint8_t& value);
void read_u8(std::istream& in, char& value);
void read_i8(std::istream& in, std::int8_t& value);
// True unless the byte is 0 (also true at the end of input).
void read_bool(std::istream& in, bool& value);
void read_u16(std::istream& in, std::uint16_t& value);
void read_i16(std::istream& in, std::int16_t& value);
void read_u32(std::istream& in, std::uint32_t& value);
void read_i32(std::istream& in, std::int32_t& value);
// Reads the count, then the bytes. The count comes from the file, so it is never trusted for
// an allocation: the read stops at the end of input with the stream failed and `value`
// holding the bytes that were there.
void read_string(std::istream& in, std::string& value);

// A reader over its own copy of a byte buffer. Every read or seek beyond the end raises a
// tarvine::parse_error naming the file and the position before the read.
class bin_istream {
public:
    bin_istream(std::string data, std::string file_name);

    // Raises tarvine::parse_error with the file name, the position and `description`.
    [[noreturn]] void fail(const std::string& description) const;

    void read_bytes(void* dest, std::uint64_t count);

    // A little-endian integer of 1, 2 or 4 bytes; `swap` reads a 4-byte value big-endian.
    template <class T>
    T read(bool swap = false) {
        static_assert(std::is_integral_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
        require(sizeof(T));
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            const std::size_t shift = (swap && sizeof(T) == 4 ? sizeof(T) - 1 - i : i) * 8;
            value |= std::uint32_t{static_cast<unsigned char>(data_[position_ + i])} << shift;
        }
        position_ += sizeof(T);
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(value));
    }

    // Fails with "Read past end of stream." at the present position unless `count` bytes remain,
    // so that a reader can refuse a size its input cannot hold before allocating for it.
    void require(std::uint64_t count) const;

    void seek(std::uint64_t position);
    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return data_.size(); }
    const std::string& file_name() const { return file_name_; }
    const std::string& data() const { return data_; }

    // The bytes from the position to the end; the position moves to the end.
    std::string read_rest();

private:
    std::string data_;
    std::uint64_t position_ = 0;
    std::string file_name_;
};

}  // namespace tarvine
