/*
 * Checks how an argument list is split into named options and positional arguments, and how the
 * process-wide command line is recorded. The table test puts a program path before each case's
 * arguments and flattens the resulting options with describe(), so one string covers all(), find()
 * and positional() together. The last test changes process-wide state, so its body goes to the
 * child-process macro.
 */
#include "tarvine/core/command_line.hpp"

#include "tarvine/testing/test_support.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tarvine {
namespace {

// The table in one line: every (name, value) pair of all() in order, then the value lists of
// each distinct option name (absent values as ~), then the positional arguments.
std::string describe(const command_line_options& table) {
    std::string text = "all:";
    for (const auto& [name, value] : table.all())
        text += " (" + name.str() + "," + value.str() + ")";
    text += " named:";
    std::set<std::string> seen;
    for (const auto& [name, value] : table.all()) {
        const auto& values = table.find(name);
        // Positional entries have an empty name in all(), and its lookup is empty unless an option
        // really has that name. The set keeps a repeated name from printing twice: for {"--", "y"}
        // the second nameless entry is skipped.
        if (values.empty() || !seen.insert(name.str()).second)
            continue;
        text += " " + name.str() + "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += i ? "," : "";
            // all() shows (config-dir,) for both --config-dir and --config-dir=, so a missing
            // value differs from an empty one in this list alone.
            if (values[i])
                text.append("\"").append(values[i]->str()).append("\"");
            else
                text += "~";
        }
        text += "]";
    }
    text += " positional:";
    for (const auto& argument : table.positional())
        text += " " + argument.str();
    return text;
}

struct option_case {
    std::vector<std::string> arguments;  // after the program path
    std::string expected;
};

// Up to two leading dashes are dropped and the rest is split at its first =, so ---x=1 gives the
// name -x and a=b=c the value b=c. The first lone - is consumed as the end marker; a later one is
// positional.
const option_case option_cases[] = {
    {{}, "all: named: positional:"},
    {{"--config-dir=D"}, "all: (config-dir,D) named: config-dir[\"D\"] positional:"},
    {{"-config-dir=D"}, "all: (config-dir,D) named: config-dir[\"D\"] positional:"},
    {{"config-dir=D"}, "all: (config-dir,D) named: config-dir[\"D\"] positional:"},
    {{"--config-dir"}, "all: (config-dir,) named: config-dir[~] positional:"},
    {{"--config-dir="}, "all: (config-dir,) named: config-dir[\"\"] positional:"},
    {{"a=b=c"}, "all: (a,b=c) named: a[\"b=c\"] positional:"},
    {{"=x"}, "all: (,x) named: [\"x\"] positional:"},
    // Two dashes are an option with the empty name; only a lone "-" ends the options.
    {{"--", "y"}, "all: (,) (,y) named: [~] positional: y"},
    {{"-", "--x=1", "-", "z"}, "all: (,--x=1) (,-) (,z) named: positional: --x=1 - z"},
    {{"a", "-"}, "all: (,a) named: positional: a"},
    {{"", "x", "-x"}, "all: (,) (,x) (x,) named: x[~] positional:  x"},
    {{"--config-dir=a", "p", "--config-dir=b", "-config-dir"},
     "all: (config-dir,a) (,p) (config-dir,b) (config-dir,) named: config-dir[\"a\",\"b\",~] "
     "positional: p"},
    {{"---x=1", "-=", "--=v"}, "all: (-x,1) (,) (,v) named: -x[\"1\"] [\"\",\"v\"] positional:"},
};

TEST(CommandLineOptionsTest, TableCases) {
    for (const auto& c : option_cases) {
        std::vector<std::string> arguments{"/usr/games/harrowmere"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const command_line_options table(arguments);
        EXPECT_EQ(describe(table), c.expected)
            << "arguments: " << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineOptionsTest, ProgramPathIsNeverAnEntry) {
    // The first element is skipped by its place, although here it has the form of an option.
    const command_line_options table({"--config-dir=D"});
    EXPECT_TRUE(table.all().empty());
    EXPECT_TRUE(table.find(qstring("config-dir")).empty());
}

TEST(CommandLineOptionsTest, MissingOptionGivesTheSharedEmptyList) {
    const command_line_options table({"prog", "--a=1"});
    EXPECT_TRUE(table.find(qstring("b")).empty());
    // Equal addresses show that misses share one list instead of building one per call.
    EXPECT_EQ(&table.find(qstring("b")), &table.find(qstring("c")));
}

TEST(CommandLineTest, FirstSetFillsTheVectorAndTheProcessTable) {
    // The first call fixes the argument vector and the option table. The second replaces just the
    // recorded argc and argv, so config-dir still reads D while the recorded argv holds the E
    // option.
    TARVINE_IN_CHILD_PROCESS({
        EXPECT_TRUE(command_line_arguments().empty());
        testing::argv_array first({"prog", "--config-dir=D", "--date=2024-12-24"});
        set_command_line(first.argc(), first.argv());
        testing::argv_array second({"other", "--config-dir=E"});
        set_command_line(second.argc(), second.argv());

        const std::vector<std::string> expected{"prog", "--config-dir=D", "--date=2024-12-24"};
        EXPECT_EQ(command_line_arguments(), expected);
        // The recorded array is the last one given, and owned by the engine.
        ASSERT_EQ(command_line_argc(), 2);
        EXPECT_STREQ(command_line_argv()[1], "--config-dir=E");
        EXPECT_EQ(command_line_argv()[2], nullptr);

        const auto& values = find_command_line_option(qstring("config-dir"));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0], qstring("D"));
    });
}

}  // namespace
}  // namespace tarvine
