#pragma once

// The round trip of a binding record's texts, for a table of rows: text, record, configuration
// text, the same record again, with the readable names and every log line along the way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvine/input/tests/input_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::testing {

template <typename Record>
struct text_row {
    std::string text;
    // The default record (all zero) for a rejected text.
    Record record;
    std::string config;
    std::string display;
    // The readable name with arrows where it differs.
    const char* arrows = nullptr;
    // What the round trip logs apart from the rejection of the text, which comes last.
    std::vector<std::string> lines = {};
};

// `rejection` is the format of the parser's error line, "%s" standing for the text.
template <typename Record>
void check_text_rows(const std::vector<text_row<Record>>& rows, const std::string& rejection) {
    for (const auto& row : rows) {
        SCOPED_TRACE("text '" + row.text.substr(0, 40) + "'");
        log_capture capture;
        const Record read = Record::parse(row.text);
        EXPECT_EQ(read, row.record);
        const std::string config = read.config_name();
        EXPECT_EQ(config, row.config);
        if (read.type != Record::none) {
            EXPECT_EQ(Record::parse(config), read);
        }
        EXPECT_EQ(read.display_name(false), row.display);
        EXPECT_EQ(read.display_name(true), row.arrows ? row.arrows : row.display);

        std::vector<std::string> expected = row.lines;
        if (row.record == Record() && !row.text.empty()) {
            std::string line = rejection;
            // The log writes what is not UTF-8 as U+FFFD, and quotes a text a few hundred bytes
            // long.
            line.replace(line.find("%s"), 2, replace_invalid_utf8(log_quote(row.text)));
            expected.push_back(line);
        }
        EXPECT_EQ(error_lines(capture), expected);
    }
}

// A text that no form reads, and what it logs before its rejection.
struct rejected_row {
    std::string text;
    std::vector<std::string> lines;
};

template <typename Record>
void check_rejected_rows(const std::vector<rejected_row>& rows, const std::string& rejection) {
    std::vector<text_row<Record>> text_rows;
    for (const auto& row : rows)
        text_rows.push_back({row.text, Record(), "", "", nullptr, row.lines});
    check_text_rows(text_rows, rejection);
}

}  // namespace tarvine::testing
