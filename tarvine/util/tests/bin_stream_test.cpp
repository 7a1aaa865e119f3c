/*
 * Tests two ways of reading binary data that treat the end of input differently. bin_istream works
 * on bytes in memory and raises parse_error with the stream's name, the position and a text. The
 * free read and write routines work on standard streams, where a short read sets the fail state
 * and still yields a value. The helpers at the top build byte strings and turn a caught
 * parse_error into plain fields for comparison.
 */
#include "tarvine/util/bin_stream.hpp"

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"
#include "tarvine/testing/expect_error.hpp"

#include <functional>
#include <sstream>

namespace tarvine {
namespace {

// Takes ints so that values from 0x80 up need no cast at the call, and appends them one at a time,
// so zero bytes are kept.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values)
        s += static_cast<char>(v);
    return s;
}

struct failure {
    std::string file;
    int position;
    std::string description;
};

// Only parse_error is caught; another exception leaves the helper and fails the test. The fallback
// values equal none of the failures expected below, so they cannot pass for a match.
failure catch_failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const parse_error& e) {
        return {testing::info_or<file_name_info>(e, "<none>"),
                testing::info_or<stream_pos_info>(e, -1),
                testing::info_or<error_description>(e, "<none>")};
    }
    ADD_FAILURE() << "no parse_error";
    return {};
}

void expect_failure(const failure& f, const std::string& file, int position,
                    const std::string& description) {
    EXPECT_EQ(file, f.file);
    EXPECT_EQ(position, f.position);
    EXPECT_EQ(description, f.description);
}

TEST(BinIstream, ReadsPastTheEndFailWithoutMoving) {
    bin_istream in(bytes({1, 2, 3}), "three.bin");
    expect_failure(catch_failure([&] { in.read<std::uint32_t>(); }), "three.bin", 0,
                   "Read past end of stream.");
    EXPECT_EQ(0u, in.position());
    EXPECT_EQ(1, in.read<std::uint8_t>());
    EXPECT_EQ(2, in.read<std::int8_t>());
    EXPECT_EQ(3, in.read<char>());
    expect_failure(catch_failure([&] { in.read<std::uint8_t>(); }), "three.bin", 3,
                   "Read past end of stream.");
    char buffer[4];
    // Two bytes remain from position 1, so 3 are too many. With the largest count, 1 + (2^64 - 1)
    // would wrap to 0, which looks like an end within the data.
    in.seek(1);
    expect_failure(catch_failure([&] { in.read_bytes(buffer, 3); }), "three.bin", 1,
                   "Read past end of stream.");
    // A count that would wrap the position around is refused, not wrapped.
    expect_failure(catch_failure([&] { in.read_bytes(buffer, ~std::uint64_t{0}); }), "three.bin", 1,
                   "Read past end of stream.");
    // Succeeds only because the refused reads left the position at 1.
    in.read_bytes(buffer, 2);
    EXPECT_EQ(3u, in.position());
}

TEST(BinIstream, SeekToTheEndIsAllowedBeyondItIsNot) {
    bin_istream in(bytes({1, 2, 3}), "");
    in.seek(3);
    EXPECT_EQ(3u, in.position());
    expect_failure(catch_failure([&] { in.read<std::uint8_t>(); }), "", 3,
                   "Read past end of stream.");
    // The error carries the current position, 3, not the target of the seek.
    expect_failure(catch_failure([&] { in.seek(4); }), "", 3, "Seek past end of stream.");
    EXPECT_EQ(3u, in.position());
}

TEST(BinIstream, LittleEndianValuesAndTheSwapFlag) {
    bin_istream in(bytes({0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0x34, 0x12,
                          0x95, 0x04, 0x12, 0xde}),
                   "mo");
    EXPECT_EQ(0x12345678u, in.read<std::uint32_t>());
    EXPECT_EQ(0x78563412u, in.read<std::uint32_t>(true));
    EXPECT_EQ(-2, in.read<std::int16_t>());
    EXPECT_EQ(0x1234, in.read<std::uint16_t>());
    // A catalogue written on a big-endian machine: its magic number read the plain way.
    EXPECT_EQ(0xde120495u, in.read<std::uint32_t>());
    // Goes back over the same four bytes, this time taking 95 as the highest byte instead of the
    // lowest.
    in.seek(12);
    EXPECT_EQ(0x950412deu, in.read<std::uint32_t>(true));
    EXPECT_EQ(16u, in.size());
}

TEST(BinIstream, ReadRestTakesEverythingAfterThePosition) {
    bin_istream in("header:payload", "x");
    in.seek(7);
    EXPECT_EQ("payload", in.read_rest());
    EXPECT_EQ(in.size(), in.position());
    // With nothing left, read_rest gives an empty string where read would raise.
    EXPECT_EQ("", in.read_rest());
    // The users report their own format errors with the stream's name and position.
    expect_failure(catch_failure([&] { in.fail("Extra data past end of bitmap."); }), "x", 14,
                   "Extra data past end of bitmap.");
}

TEST(BinaryStreamRoutines, WriteLayouts) {
    std::ostringstream out;
    write_u16(out, 0x1234);
    write_i32(out, -2);
    write_u32(out, 0x01020304);
    write_i16(out, -1);
    write_u8(out, std::uint8_t{0xAB});
    write_u8(out, 'c');
    write_i8(out, std::int8_t{-1});
    write_string(out, "abc");
    EXPECT_EQ(bytes({0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFF,
                     0xFF, 0xAB, 'c',  0xFF, 3,    0,    0,    0,    'a',  'b',  'c'}),
              out.str());
}

TEST(BinaryStreamRoutines, ReadsAndTheEndOfInput) {
    std::istringstream in(
        bytes({0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 2, 3, 0, 0, 0, 'a', 'b', 'c', 0x7F}));
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    bool flag = false;
    std::string text;
    std::uint8_t u8 = 0;
    read_u16(in, u16);
    read_i32(in, i32);
    read_bool(in, flag);
    EXPECT_FALSE(flag);
    // This byte is 2, so a value other than 1 also counts as true.
    read_bool(in, flag);
    EXPECT_TRUE(flag);
    read_string(in, text);
    read_u8(in, u8);
    EXPECT_EQ(0x1234, u16);
    EXPECT_EQ(-2, i32);
    EXPECT_EQ("abc", text);
    EXPECT_EQ(0x7F, u8);
    // Taking the last byte does not yet run into the end, so no stream flag is set.
    EXPECT_TRUE(in.good());

    // At the end: one-byte reads give 0xFF, bool reads true, wider reads zero.
    read_u8(in, u8);
    EXPECT_EQ(0xFF, u8);
    read_bool(in, flag);
    EXPECT_TRUE(flag);
    std::uint32_t u32 = 99;
    read_u32(in, u32);
    EXPECT_EQ(0u, u32);
    EXPECT_TRUE(in.fail());

    // u16 still holds 0x1234, so the result 1 shows that the missing high byte becomes zero
    // instead of keeping the old 0x12.
    std::istringstream short_input(bytes({0x01}));
    read_u16(short_input, u16);
    EXPECT_EQ(1, u16);
    EXPECT_TRUE(short_input.fail());
}

// A damaged count must not become an allocation: the read stops at the end of input.
TEST(BinaryStreamRoutines, OversizedStringCountStopsAtTheEnd) {
    // The last input breaks off inside the count itself; that too must leave an empty string and
    // not the old value.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {bytes({0xFF, 0xFF, 0xFF, 0xFF}) + "0123456789", "0123456789"},
        {bytes({0x00, 0x00, 0x00, 0x80}) + "x", "x"},
        {bytes({0x05, 0x00, 0x00, 0x00}) + "abc", "abc"},
        {bytes({0x05, 0x00}), ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::string value = "old";
        read_string(in, value);
        EXPECT_EQ(c.expected, value);
        // The capacity shows how much memory was claimed: a little over 64 KiB at most, while the
        // first count announces almost 4 GiB.
        EXPECT_LE(value.capacity(), 64u * 1024 + 64);
        EXPECT_TRUE(in.fail());
    }
    // A long string still arrives whole through several chunks.
    std::ostringstream out;
    // More than three times 64 KiB, so the limit on one step must not cut the text.
    const std::string big(200000, 'z');
    write_string(out, big);
    std::istringstream in(out.str());
    std::string value;
    read_string(in, value);
    EXPECT_EQ(big, value);
    EXPECT_FALSE(in.fail());
}

}  // namespace
}  // namespace tarvine
