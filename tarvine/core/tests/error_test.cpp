/*
 * Checks what the exception classes carry and how they turn into text, both as the full diagnostic
 * report and as the short line from error_text(). The constructors attach their data as boost
 * error-info items, which the tests read back one by one or through the report. The logging tests
 * throw, catch and log inside the handler while a log_capture records the lines, and then compare
 * texts, levels and the returned flag.
 */
#include "tarvine/core/error.hpp"

#include <gtest/gtest.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/format/exceptions.hpp>

#include <stdexcept>

#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

// Throwing from a named function gives the report a signature that the test can spell out; the
// macro records the function, source file and position.
void throw_file_not_found() {
    BOOST_THROW_EXCEPTION(file_not_found("a.txt"));
}

// Call this from inside a catch block, since it reports the exception being handled. The size
// check does not stop the function, so the empty case is handled before the first text is read.
std::string report_of_current() {
    log_capture capture;
    EXPECT_TRUE(log_current_exception());
    auto texts = capture.texts();
    EXPECT_EQ(texts.size(), 1u);
    return texts.empty() ? std::string() : texts[0];
}

TEST(ErrorTest, FileNotFoundReportNamesLocationTypeWhatAndFile) {
    std::string report;
    try {
        throw_file_not_found();
    } catch (...) {
        report = report_of_current();
    }
    // The first line: "<source file>(<line>): Throw in function <signature>".
    const auto first_end = report.find('\n');
    ASSERT_NE(first_end, std::string::npos) << report;
    const std::string location = report.substr(0, first_end);
    // The name is matched without its directory, because the path in front depends on how the
    // compiler was called.
    const std::string file = "error_test.cpp(";
    // Each compiler spells the anonymous namespace in signatures its own way.
#ifdef __clang__
    const std::string anonymous = "(anonymous namespace)";
#else
    const std::string anonymous = "{anonymous}";
#endif
    const std::string function =
        "): Throw in function void tarvine::" + anonymous + "::throw_file_not_found()";
    const auto file_at = location.find(file);
    ASSERT_NE(file_at, std::string::npos) << location;
    ASSERT_TRUE(location.ends_with(function)) << location;
    // What remains between the file name and the fixed tail should be digits. With
    // "x/error_test.cpp(42): Throw in ...", the start lies just after the parenthesis, and the
    // length is the whole size less the tail, the file name and what precedes it, which leaves
    // "42".
    const std::string line_number = location.substr(
        file_at + file.size(), location.size() - function.size() - file_at - file.size());
    EXPECT_EQ(line_number.find_first_not_of("0123456789"), std::string::npos) << location;
    EXPECT_EQ(report.substr(first_end + 1),
              "Dynamic exception type: boost::wrapexcept<tarvine::file_not_found>\n"
              "std::exception::what: file not found: a.txt\n"
              "[tarvine::file_name_info_tag*] = a.txt\n");
}

// The file is passed first to the constructor but listed after line and column, so the report
// order is not the argument order. Default construction attaches nothing and gives an empty item
// list.
TEST(ErrorTest, ItemsAreListedLineColumnFilePositionDescription) {
    struct {
        parse_error e;
        std::string items;
    } cases[] = {
        {parse_error("f.txt", 3, 7, "Bad token."),
         "[tarvine::line_info_tag*] = 3\n[tarvine::column_info_tag*] = 7\n"
         "[tarvine::file_name_info_tag*] = f.txt\n"
         "[tarvine::error_description_info_tag*] = Bad token.\n"},
        {parse_error("g.bin", 12, "Read past end of stream."),
         "[tarvine::file_name_info_tag*] = g.bin\n[tarvine::stream_pos_info_tag*] = 12\n"
         "[tarvine::error_description_info_tag*] = Read past end of stream.\n"},
        {parse_error(), ""},
    };
    for (const auto& c : cases) {
        // These objects were not thrown through BOOST_THROW_EXCEPTION, hence the unknown location
        // in the verbose report.
        EXPECT_EQ(boost::diagnostic_information(c.e, true),
                  "Throw location unknown (consider using BOOST_THROW_EXCEPTION)\n"
                  "Dynamic exception type: tarvine::parse_error\n"
                  "std::exception::what: std::exception\n" +
                      c.items);
    }
}

// An item that is absent gives a default value, so the comparison fails with a readable message
// instead of a null dereference.
template <typename Info, typename E>
typename Info::value_type info_of(const E& e) {
    auto* value = boost::get_error_info<Info>(e);
    return value ? *value : typename Info::value_type{};
}

TEST(ErrorTest, ConstructorsAttachTheirItems) {
    EXPECT_EQ(info_of<error_description>(error("boom")), "boom");
    EXPECT_EQ(info_of<error_description>(
                  data_error("Invalid sha512 checksum on file %s", std::string("x.dat"))),
              "Invalid sha512 checksum on file x.dat");
    EXPECT_EQ(info_of<error_description>(serialization_error("s")), "s");
    EXPECT_EQ(info_of<file_name_info>(file_not_found("a.txt")), "a.txt");
    const error bare;
    EXPECT_EQ(boost::get_error_info<error_description>(bare), nullptr);
    // With further arguments the message is a format string, and a wrong argument count raises
    // boost's exception out of the constructor itself.
    EXPECT_THROW(error("no directive", 1), boost::io::too_many_args);
    EXPECT_THROW(data_error("%s %s", 1), boost::io::too_few_args);
}

// One line for a message, whatever kind of exception it is.
TEST(ErrorTest, ErrorTextIsOneLineOfEachKind) {
    data_error with_file("bad header");
    with_file << file_name_info("a.dat");
    const file_not_found missing("music/a.it");
    const std::runtime_error other("disk full");
    // The cases hold references, so the three exceptions above must outlive the table. Through the
    // base type, error_text() has to find out the real kind at run time.
    const struct {
        const char* name;
        const std::exception& e;
        std::string text;
    } cases[] = {
        {"a description wins over the file", with_file, "bad header"},
        {"a missing file is named", missing, "file not found: music/a.it"},
        {"another exception's what()", other, "disk full"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_text(c.e), c.text) << c.name;
}

TEST(ErrorTest, LogCurrentExceptionReportsEachKind) {
    struct thrower {
        std::function<void()> raise;
        bool result;
        std::vector<std::string> texts;
    };
    // A quit_exception returns false and logs nothing, also when boost::throw_exception wraps it
    // in a derived type. The other kinds return true and log one line at level 4. The percent sign
    // in "plain 100% failure" shows that the text is not taken as a format.
    thrower cases[] = {
        {[] { throw quit_exception(); }, false, {}},
        {[] { boost::throw_exception(quit_exception()); }, false, {}},
        {[] { throw 42; }, true, {"<unknown exception>"}},
        {[] { throw std::runtime_error("plain 100% failure"); }, true, {"plain 100% failure"}},
        {[] { throw exception(); },
         true,
         {"Throw location unknown (consider using BOOST_THROW_EXCEPTION)\n"
          "Dynamic exception type: tarvine::exception\n"
          "std::exception::what: std::exception\n"}},
        {[] { throw data_error("bad"); },
         true,
         {"Throw location unknown (consider using BOOST_THROW_EXCEPTION)\n"
          "Dynamic exception type: tarvine::data_error\n"
          "std::exception::what: std::exception\n"
          "[tarvine::error_description_info_tag*] = bad\n"}},
    };
    for (auto& c : cases) {
        // A fresh capture for each case keeps the lines of earlier cases out of the comparison.
        log_capture capture;
        try {
            c.raise();
        } catch (...) {
            EXPECT_EQ(log_current_exception(), c.result);
        }
        EXPECT_EQ(capture.texts(), c.texts);
        for (const auto& l : capture.lines())
            EXPECT_EQ(l.level, 4);
    }
}

TEST(ErrorTest, LogExceptionLogsAtGivenLevel) {
    log_capture capture;
    log_exception(error("e"), 3);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, 3);
    EXPECT_EQ(capture.lines()[0].text,
              "Throw location unknown (consider using BOOST_THROW_EXCEPTION)\n"
              "Dynamic exception type: tarvine::error\n"
              "std::exception::what: std::exception\n"
              "[tarvine::error_description_info_tag*] = e\n");
}

}  // namespace
}  // namespace tarvine
