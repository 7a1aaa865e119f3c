// One data file's errors of every kind, also those its readers find past the script text's own
// checks, fill a page of the log and are counted in one line after it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/items/item_table.hpp"
#include "game/ui/tests/demo_data.hpp"
#include "game/world/effects/missile_table.hpp"
#include "game/world/monsters/monster_description.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::corvel {
namespace {

// The text `times` times, each "#" in it the number of the copy: errors that differ, which the
// log does not hold back as repeats.
std::string data_file_errors_repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        for (const char c : text)
            out += c == '#' ? std::to_string(i) : std::string(1, c);
    return out;
}

TEST(DataFileErrors, EveryKindIsCountedPastAHundred) {
    testing::mount_demo_data();  // the missile's sprite
    struct file_case {
        const char* file;
        std::function<void(const std::string&)> read;
        std::string text;
    };
    const std::vector<file_case> cases = {
        {"missiles.txt",
         [](const std::string& text) {
             missile_data table;
             read_missile_types(text, table);
         },
         "missile M:\n    appearance missile16x16 0\n    mirror " +
             data_file_errors_repeat("spin# ", 150) + "\n"},
        {"items.txt", [](const std::string& text) { item_data table(text); },
         "item I:\n    appearance items 0\n" +
             data_file_errors_repeat("    on jump#:\n        return 1\n", 150)},
        {"monsters/m.txt", [](const std::string& text) { read_monster_description("m", text); },
         data_file_errors_repeat("on jump#:\n    return 1\n", 150)},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.file);
        log_capture log;
        c.read(c.text);
        const std::vector<std::string> logged = log.texts_from(4);
        EXPECT_EQ(logged.size(), 101u) << "a file's errors were logged without bound";
        if (logged.size() == 101u) {
            EXPECT_EQ(logged.back(), std::string("... and 50 more errors in ") + c.file);
        }
    }
}

}  // namespace
}  // namespace tarvine::corvel
