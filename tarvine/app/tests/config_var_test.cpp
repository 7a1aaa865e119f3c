/*
 * Tests how "name=value" lines, from a file or the command line, reach the registered
 * configuration variables, and how those are written back. Recording variables register under a
 * name as they are constructed and note which entry point was called with what, while a log
 * capture holds the messages. Files are read back natively, past the file system layer that wrote
 * them. As the variables are locals of each test, they leave the registry when it ends, and the
 * next test starts without them.
 */
#include "tarvine/app/config_var.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "tarvine/app/user_data.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine {
namespace {

// Records what it receives; to_string gives `value`.
struct recording_var : config_var_base {
    // The base constructor registers the variable under `name`, which is why the tests only
    // declare these objects and never pass them to the code under test.
    recording_var(const char* name, std::string value = "")
        : config_var_base(name), value(std::move(value)) {}
    std::string to_string() const override { return value; }
    // `value` is left alone here and in set_from_command_line, so a later save writes the
    // constructor's value, not the one received.
    void load(const std::string& v) override { loaded.push_back(v); }
    void set_from_command_line(const std::string& v) override { from_command_line.push_back(v); }
    void set_default() override { value.clear(); }

    std::string value;
    std::vector<std::string> loaded;
    std::vector<std::string> from_command_line;
};

// Every test works on a "config" file in its own temporary directory, never the per-user one.
class ConfigVar : public ::testing::Test {
protected:
    void SetUp() override { file_ = fs::from_native(dir_.path()) / "config"; }
    // The directory's writer thread must be done before the directory goes.
    void TearDown() override { fs::flush_all(); }

    void write_native(const std::string& text) { testing::spill(dir_ / "config", text); }
    std::string read_native() {
        // Saving only queues the file for the writer thread; without the flush the read could come
        // before the write.
        fs::flush_all();
        return testing::slurp(dir_ / "config");
    }
    // The lines of the configuration code; the directory's writer thread logs its own lines
    // whenever it gets to them.
    std::vector<std::pair<int, std::string>> logged() const {
        std::vector<std::pair<int, std::string>> result;
        for (const auto& l : capture_.lines()) {
            if (l.text.rfind("Writing file", 0) != 0)
                result.emplace_back(l.level, l.text);
        }
        return result;
    }

    // Members are destroyed in reverse order, so the directory outlives the path into it and the
    // log capture.
    testing::temp_dir dir_;
    fs::path file_;
    log_capture capture_;
};

using log_lines = std::vector<std::pair<int, std::string>>;

// The name ends at the first "=", so "k=v=w" gives k the value "v=w", and blanks belong to the
// name: "k =v" looks for "k ". `accepted` only says that the line had an "=", so an unknown name
// is accepted too, with a warning.
TEST_F(ConfigVar, ApplyingOneLine) {
    recording_var x("x"), k("k");
    const struct {
        const char* line;
        bool from_command_line;
        bool accepted;
        std::vector<std::string> x_loaded, x_cli, k_loaded;
        // Null means that nothing is logged; an empty string would not do, because "=v" is
        // reported with an empty name.
        const char* unrecognized;  // or null
    } cases[] = {
        {"x", false, false, {}, {}, {}, nullptr},
        {"", false, false, {}, {}, {}, nullptr},
        {"[x]", false, false, {}, {}, {}, nullptr},
        {"x=", false, true, {""}, {}, {}, nullptr},
        {"x=1", true, true, {}, {"1"}, {}, nullptr},
        {"k=v=w", false, true, {}, {}, {"v=w"}, nullptr},
        {" k=v", false, true, {}, {}, {}, " k"},
        {"k =v", false, true, {}, {}, {}, "k "},
        {"=v", false, true, {}, {}, {}, ""},
        {"--config-dir=/tmp", true, true, {}, {}, {}, "--config-dir"},
    };
    for (const auto& c : cases) {
        // The variables live through the whole table, so what the last case left is cleared first.
        x.loaded.clear();
        x.from_command_line.clear();
        k.loaded.clear();
        capture_.clear();
        EXPECT_EQ(apply_config_line(config_var_map(), c.line, c.from_command_line), c.accepted)
            << c.line;
        EXPECT_EQ(x.loaded, c.x_loaded) << c.line;
        EXPECT_EQ(x.from_command_line, c.x_cli) << c.line;
        EXPECT_EQ(k.loaded, c.k_loaded) << c.line;
        if (c.unrecognized != nullptr) {
            EXPECT_EQ(logged(), (log_lines{{3, std::string("Unrecognized config variable: '") +
                                                   c.unrecognized + "'"}}))
                << c.line;
        } else {
            EXPECT_TRUE(capture_.lines().empty()) << c.line;
        }
    }
}

TEST_F(ConfigVar, LoadingReadsEveryLineAndLeavesTheFileAlone) {
    // A game-style file with a section: its section line is illegal here, and loading it must
    // not rewrite it.
    const std::string text = "a=1\na=2\r\nx\n\r\n\n[display]\nk=v=w\nunknown=3\nlast=no newline";
    write_native(text);
    recording_var a("a"), k("k"), last("last");
    load_config(file_, {});
    EXPECT_EQ(a.loaded, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(k.loaded, std::vector<std::string>{"v=w"});
    EXPECT_EQ(last.loaded, std::vector<std::string>{"no newline"});
    EXPECT_EQ(logged(), (log_lines{{2, "Parsing config file..."},
                                   {3, "Illegal line in config file: 'x'"},
                                   {3, "Illegal line in config file: '[display]'"},
                                   {3, "Unrecognized config variable: 'unknown'"}}));
    EXPECT_EQ(read_native(), text);
}

// The order of the log lines shows that the file is saved before the arguments are applied, so a
// command-line value is not what gets saved. Arguments without "=", such as the program's path and
// "plain", are passed over silently, whereas such a line in a file is reported.
TEST_F(ConfigVar, LoadingWithoutAFileSavesThenAppliesTheCommandLine) {
    recording_var b("b", "2"), a("a", "1");
    load_config(file_, {"/usr/bin/harrowmere", "a=from argument", "plain", "--config-dir=/x"});
    EXPECT_EQ(logged(), (log_lines{{2, "Parsing config file..."},
                                   {2, "Saving configuration to " + file_.to_string() + "..."},
                                   {1, "Really saving configuration..."},
                                   {3, "Unrecognized config variable: '--config-dir'"}}));
    EXPECT_EQ(read_native(), "a=1\nb=2\n");
    EXPECT_EQ(a.from_command_line, std::vector<std::string>{"from argument"});
    EXPECT_TRUE(a.loaded.empty());
}

TEST_F(ConfigVar, SavingWritesSortedLinesAndReplacesTheFile) {
    write_native("old contents\n");
    // Registered out of order, to show that the lines are sorted by name. The "=" inside b's value
    // is written as it stands, which loading can take back because it splits at the first one.
    recording_var b("b", "x=y"), a("a", ""), ab("ab", "3");
    save_config(file_);
    EXPECT_EQ(read_native(), "a=\nab=3\nb=x=y\n");
}

TEST_F(ConfigVar, NoVariables) {
    save_config(file_);
    EXPECT_EQ(read_native(), "");
    write_native("a=1\nb=2\n");
    // Drops the messages of the save above, so that only those of the load are compared.
    capture_.clear();
    load_config(file_, {});
    EXPECT_EQ(logged(), (log_lines{{2, "Parsing config file..."},
                                   {3, "Unrecognized config variable: 'a'"},
                                   {3, "Unrecognized config variable: 'b'"}}));
}

// The duplicate is ignored in all three directions: loading, the command line and saving, which
// writes a single "v" line.
TEST_F(ConfigVar, OfTwoVariablesWithOneNameTheFirstRegisteredIsUsed) {
    recording_var first("v", "first"), second("v", "second");
    write_native("v=1\n");
    load_config(file_, {"v=2"});
    EXPECT_EQ(first.loaded, std::vector<std::string>{"1"});
    EXPECT_EQ(first.from_command_line, std::vector<std::string>{"2"});
    EXPECT_TRUE(second.loaded.empty());
    save_config(file_);
    EXPECT_EQ(read_native(), "v=first\n");
}

TEST_F(ConfigVar, DestroyingAVariableAnywhereKeepsTheOthers) {
    recording_var a("a");
    // Held by pointer so that the middle one of three can be destroyed first, out of the usual
    // reverse order.
    auto b = std::make_unique<recording_var>("b");
    recording_var c("c");
    EXPECT_EQ(config_var_map().size(), 3u);
    b.reset();
    const config_map map = config_var_map();
    ASSERT_EQ(map.size(), 2u);
    // Comparing addresses shows that the map points at the variables themselves, and that removing
    // "b" left its neighbours' entries intact.
    EXPECT_EQ(map.at("a"), &a);
    EXPECT_EQ(map.at("c"), &c);
    {
        // The variable registered last must also be removable, at the end of this block, leaving
        // two again.
        recording_var newest("d");
        EXPECT_EQ(config_var_map().size(), 3u);
    }
    EXPECT_EQ(config_var_map().size(), 2u);
}

// The per-user file is placed in the per-user directory; run in a child so that choosing the
// directory does not leak into other tests.
TEST_F(ConfigVar, PerUserFileIsInThePerUserDirectory) {
    TARVINE_IN_CHILD_PROCESS({
        set_user_data_dir(dir_.path());
        EXPECT_EQ(config_file(), file_);
    });
}

}  // namespace
}  // namespace tarvine
