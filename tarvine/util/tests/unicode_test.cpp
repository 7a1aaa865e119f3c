/*
 * Checks conversions between UTF-8, UTF-16, UTF-32 and native paths, along with helpers that find
 * or replace invalid UTF-8, create parent directories and clamp a number. Converters throw the
 * utf8 library's own exceptions on bad input, and expect_fault turns the caught type into a fault
 * value that the tables can name. The replacing and finding functions return a result for bad
 * input instead.
 */
#include "tarvine/util/unicode.hpp"

#include <gtest/gtest.h>

#include <utf8.h>

#include <functional>

#include "tarvine/testing/temp_dir.hpp"

namespace tarvine {
namespace {

TEST(UnicodeTest, ConversionsRoundTrip) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    // Wide strings hold UTF-16 units even where wchar_t has 32 bits. U+1F600 less 0x10000 is
    // 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
    EXPECT_EQ(utf8_to_utf16(text), (std::wstring{L'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(utf8_to_utf16_units(text), (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(utf8_to_utf32(text), (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
    auto units = utf16_to_utf8_units(utf8_to_utf16_units(text));
    EXPECT_EQ(std::string(units.begin(), units.end()), text);
    EXPECT_EQ(utf32_to_utf8(utf8_to_utf32(text)), text);
    EXPECT_EQ(utf8_to_utf16(""), L"");
}

enum class fault { invalid_utf8, invalid_code_point, not_enough_room, invalid_utf16 };

// Runs f and matches both the type and the text of what it throws. Returning normally is a
// failure, and an exception of another type escapes to the test framework. The label identifies
// the table row.
void expect_fault(const std::function<void()>& f, fault expected, const std::string& label) {
    try {
        f();
        ADD_FAILURE() << label << ": no exception";
    } catch (const utf8::invalid_utf8& e) {
        EXPECT_EQ(expected, fault::invalid_utf8) << label;
        EXPECT_STREQ(e.what(), "Invalid UTF-8");
    } catch (const utf8::invalid_code_point& e) {
        EXPECT_EQ(expected, fault::invalid_code_point) << label;
        EXPECT_STREQ(e.what(), "Invalid code point");
    } catch (const utf8::not_enough_room& e) {
        EXPECT_EQ(expected, fault::not_enough_room) << label;
        EXPECT_STREQ(e.what(), "Not enough space");
    } catch (const utf8::invalid_utf16& e) {
        EXPECT_EQ(expected, fault::invalid_utf16) << label;
        EXPECT_STREQ(e.what(), "Invalid UTF-16");
    }
}

TEST(UnicodeTest, InvalidUtf8RaisesTheLibraryErrors) {
    // The library separates broken encoding from well-formed encoding of a forbidden value.
    // \xC0\xAF is an overlong form of '/', while \xF4\x90\x80\x80 decodes to 0x110000 and
    // \xED\xA0\x80 to the surrogate 0xD800. \xE2\x82 merely ends before its third byte.
    struct {
        std::string input;
        fault expected;
    } cases[] = {
        {"\xE2\x82", fault::not_enough_room},
        {"\xC0\xAF", fault::invalid_utf8},
        {"\xC0\x80", fault::invalid_utf8},
        {"\xE0\x80\x80", fault::invalid_utf8},
        {"\x80", fault::invalid_utf8},
        {"\xF8\x80\x80\x80", fault::invalid_utf8},
        {"\xC3\x28", fault::invalid_utf8},
        {"\xF4\x90\x80\x80", fault::invalid_code_point},
        {"\xED\xA0\x80", fault::invalid_code_point},
    };
    // The same input goes through three converters, which must agree on the error.
    for (const auto& c : cases) {
        expect_fault([&] { utf8_to_utf16(c.input); }, c.expected, "utf16 " + c.input);
        expect_fault([&] { utf8_to_utf32(c.input); }, c.expected, "utf32 " + c.input);
        expect_fault([&] { utf8_to_native_path(c.input); }, c.expected, "path " + c.input);
    }
}

TEST(UnicodeTest, InvalidUtf16AndUtf32RaiseTheLibraryErrors) {
    expect_fault([] { utf16_to_utf8(std::wstring{0xDC00}); }, fault::invalid_utf16, "lone trail");
    expect_fault(
        [] {
            utf16_to_utf8(std::wstring{L'a', 0xD83D});
        },
        fault::invalid_utf16, "lead at end");
    expect_fault(
        [] {
            utf16_to_utf8(std::wstring{0xD83D, L'a'});
        },
        fault::invalid_utf16, "lead, no trail");
    expect_fault([] { utf16_to_utf8_units(std::u16string{0xDC00}); }, fault::invalid_utf16,
                 "units");
    // A 32-bit wchar_t above 16 bits is no UTF-16 unit; it must not be cut to a different
    // character.
    expect_fault([] { utf16_to_utf8(std::wstring{static_cast<wchar_t>(0x10041)}); },
                 fault::invalid_utf16, "wide unit");
    // 0x110000 is one past the last code point, 0x10FFFF.
    expect_fault([] { utf32_to_utf8(std::u32string{0x110000}); }, fault::invalid_code_point,
                 "above");
    expect_fault([] { utf32_to_utf8(std::u32string{0xD800}); }, fault::invalid_code_point,
                 "surrogate");
}

TEST(UnicodeTest, NativePathsCarryTheUtf8Bytes) {
    const std::string name = "d\xC3\xA9j\xC3\xA0/vu.txt";
    // Comparing native() with a std::string needs a platform whose paths are made of char, such as
    // Linux.
    EXPECT_EQ(utf8_to_native_path(name).native(), name);
    EXPECT_EQ(native_path_to_utf8(std::filesystem::path(name)), name);
    // A path can hold any bytes, so validation happens on conversion to UTF-8.
    expect_fault([] { native_path_to_utf8(std::filesystem::path("bad\xFF")); }, fault::invalid_utf8,
                 "native");
}

TEST(UnicodeTest, CreateParentDirectoriesMakesTheDirectoriesAbove) {
    testing::temp_dir base;
    const std::string file = (base / "a" / "b" / "f.txt").string();
    // The result is the path of the file itself, although only the directories above it are
    // created.
    EXPECT_EQ(create_parent_directories(file), std::filesystem::path(file));
    EXPECT_TRUE(std::filesystem::is_directory(base / "a" / "b"));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The directories exist by now, and a repeated call must accept that.
    EXPECT_NO_THROW(create_parent_directories(file));
}

TEST(UnicodeTest, ReplaceInvalidUtf8NeverThrows) {
    EXPECT_EQ(replace_invalid_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
    // The literals are split because a hex escape takes every hex digit that follows, and 'b' is
    // one. The invalid byte becomes U+FFFD, encoded as \xEF\xBF\xBD.
    EXPECT_EQ(replace_invalid_utf8("a\xFF"
                                   "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A sequence cut short becomes one replacement character, not one for each of its bytes.
    EXPECT_EQ(replace_invalid_utf8("a\xE2\x82"), "a\xEF\xBF\xBD");
    // A text kept by the caller, valid and not.
    for (const std::string& kept : {std::string("ok \xC3\xA9"), std::string("a\xFF")})
        EXPECT_EQ(replace_invalid_utf8(kept), replace_invalid_utf8(std::string(kept)));
}

// Where the decoder finds the first invalid sequence, after a run of ASCII or none (0x80, the
// least byte that is not ASCII, after ASCII among them).
TEST(UnicodeTest, FindInvalidUtf8AgreesWithTheDecoder) {
    // The result is a byte offset, or the text's size if all of it is valid. "abc\xE2\x82" gives
    // 3, the start of the incomplete sequence, and the last case gives 4, just after a valid
    // four-byte character.
    const std::string cases[] = {"",
                                 "plain",
                                 "ok \xC3\xA9",
                                 "a\xFF"
                                 "b",
                                 "abc\xE2\x82",
                                 "ab\x80"
                                 "cd",
                                 "\xC3\xA9x\x80",
                                 "ab\xC0\xAF",
                                 "ab\xED\xA0\x80",
                                 "\xF0\x9F\x98\x80\xF8"};
    for (const std::string& text : cases)
        EXPECT_EQ(
            find_invalid_utf8(text),
            static_cast<std::size_t>(utf8::find_invalid(text.begin(), text.end()) - text.begin()))
            << text;
}

TEST(UnicodeTest, ClampPrefersLow) {
    struct {
        // The last two rows have low above high. 4 is below low, so low wins and gives 5; 7 passes
        // that test but exceeds high, which gives 3.
        int low, value, high, expected;
    } cases[] = {{0, 5, 3, 3}, {0, -2, 3, 0}, {0, 2, 3, 2}, {5, 4, 3, 5}, {5, 7, 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(clamp(c.low, c.value, c.high), c.expected);
}

}  // namespace
}  // namespace tarvine
