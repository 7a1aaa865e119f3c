#include "tarvine/app/log_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <utf8.h>

#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/fixed_log_clock.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/test_support.hpp"

namespace tarvine {
namespace {

using testing::slurp;
using testing::temp_dir;

class LogFile : public testing::FixedLogClockTest {};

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

TEST_F(LogFile, KeepsLinesOfItsMinimumLevel) {
    temp_dir dir;
    {
        log_file all(dir / "log.txt", 2);
        log_file errors((dir / "error_log.txt").string(), 4);
        for (int level = 0; level <= 7; ++level)
            log_message(level, "level " + std::to_string(level));
    }
    const std::string stamp = "[2026-Dec-12 12:45:39 ";
    EXPECT_EQ(slurp(dir / "log.txt"), stamp + "nfo] level 2\n" + stamp + "wrn] level 3\n" + stamp +
                                          "err] level 4\n" + stamp + "crt] level 5\nlevel 6\n");
    EXPECT_EQ(slurp(dir / "error_log.txt"),
              stamp + "err] level 4\n" + stamp + "crt] level 5\nlevel 6\n");
}

TEST_F(LogFile, ThatCannotBeOpenedWritesNothingAndDoesNotFail) {
    log_capture capture;
    {
        // A directory cannot be opened as a file.
        log_file nowhere(std::filesystem::temp_directory_path().string(), 0);
        EXPECT_TRUE(nowhere.is_registered());
        log_message(2, "still logged");
    }
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"still logged"});
}

TEST_F(LogFile, NameThatIsNotUtf8RaisesAndRegistersNothing) {
    EXPECT_THROW(log_file(std::string("bad\xFF.txt"), 2), utf8::invalid_utf8);
}

TEST_F(LogFile, EveryFormWritesThroughTheFileSystem) {
    temp_dir dir;
    {
        log_file by_path(fs::from_native(dir.path()) / "a/log.txt", 2);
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

TEST_F(LogFile, OutsideEveryMountIsRegisteredAndWritesNothing) {
    log_capture capture;
    for (const fs::path& nowhere :
         {fs::path(), fs::path::parse("nomount/log.txt"), fs::path::parse("&BASE/x")}) {
        log_file file(nowhere, 0);
        EXPECT_TRUE(file.is_registered());
        log_message(2, "still logged");
    }
    EXPECT_EQ(3u, capture.texts().size());
}

// A log that would pass its size goes on in a fresh file and keeps its older part in one ".old"
// file beside it, replacing the last; one given by its mounted path alone keeps its first part.
TEST_F(LogFile, StaysUnderItsSizeKeepingTheOlderPartBesideIt) {
    temp_dir dir;
    {
        log_file by_native(dir / "log.txt", 2, 1000);
        log_file by_path(fs::from_native(dir.path()) / "mounted.txt", 2, 1000);
        for (int i = 0; i < 100; ++i)
            log_message(2, "line " + std::to_string(i));
    }
    const std::string fresh = slurp(dir / "log.txt");
    const std::string old = slurp(dir / "log.txt.old");
    EXPECT_LE(fresh.size(), 1000u);
    EXPECT_LE(old.size(), 1000u);
    EXPECT_GT(old.size(), 900u);
    EXPECT_NE(fresh.find("line 99\n"), std::string::npos);
    // The old part ends where the fresh one begins.
    const std::size_t last_old = old.rfind("line ");
    const int last = std::stoi(old.substr(last_old + 5));
    EXPECT_EQ(without_stamps(fresh).rfind("line " + std::to_string(last + 1) + "\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "log.txt.old.old"));

    const std::string kept = without_stamps(slurp(dir / "mounted.txt"));
    EXPECT_EQ(kept.rfind("line 0\n", 0), 0u);
    EXPECT_NE(kept.find("(The log reached its size limit; later lines are not kept.)"),
              std::string::npos);
    EXPECT_LE(slurp(dir / "mounted.txt").size(), 1100u);
}

// The program's two logs, of every line and of the errors, with their older parts: four files
// that stay under 64 MiB together however much is logged, here 40 MiB of errors, which both take.
TEST_F(LogFile, TheTwoLogsAndTheirOlderPartsStayUnder64MiBTogether) {
    temp_dir dir;
    {
        log_file all(dir / "log.txt", 2);
        log_file errors(dir / "error_log.txt", 4);
        const std::string line = std::string(64 << 10, 'e') + "\n";
        for (int i = 0; i < 40 * 16; ++i) {
            all.write(4, line);
            errors.write(4, line);
        }
    }
    std::uintmax_t together = 0;
    for (const char* name : {"log.txt", "log.txt.old", "error_log.txt", "error_log.txt.old"})
        together += std::filesystem::file_size(dir / name);
    EXPECT_LE(together, std::uintmax_t{64} << 20)
        << "the logs hold " << (together >> 20) << " MiB together";
}

// What a file with a native name held as it was opened, the last run's lines, is kept beside it
// as ".old", replacing the one kept before; a file that held nothing (a run that logged no
// error) leaves the one kept before in place, and so does no file at all.
TEST_F(LogFile, KeepsWhatTheLastRunLeftBesideIt) {
    struct left_before {
        const char* what;
        const char* file;  // null: none
        const char* kept_before;
        const char* kept;
    };
    for (const left_before& r :
         {left_before{"lines", "the last run's\n", "older\n", "the last run's\n"},
          left_before{"an empty file", "", "older\n", "older\n"},
          left_before{"no file", nullptr, "older\n", "older\n"},
          left_before{"lines, none kept yet", "the last run's\n", nullptr, "the last run's\n"}}) {
        SCOPED_TRACE(r.what);
        const temp_dir dir;
        if (r.file)
            testing::spill(dir / "error_log.txt", r.file);
        if (r.kept_before)
            testing::spill(dir / "error_log.txt.old", r.kept_before);
        // Each row's own line: the log writes a line repeated word for word only so often.
        const std::string line = std::string("this run's, with ") + r.what;
        {
            log_file errors(dir / "error_log.txt", 4);
            log_message(4, line);
        }
        EXPECT_EQ(without_stamps(slurp(dir / "error_log.txt")), line + "\n");
        EXPECT_EQ(slurp(dir / "error_log.txt.old"), r.kept) << "the last run's log was lost";
    }
}

// A full disk, as a limit on the size of the files the process writes: a line the file cannot
// take is not held back, to come long after its time while every later line is dropped, nor kept
// in part (a full disk takes what fits in a file's last block); the first line the file takes
// again says how many it missed.
TEST_F(LogFile, ALineTheDiskRefusesIsLeftOutWholeAndCounted) {
    const std::string line = "[2026-Dec-12 12:45:39 nfo] refused 0\n";
    struct refusal {
        const char* what;
        std::size_t room;  // bytes the disk takes after the first line
        const char* kept;  // while the disk is full
        int lost;
    };
    for (const refusal& r : {refusal{"no room", 0, "before\n", 3},
                             refusal{"room for part of a line", 10, "before\n", 3},
                             refusal{"room for a line and part of the next", line.size() + 10,
                                     "before\nrefused 0\n", 2}}) {
        SCOPED_TRACE(r.what);
        const temp_dir dir;
        TARVINE_IN_CHILD_PROCESS({
            std::signal(SIGXFSZ, SIG_IGN);
            log_file log(dir / "log.txt", 2);
            log_message(2, "before");
            rlimit limit{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const rlimit as_it_was = limit;
            limit.rlim_cur = std::filesystem::file_size(dir / "log.txt") + r.room;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            for (int i = 0; i < 3; ++i)
                log_message(2, "refused " + std::to_string(i));
            EXPECT_EQ(without_stamps(slurp(dir / "log.txt")), r.kept)
                << "the file does not end with the last line it took whole";
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &as_it_was), 0);
            log_message(2, "after");
            const std::string count = "(" + std::to_string(r.lost) +
                                      " lines could not be written "
                                      "to this file.)\n";
            EXPECT_EQ(without_stamps(slurp(dir / "log.txt")), r.kept + count + "after\n")
                << "the lines the disk refused were held back and written late, or the later "
                   "ones lost";
        });
    }
}

}  // namespace
}  // namespace tarvine
