/*
 * Builds small RIFF files in memory and compares them byte for byte. The constructor opens the
 * form, begin_chunk and begin_list open nested chunks, and end_chunk closes the innermost one and
 * fills in its size. The form counts as open too, so a complete file needs one more end_chunk than
 * it has chunks and lists.
 */
#include "tarvine/util/riff_writer.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"
#include "tarvine/testing/expect_error.hpp"

namespace tarvine {
namespace {

using namespace std::string_literals;

// Codes are stored least byte first: 0x57 'W', 0x41 'A', 0x56 'V', 0x45 'E'.
constexpr std::uint32_t wave = 0x45564157;  // "WAVE"
constexpr std::uint32_t fmt_code = 0x20746D66;

struct riff_case {
    const char* name;
    std::function<void(riff_writer&)> write;
    std::string expected;
};

TEST(RiffWriter, Layouts) {
    const riff_case cases[] = {
        {"one data chunk",
         [](riff_writer& w) {
             w.begin_chunk(qstring("data"));
             w.stream().write("\x01\x02\x03\x04", 4);
             w.end_chunk();
             w.end_chunk();
         },
         "RIFF\x10\0\0\0WAVEdata\x04\0\0\0\x01\x02\x03\x04"s},
        // The pad byte is written before the form closes, so the form's size counts it.
        {"odd chunk padded",
         [](riff_writer& w) {
             w.begin_chunk(qstring("abcd"));
             // The chunk records its true length of 3, while the form counts the pad: 4 + 8 + 3 +
             // 1 = 16.
             w.stream().write("xyz", 3);
             w.end_chunk();
             w.end_chunk();
         },
         "RIFF\x10\0\0\0WAVEabcd\x03\0\0\0xyz\0"s},
        {"empty list",
         [](riff_writer& w) {
             // A list's size includes its four-byte type, so even an empty one records 4.
             w.begin_list(qstring("INFO"));
             w.end_chunk();
             w.end_chunk();
         },
         "RIFF\x10\0\0\0WAVELIST\x04\0\0\0INFO"s},
        {"chunk in a list",
         [](riff_writer& w) {
             // INAM takes 8 + 1 + 1 pad = 10 bytes, the list 4 + 10 = 0x0E, and the form 4 + 8 +
             // 14 = 0x1A.
             w.begin_list(0x4F464E49);   // "INFO"
             w.begin_chunk(0x4D414E49);  // "INAM"
             w.stream().write("a", 1);
             w.end_chunk();
             w.end_chunk();
             w.end_chunk();
         },
         "RIFF\x1A\0\0\0WAVELIST\x0E\0\0\0INFOINAM\x01\0\0\0a\0"s},
        {"form still open",
         [](riff_writer& w) {
             // The form's size stays 0 until it is closed; the 0 after "data" is that chunk's real
             // length.
             w.begin_chunk(qstring("data"));
             w.end_chunk();
         },
         "RIFF\0\0\0\0WAVEdata\0\0\0\0"s},
        {"longer text uses four bytes", [](riff_writer& w) { w.begin_chunk(qstring("fmt chunk")); },
         "RIFF\0\0\0\0WAVEfmt \0\0\0\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        riff_writer w(wave);
        c.write(w);
        EXPECT_EQ(w.data(), c.expected);
    }
}

TEST(RiffWriter, TextAndNumberCodesAgree) {
    riff_writer by_text(qstring("WAVE"));
    by_text.begin_chunk(qstring("fmt "));
    riff_writer by_number(wave);
    by_number.begin_chunk(fmt_code);
    EXPECT_EQ(by_text.data(), by_number.data());
    EXPECT_EQ(by_text.data().substr(12, 4), "fmt ");
}

TEST(RiffWriter, UnbalancedEndIsRefused) {
    riff_writer w(wave);
    // This closes the form itself, so the next end_chunk has nothing left to close.
    w.end_chunk();
    const std::string complete = w.data();
    testing::expect_error<error>([&] { w.end_chunk(); }, "end_chunk without an open chunk");
    EXPECT_EQ(w.data(), complete);
}

TEST(RiffWriter, ShortTextCodesAreRefused) {
    // A text code needs at least four bytes. Longer text is cut to its first four, as "fmt chunk"
    // shows above, but shorter text throws.
    EXPECT_THROW(riff_writer(qstring("WAV")), error);
    riff_writer w(wave);
    EXPECT_THROW(w.begin_chunk(qstring("")), error);
    EXPECT_THROW(w.begin_list(qstring("abc")), error);
    // Nothing was written by the refused calls.
    EXPECT_EQ(w.data(), "RIFF\0\0\0\0WAVE"s);
}

}  // namespace
}  // namespace tarvine
