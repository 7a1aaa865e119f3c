/*
 * Checks that log files opened by a virtual path, a native path or a UTF-8 string receive the
 * messages at or above their level, and that one whose path lies in no mount still registers
 * without disturbing other logging. The first test reads the files back and compares them with
 * their time stamps removed; the second watches through a log_capture.
 */
#include <gtest/gtest.h>

#include "tarvine/core/log.hpp"
#include "tarvine/core/log_capture.hpp"
#include "tarvine/util/fs/path.hpp"
#include "tarvine/util/fs/tests/test_files.hpp"

namespace tarvine::fs {
namespace {

using testing::scratch_dir;
using testing::slurp;

// Drops everything up to the first "] " of each line, so "[x] level 2" becomes "level 2". Lines
// without that mark stay whole, and a last line lacking its newline gains one.
std::string without_stamps(const std::string& text) {
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t stamp_end = line.find("] ");
        result += (stamp_end == std::string::npos ? line : line.substr(stamp_end + 2)) + "\n";
        start = end + 1;
    }
    return result;
}

TEST(log_file_path_test, every_form_writes_through_the_file_system) {
    scratch_dir dir;
    {
        // The inner scope destroys the log files before their contents are read back.
        log_file by_path(path::from_native(dir.path()) / "a/log.txt", 2);
        log_file by_native(dir / "b/log.txt", 3);
        log_file by_utf8((dir / "c/log.txt").string(), 4);
        for (int level = 1; level <= 4; ++level)
            log_message(level, "level " + std::to_string(level));
    }
    // Missing directories are created on the way.
    EXPECT_EQ("level 2\nlevel 3\nlevel 4\n", without_stamps(slurp(dir / "a/log.txt")));
    EXPECT_EQ("level 3\nlevel 4\n", without_stamps(slurp(dir / "b/log.txt")));
    EXPECT_EQ("level 4\n", without_stamps(slurp(dir / "c/log.txt")));
}

TEST(log_file_path_test, a_file_outside_every_mount_is_registered_and_writes_nothing) {
    log_capture capture;
    for (const path& nowhere : {path(), path::parse("nomount/log.txt"), path::parse("&BASE/x")}) {
        log_file file(nowhere, 0);
        EXPECT_TRUE(file.is_registered());
        log_message(2, "still logged");
    }
    // One message for each of the three paths reached the capture.
    EXPECT_EQ(3u, capture.texts().size());
}

}  // namespace
}  // namespace tarvine::fs
