/*
 * Round-trips data through the xz and zstd wrappers, then feeds them damaged or mislabelled
 * streams that must raise data_error with a fixed message. Helpers build repeatable input and
 * patch or assemble streams byte by byte, redoing a checksum where the decoder would otherwise
 * stop before the field under test. Several failure tests decode into a marked string, which must
 * keep its content. The last test changes the shared size cap, so it puts the default back after
 * each row.
 */
#include "tarvine/core/error.hpp"
#include "tarvine/libs/lzma.hpp"
#include "tarvine/libs/zstd.hpp"

#include "tarvine/libs/decompression_limit.hpp"
#include "tarvine/testing/allocation_tracker_operators.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/random_bytes.hpp"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <functional>
#include <random>

namespace {

using tarvine::lzma_compress;
using tarvine::lzma_decompress;
using tarvine::zstd_compress;
using tarvine::zstd_decompress;

// The size is also the seed, so equal sizes give equal text and a test can call this once to pack
// and again to compare. The loop overshoots by up to 6 bytes, the longest word having 7, and the
// resize cuts that off, possibly inside a two-byte character.
std::string sample_text(std::size_t size) {
    std::mt19937 rng(size);
    static const char* const words[] = {"tile ",  "door ", "harrow ",
                                        "mere\n", "0123 ", "\xc3\xa9t\xc3\xa9 "};
    std::string s;
    while (s.size() < size)
        s += words[rng() % 6];
    s.resize(size);
    return s;
}

using tarvine::testing::expect_error;
using tarvine::testing::random_bytes;

// Sizes around the coder's 1024-byte buffers and a payload that compresses poorly.
const std::string round_trip_inputs[] = {"",
                                         "a",
                                         sample_text(1023),
                                         sample_text(1024),
                                         sample_text(1025),
                                         sample_text(300000),
                                         random_bytes(5000, 7)};

TEST(Lzma, RoundTripWithCrc64Check) {
    for (const std::string& input : round_trip_inputs) {
        const std::string packed = lzma_compress(input);
        // Empty input must give a whole stream too, unlike with zstd_compress. The assertion ends
        // the test before a shorter result is indexed.
        ASSERT_GE(packed.size(), 12u);
        EXPECT_EQ(0x04, packed[7]) << "stream flags must name CRC64";
        EXPECT_EQ(input, lzma_decompress(packed)) << input.size();
        EXPECT_EQ(input, lzma_decompress(packed, input.size())) << input.size();
    }
}

TEST(Lzma, ConcatenatedStreamsDecodeAsOne) {
    const std::string packed = lzma_compress("first stream, ") + lzma_compress(sample_text(5000));
    EXPECT_EQ("first stream, " + sample_text(5000), lzma_decompress(packed));
}

// The stream header is 12 bytes: magic (6), flags (2), CRC32 of the flags (4).
std::string with_header_flags(std::string packed, char reserved, char check) {
    packed[6] = reserved;
    packed[7] = check;
    // The CRC covers the two flag bytes alone. With a stale one the decoder would report
    // corruption and not get as far as judging the flags.
    const std::uint32_t crc =
        lzma_crc32(reinterpret_cast<const std::uint8_t*>(packed.data() + 6), 2, 0);
    for (int i = 0; i < 4; ++i)
        packed[8 + i] = static_cast<char>(crc >> (8 * i));
    return packed;
}

// A valid stream whose block header asks for a 4 GiB dictionary.
std::string with_huge_dictionary(std::string packed) {
    // Block header: size byte, flags, then the LZMA2 filter flags 21 01 <dictionary byte>.
    const std::size_t block = 12;
    // The size byte counts four-byte units less one: a value of 2 means (2 + 1) * 4 = 12 bytes,
    // the closing CRC32 included.
    const std::size_t header_size = (static_cast<std::uint8_t>(packed[block]) + 1) * 4;
    const std::size_t filter = packed.find("\x21\x01", block);
    EXPECT_LT(filter, block + header_size);
    // 40 is the largest dictionary byte the format allows; a higher one would be refused as an
    // unsupported option before the memory limit matters.
    packed[filter + 2] = 40;
    // The CRC fills the last four bytes of the block header and covers those before it, so a
    // 12-byte header is summed over 8.
    const std::uint32_t crc = lzma_crc32(
        reinterpret_cast<const std::uint8_t*>(packed.data() + block), header_size - 4, 0);
    for (int i = 0; i < 4; ++i)
        packed[block + header_size - 4 + i] = static_cast<char>(crc >> (8 * i));
    return packed;
}

struct lzma_failure {
    const char* name;
    std::function<std::string(const std::string&)> damage;
    const char* text;
};

TEST(Lzma, FailuresLeaveOutputUnchanged) {
    const lzma_failure cases[] = {
        {"not xz",
         [](const std::string&) { return std::string("plain text, not compressed at all"); },
         "The input is not in the .xz format"},
        {"empty", [](const std::string&) { return std::string(); },
         "Compressed file is truncated or otherwise corrupt"},
        {"reserved flag", [](const std::string& p) { return with_header_flags(p, 1, 4); },
         "Unsupported compression options"},
        {"header crc",
         [](std::string p) {
             p[8] ^= 1;
             return p;
         },
         "Compressed file is corrupt"},
        {"payload byte",
         [](std::string p) {
             p[p.size() / 2] ^= 0x55;
             return p;
         },
         "Compressed file is corrupt"},
        {"truncated", [](const std::string& p) { return p.substr(0, p.size() - 10); },
         "Compressed file is truncated or otherwise corrupt"},
        {"huge dictionary", with_huge_dictionary,
         "Compressed file needs too much memory to decode"},
    };
    // Each row damages its own copy. The truncated row loses 10 bytes, which cuts only into the
    // 12-byte footer, so the compressed data is still complete when the error shows.
    const std::string packed = lzma_compress(sample_text(20000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = c.damage(packed);
        std::string output = "untouched";
        expect_error<tarvine::data_error>([&] { lzma_decompress(damaged, output); }, c.text);
        EXPECT_EQ("untouched", output);
    }
}

// 64 MiB of zeros pack into about 10 KiB; the declared expectation stops the decoder early.
TEST(Lzma, BombStopsAtExpectedSize) {
    const std::string zeros(1 << 20, '\0');
    // Concatenated streams decode as one, so repeating a packed mebibyte 64 times gives the large
    // stream without compressing that much.
    const std::string one = lzma_compress(zeros);
    std::string packed;
    for (int i = 0; i < 64; ++i)
        packed += one;
    std::string output = "untouched";
    expect_error<tarvine::data_error>([&] { lzma_decompress(packed, output, 4096); },
                                      "Decompressed data is larger than expected");
    EXPECT_EQ("untouched", output);
    expect_error<tarvine::data_error>([&] { lzma_decompress(one, output, zeros.size() + 1); },
                                      "Decompressed data is smaller than expected");
    EXPECT_EQ("untouched", output);
}

// Packs the input into a frame without a content size, which zstd_decoder refuses. The flag must
// be off: given all the input with ZSTD_e_end on the first call, the library knows the size and
// would record it.
std::string zstd_streamed(const std::string& input) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    std::string out(ZSTD_compressBound(input.size()) + 64, '\0');
    ZSTD_outBuffer ob{out.data(), out.size(), 0};
    ZSTD_inBuffer ib{input.data(), input.size(), 0};
    const std::size_t left = ZSTD_compressStream2(cctx, &ob, &ib, ZSTD_e_end);
    ZSTD_freeCCtx(cctx);
    EXPECT_EQ(0u, left);
    out.resize(ob.pos);
    return out;
}

// A frame header that declares `size` bytes of content, followed by an empty last block.
std::string zstd_frame_declaring(std::uint64_t size) {
    std::string frame = "\x28\xb5\x2f\xfd";
    frame += '\xe0';  // single segment, 8-byte content size
    // The size goes in low byte first: 500 is 0x1F4 and gives F4 01 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        frame += static_cast<char>(size >> (8 * i));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    frame += std::string("\x01\x00\x00", 3);  // last block, raw, 0 bytes
    return frame;
}

TEST(Zstd, RoundTrip) {
    for (const std::string& input : round_trip_inputs) {
        const std::string packed = zstd_compress(input);
        EXPECT_EQ(input, zstd_decompress(packed)) << input.size();
        EXPECT_EQ(input, zstd_decompress(packed, input.size())) << input.size();
        std::string into = "old";
        tarvine::zstd_decompress_into(packed, into);
        EXPECT_EQ(input, into);
    }
    // Empty input packs to no bytes at all, not to an empty frame, and the decoder accepts that as
    // empty data.
    EXPECT_EQ("", zstd_compress(""));
}

TEST(Zstd, Failures) {
    const std::string text = sample_text(10000);
    // This frame declares 10000 bytes, so the expectations of 9999 and 10001 below miss it by one
    // on either side.
    const std::string packed = zstd_compress(text);
    std::string reserved_bit = packed;
    reserved_bit[4] |= 0x08;  // a frame header bit that must be zero
    // The row declaring 500 bytes passes the size checks and fails in the decoder, when the frame
    // ends with nothing produced. The terabyte row is refused from its declared size alone.
    const struct {
        const char* name;
        std::string input;
        std::optional<std::uint64_t> expected;
        const char* message;
    } cases[] = {
        {"no content size", zstd_streamed(text), std::nullopt, "Compressed file is corrupt"},
        {"not zstd", "plain text, not compressed at all", std::nullopt,
         "Compressed file is corrupt"},
        {"reserved header bit", reserved_bit, std::nullopt, "Compressed file is corrupt"},
        {"truncated", packed.substr(0, packed.size() - 5), std::nullopt,
         "Compressed file is corrupt"},
        {"declares more than it holds", zstd_frame_declaring(500), std::nullopt,
         "Compressed file is corrupt"},
        {"declares a terabyte", zstd_frame_declaring(std::uint64_t{1} << 40), std::nullopt,
         "Decompressed data is larger than expected"},
        {"declares more than expected", packed, 9999, "Decompressed data is larger than expected"},
        {"declares less than expected", packed, 10001,
         "Decompressed data is smaller than expected"},
        {"empty but something expected", "", 1, "Decompressed data is smaller than expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = "untouched";
        expect_error<tarvine::data_error>(
            [&] { tarvine::zstd_decompress_into(c.input, output, c.expected); }, c.message);
        // Twenty characters keep a failure message short and still expose anything appended to the
        // 9-character marker.
        EXPECT_EQ("untouched", output.substr(0, 20));
    }
}

// Output buffers start at the size the data or the caller gives, within what the input could
// hold, and grow from there: data that packs far better than usual and frames beyond the first
// take the growing path and must come out whole.
TEST(Decompression, OutputBeyondTheFirstBufferComesOutWhole) {
    const std::string zeros(8 << 20, '\0');
    const std::string text = sample_text(300000);
    EXPECT_EQ(zeros, lzma_decompress(lzma_compress(zeros), zeros.size()));
    EXPECT_EQ(zeros + text, lzma_decompress(lzma_compress(zeros) + lzma_compress(text)));
    // Only the first frame's declared size, 300000, is read ahead, so room for the 8 MiB of the
    // second frame comes from growth.
    EXPECT_EQ(text + zeros, zstd_decompress(zstd_compress(text) + zstd_compress(zeros)));
    // The first frame matches the expected 300000 bytes, so nothing is wrong until the second
    // brings the total to 300001.
    expect_error<tarvine::data_error>(
        [&] { zstd_decompress(zstd_compress(text) + zstd_compress("x"), text.size()); },
        "Decompressed data is larger than expected");
}

// A decoder context serves frame after frame, also after one that failed half way.
TEST(Zstd, DecoderIsReusedAfterFailures) {
    tarvine::zstd_decoder decoder;
    const std::string first = sample_text(200000), second = sample_text(5000);
    const std::string packed = zstd_compress(first);
    EXPECT_EQ(first, decoder.decompress(packed, first.size()));
    std::string damaged = packed;
    damaged[damaged.size() / 2] ^= 0x55;
    expect_error<tarvine::data_error>([&] { decoder.decompress(damaged); },
                                      "Compressed file is corrupt");
    // Half a frame leaves the context waiting for more input. Without the session reset at the
    // start of each decode, the next frame would be taken as the rest of this one.
    expect_error<tarvine::data_error>(
        [&] { decoder.decompress(packed.substr(0, packed.size() / 2)); },
        "Compressed file is corrupt");
    EXPECT_EQ(second, decoder.decompress(zstd_compress(second)));
    EXPECT_EQ(first, decoder.decompress(packed));
}

// Sets the size cap for one test.
class size_cap_override {
public:
    explicit size_cap_override(std::uint64_t bytes) { tarvine::set_max_decompressed_size(bytes); }
    // Puts back the default constant, not the value found before, so overrides must not be nested:
    // the inner one would end the outer one's cap too.
    ~size_cap_override() {
        tarvine::set_max_decompressed_size(tarvine::default_max_decompressed_size);
    }
};

// Sizes declared by the data or by an archive's directory never decide an allocation: the
// output grows as the decoder produces it and stops at the cap, which is checked first.
TEST(Decompression, OutputStopsAtTheCapWithoutAllocatingWhatIsDeclared) {
    using tarvine::testing::allocations::largest_request;
    using tarvine::testing::allocations::tracked_scope;
    constexpr std::uint64_t cap = 1 << 20;
    const std::string zeros(8 << 20, '\0');
    const std::string xz = lzma_compress(zeros);
    const std::string zstd = zstd_compress(zeros);
    // The lambda picks the overload that returns a string, since std::function cannot choose from
    // an overloaded name, and gives both codecs one signature.
    const auto xz_decode = [](const std::string& in, std::optional<std::uint64_t> size) {
        return lzma_decompress(in, size);
    };
    const auto zstd_decode = [](const std::string& in, std::optional<std::uint64_t> size) {
        return zstd_decompress(in, size);
    };
    // A known size of 8 MiB is itself over the 1 MiB cap; with no known size the same cap is
    // reported as the expected size. In the last row both sizes fit under 8 GiB, so the empty
    // block is what fails. That frame has 16 bytes and could decode to at most 16 * 32768 bytes,
    // or 512 KiB, which bounds its first buffer.
    const struct {
        const char* name;
        std::function<std::string(const std::string&, std::optional<std::uint64_t>)> decode;
        std::string input;
        std::optional<std::uint64_t> expected;
        std::uint64_t cap;
        const char* message;
    } cases[] = {
        {"xz, size known", xz_decode, xz, zeros.size(), cap,
         "Decompressed data is larger than the size limit"},
        {"xz, size unknown", xz_decode, xz, std::nullopt, cap,
         "Decompressed data is larger than expected"},
        {"zstd, size known", zstd_decode, zstd, zeros.size(), cap,
         "Decompressed data is larger than the size limit"},
        {"zstd, size unknown", zstd_decode, zstd, std::nullopt, cap,
         "Decompressed data is larger than expected"},
        // A frame of one empty block that declares 4 GiB, in an entry that declares the same.
        {"zstd, 4 GiB declared twice", zstd_decode, zstd_frame_declaring(0xFFFFFFFF), 0xFFFFFFFF,
         tarvine::default_max_decompressed_size, "Decompressed data is larger than the size limit"},
        {"zstd, 4 GiB declared twice, under a larger cap", zstd_decode,
         zstd_frame_declaring(0xFFFFFFFF), 0xFFFFFFFF, std::uint64_t{8} << 30,
         "Compressed file is corrupt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_cap_override override(c.cap);
        {
            const tracked_scope tracked;
            expect_error<tarvine::data_error>([&] { c.decode(c.input, c.expected); }, c.message);
        }
        // This is the 1 MiB constant, not the row's c.cap, so the rows with larger caps must also
        // stay below 2 MiB per request.
        EXPECT_LT(largest_request, 2 * cap);
    }
}

}  // namespace
