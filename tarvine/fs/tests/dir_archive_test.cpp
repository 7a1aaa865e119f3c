#include "tarvine/fs/dir_archive.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include <utf8.h>

#include "tarvine/core/error.hpp"
#include "tarvine/fs/tests/dir_archive_test_support.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/unwritten_pipe.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::slurp;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;
using testing::errors_of;
using testing::file_calls_override;
using testing::writer_gate;
namespace stdfs = std::filesystem;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DirArchiveTest, QueuedWriteIsSeenAtOnce) {
    temp_dir dir;
    spill(dir / "save", "old");
    auto calls = dir_archive::default_file_calls();
    calls.fsync = writer_gate::fsync;
    file_calls_override seam(calls);
    {
        dir_archive archive(dir.str());
        writer_gate::closed gate;
        archive.write("first", "blocks the writer");
        archive.write("save", "newer data");
        archive.write("sub/fresh", "12345");

        EXPECT_TRUE(archive.exists("sub/fresh"));
        EXPECT_EQ(slurp(dir / "save"), "old");  // still queued
        EXPECT_EQ(archive.read_string("save"), "newer data");
        const auto info = archive.file_size("sub/fresh");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->size, 5u);
        EXPECT_EQ(info->stored_size, 5u);
        // A read-only stream answers from the queue and accepts no output.
        auto buffer = archive.open_streambuf("save", open_read);
        EXPECT_EQ(buffer->sputc('x'), std::char_traits<char>::eof());
    }
    EXPECT_EQ(slurp(dir / "save"), "newer data");
    EXPECT_EQ(slurp(dir / "sub/fresh"), "12345");
}

TEST(DirArchiveTest, SecondWriteKeepsFirstAsBackup) {
    temp_dir dir;
    log_capture log;
    dir_archive archive(dir.str());
    archive.write("cfg/config", "one");
    archive.flush();
    EXPECT_FALSE(stdfs::exists(dir / "cfg/config.bak"));  // first write of a name: no backup
    archive.write("cfg/config", "two");
    archive.flush();

    EXPECT_EQ(slurp(dir / "cfg/config"), "two");
    EXPECT_EQ(slurp(dir / "cfg/config.bak"), "one");
    EXPECT_FALSE(stdfs::exists(dir / "cfg/config.new"));
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Writing file (asynchronously): 'cfg/config'",
                                        "Writing file (asynchronously): 'cfg/config'"}));
}

// Writes that fail with a full disk while this many are left.
std::atomic<int> full_disk_writes = 0;

ssize_t full_disk_write(int fd, const void* data, size_t size) {
    if (full_disk_writes > 0) {
        --full_disk_writes;
        return errno = ENOSPC, -1;
    }
    return ::write(fd, data, size);
}

// A write that lets the file it replaces go leaves the backup as it was, and so do the writes of
// the name after it while that file is still there, the failed one's: only a write that replaced
// it makes a backup of what it wrote.
TEST(DirArchiveTest, AWriteThatLetsTheFileGoLeavesTheBackup) {
    struct queued {
        const char* data;
        backup kept;
    };
    const struct {
        const char* name;
        bool had_backup;
        int failing_writes;
        std::vector<queued> writes;
        const char* file;
        const char* backup_file;  // null: none
    } cases[] = {
        {"let go", true, 0, {{"new", backup::keep}}, "new", "good"},
        {"let go, no backup yet", false, 0, {{"new", backup::keep}}, "new", nullptr},
        {"kept after one let go",
         true,
         0,
         {{"new", backup::keep}, {"newer", backup::replace}},
         "newer",
         "new"},
        {"the one letting go failed",
         true,
         1,
         {{"new", backup::keep}, {"newer", backup::replace}},
         "newer",
         "good"},
        {"the one letting go failed, then one after",
         true,
         1,
         {{"new", backup::keep}, {"newer", backup::replace}, {"newest", backup::replace}},
         "newest",
         "newer"},
        {"both failed",
         true,
         2,
         {{"new", backup::keep}, {"newer", backup::replace}, {"newest", backup::replace}},
         "newest",
         "good"},
        {"a plain write that failed",
         true,
         1,
         {{"new", backup::replace}, {"newer", backup::replace}},
         "newer",
         "damaged"},
    };
    file_calls_override seam({full_disk_write, ::fsync, ::close});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        spill(dir / "save", "damaged");
        if (c.had_backup)
            spill(dir / "save.bak", "good");
        const log_capture log;
        full_disk_writes = c.failing_writes;
        {
            dir_archive archive(dir.str());
            // One after another: a write that found the one before it still waiting would take
            // its place.
            for (const queued& w : c.writes) {
                archive.write("save", w.data, w.kept);
                archive.flush();
            }
        }
        EXPECT_EQ(slurp(dir / "save"), c.file);
        if (c.backup_file)
            EXPECT_EQ(slurp(dir / "save.bak"), c.backup_file);
        else
            EXPECT_FALSE(stdfs::exists(dir / "save.bak"));
        EXPECT_FALSE(stdfs::exists(dir / "save.new"));
    }
}

// A name written again and again while the disk is slow: whatever the number of writes, one is
// stored at a time and one waits, the newest, which does with the file it replaces what the
// write it took the place of was to do. `first` is stored, and held in its fsync, before the
// others are made.
TEST(DirArchiveTest, OfANameOnlyTheNewestWriteWaits) {
    struct queued {
        std::string data;
        backup kept;
    };
    std::vector<queued> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({"save " + std::to_string(i), backup::replace});
    const struct {
        const char* name;
        const char* first;  // stored first, held on the disk
        std::vector<queued> writes;
        const char* file;
        const char* backup_file;
    } cases[] = {
        {"a thousand while the first is stored", "save", many, "save 999", "first"},
        {"let go, then kept",
         "other",
         {{"a", backup::keep}, {"b", backup::replace}},
         "b",
         "oldest"},
        {"kept, then let go", "other", {{"a", backup::replace}, {"b", backup::keep}}, "b", "older"},
    };
    auto calls = dir_archive::default_file_calls();
    calls.fsync = writer_gate::fsync;
    file_calls_override seam(calls);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        spill(dir / "save", "older");
        spill(dir / "save.bak", "oldest");
        const log_capture log;
        const int stored_before = writer_gate::entered;
        {
            dir_archive archive(dir.str());
            writer_gate::closed gate;
            archive.write(c.first, "first");
            ASSERT_TRUE(writer_gate::await_held()) << "the writer never reached the disk";
            for (const queued& w : c.writes)
                archive.write("save", w.data, w.kept);
            EXPECT_EQ(archive.read_string("save"), c.file);
        }
        EXPECT_EQ(writer_gate::entered - stored_before, 2)
            << "the writes waiting were not replaced by the newest of their name";
        EXPECT_EQ(slurp(dir / "save"), c.file);
        EXPECT_EQ(slurp(dir / "save.bak"), c.backup_file);
        EXPECT_EQ(slurp(dir / c.first), c.first == std::string("save") ? c.file : "first");
    }
}

TEST(DirArchiveTest, DestructionFinishesEveryQueuedWriteInOrder) {
    temp_dir dir;
    log_capture log;
    {
        dir_archive archive(dir.str());
        for (int i = 0; i < 10; ++i)
            archive.write(std::string("f").append(std::to_string(i)), std::to_string(i));
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(slurp(dir / std::string("f").append(std::to_string(i))), std::to_string(i));
        expected.push_back("Writing file (asynchronously): 'f" + std::to_string(i) + "'");
    }
    EXPECT_EQ(log.texts(), expected);
}

TEST(DirArchiveTest, NamesLeavingTheDirectoryAreMissingFiles) {
    temp_dir dir;
    spill(dir / "inside/ok", "x");
    spill(dir / "outside", "secret");
    dir_archive archive((dir / "inside").string());
    // The system would see only what comes before a NUL byte: "..", or the file "ok".
    const std::string dots_nul("..\0", 3), ok_nul("ok\0x", 4);
    // Each of them, let through, would reach only the scratch directory: the marker "outside",
    // the directory above the archive's, or a file inside.
    const std::string refused[] = {"",
                                   "..",
                                   "../outside",
                                   "a/../../outside",
                                   "a//b",
                                   "a/",
                                   (dir / "outside").string(),
                                   dots_nul,
                                   ok_nul,
                                   dots_nul + "/outside"};
    for (const std::string& name : refused) {
        EXPECT_THROW(archive.exists(name), tarvine::file_not_found) << name;
        EXPECT_THROW(archive.read_string(name), tarvine::file_not_found) << name;
        EXPECT_THROW(archive.file_size(name), tarvine::file_not_found) << name;
        EXPECT_THROW(archive.open_streambuf(name, open_write), tarvine::file_not_found) << name;
        EXPECT_THROW(archive.remove(name), tarvine::file_not_found) << name;
    }
    // Listing "..\0" would walk the parent, and below it the parent again, without end.
    for (const std::string& name : {std::string(".."), dots_nul, dots_nul + "/inside"})
        EXPECT_THROW(archive.list(name), tarvine::file_not_found) << name;
    // Asked only, never written: let through, they would name the file system's root.
    EXPECT_THROW(archive.exists("/"), tarvine::file_not_found);
    EXPECT_THROW(archive.read_string("/"), tarvine::file_not_found);
    EXPECT_THROW(dir_archive("/").exists((dir / "outside").string() + std::string("\0x", 2)),
                 tarvine::file_not_found);
    EXPECT_EQ(slurp(dir / "outside"), "secret");
    EXPECT_TRUE(archive.exists("ok"));
    EXPECT_TRUE(archive.exists("./ok"));  // stays inside

    log_capture log;
    archive.write("../outside", "overwritten");
    archive.flush();
    EXPECT_EQ(slurp(dir / "outside"), "secret");
    EXPECT_TRUE(contains(log.texts(), "Exception occurred while writing to file '../outside'"));
}

TEST(DirArchiveTest, RootArchiveTakesAbsolutePosixNames) {
    temp_dir dir;
    spill(dir / "a.txt", "abc");
    dir_archive root("/");
    const std::string absolute = (dir / "a.txt").string();
    EXPECT_TRUE(root.exists(absolute));
    EXPECT_EQ(root.read_string(absolute), "abc");
    EXPECT_EQ(root.resolve(absolute), dir / "a.txt");
    EXPECT_EQ(root.list(dir.str()), (name_list{"a.txt"}));
    for (const std::string name : {"", "C:", "C:/x", "saves/x", "a.txt"})
        EXPECT_THROW(root.exists(name), tarvine::file_not_found) << name;

    root.write(dir.str() + "/b/c.txt", "written");
    root.flush();
    EXPECT_EQ(slurp(dir / "b/c.txt"), "written");
}

TEST(DirArchiveTest, ListingsAreSortedFilesWithoutDotNames) {
    temp_dir dir;
    for (const char* name :
         {"b.txt", "a.txt", ".hidden", "sub/z", "sub/.git/config", "sub/deep/y", "saves/ga1",
          "saves/gb", "saves/gax/f", "saves/Gz", "saves/.ga", "d0", "d/x", "d.txt"})
        spill(dir / name, name);
    dir_archive archive(dir.str());
    // Whole names in byte order: "d/x" falls between "d.txt" and "d0".
    EXPECT_EQ(archive.list(""),
              (name_list{"a.txt", "b.txt", "d.txt", "d/x", "d0", "saves/Gz", "saves/ga1",
                         "saves/gax/f", "saves/gb", "sub/deep/y", "sub/z"}));
    EXPECT_EQ(archive.list("sub"), (name_list{"deep/y", "z"}));
    EXPECT_EQ(archive.list_prefix("saves/ga"), (name_list{"saves/ga1", "saves/gax/f"}));
    EXPECT_EQ(archive.list_prefix("b"), (name_list{"b.txt"}));
    EXPECT_TRUE(archive.list("missing").empty());
    EXPECT_TRUE(archive.list("a.txt").empty());

    archive.write("sub/queued", "q");  // a listing flushes first
    EXPECT_EQ(archive.list("sub"), (name_list{"deep/y", "queued", "z"}));
}

TEST(DirArchiveTest, ListingTakesLinksForWhatTheyPointTo) {
    temp_dir dir;
    spill(dir / "real/a", "a");
    stdfs::create_directory_symlink("real", dir / "link");
    stdfs::create_symlink("nowhere", dir / "dangling");
    stdfs::create_symlink("real/a", dir / "file_link");
    dir_archive archive(dir.str());
    EXPECT_EQ(archive.list(""), (name_list{"dangling", "file_link", "link/a", "real/a"}));
    EXPECT_EQ(archive.list("link"), (name_list{"a"}));
}

TEST(DirArchiveTest, ListingRaisesOnANameThatIsNoUtf8) {
    temp_dir dir;
    spill(dir / "good", "g");
    spill(dir / "sub" / "bad\xff", "b");
    dir_archive archive(dir.str());
    EXPECT_THROW(archive.list(""), utf8::exception);
    EXPECT_EQ(archive.list_prefix("g"), (name_list{"good"}));
}

TEST(DirArchiveTest, RemoveAndRenameFinishQueuedWritesFirst) {
    temp_dir dir;
    dir_archive archive(dir.str());
    archive.write("gone", "data");
    archive.remove("gone");
    EXPECT_FALSE(stdfs::exists(dir / "gone"));
    EXPECT_FALSE(archive.exists("gone"));
    archive.remove("never-there");  // a missing file is no error

    archive.write("old", "moved");
    archive.rename("old", "new");
    EXPECT_EQ(slurp(dir / "new"), "moved");
    EXPECT_FALSE(stdfs::exists(dir / "old"));
    EXPECT_THROW(archive.rename("old", "other"), stdfs::filesystem_error);
}

TEST(DirArchiveTest, WriteStreamOnAQueuedNameLandsAfterTheQueuedWrite) {
    temp_dir dir;
    dir_archive archive(dir.str());
    archive.write("f", "queued");
    {
        auto buffer = archive.open_streambuf("f", open_write);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->sputn("streamed", 8), 8);
    }
    archive.flush();
    EXPECT_EQ(slurp(dir / "f"), "streamed");
    EXPECT_FALSE(stdfs::exists(dir / "f.bak"));  // the queued write was the first of the name
}

TEST(DirArchiveTest, OpenStreambufModes) {
    temp_dir dir;
    spill(dir / "f", "abc");
    stdfs::create_directories(dir / "d");
    dir_archive archive(dir.str());

    auto in = archive.open_streambuf("f", open_read | open_text);
    char got[8] = {};
    EXPECT_EQ(in->sgetn(got, 8), 3);
    EXPECT_STREQ(got, "abc");

    auto both = archive.open_streambuf("f", open_read | open_write);
    EXPECT_EQ(both->sputc('X'), 'X');
    both.reset();
    EXPECT_EQ(slurp(dir / "f"), "Xbc");

    auto out = archive.open_streambuf("new/dir/g", open_write);  // creates the directories
    out->sputn("g", 1);
    out.reset();
    EXPECT_EQ(slurp(dir / "new/dir/g"), "g");

    EXPECT_THROW(archive.open_streambuf("d", open_read), tarvine::file_not_found);
    EXPECT_THROW(archive.open_streambuf("missing", open_read), tarvine::file_not_found);
    EXPECT_THROW(archive.open_streambuf("missing", open_read | open_write),
                 tarvine::file_not_found);
    EXPECT_THROW(archive.read_string("d"), tarvine::file_not_found);
    EXPECT_FALSE(archive.exists("d"));
    EXPECT_FALSE(archive.file_size("d"));
    EXPECT_FALSE(archive.file_size("missing"));
    EXPECT_EQ(archive.try_read("missing").error(),
              std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(DirArchiveTest, EmptyRootIsTheCurrentDirectory) {
    temp_dir dir;
    const stdfs::path previous = stdfs::current_path();
    stdfs::current_path(dir.path());
    {
        dir_archive archive("");
        auto out = archive.open_streambuf("bare.txt", open_write);
        out->sputn("here", 4);
        out.reset();
        EXPECT_EQ(archive.list(""), (name_list{"bare.txt"}));
    }
    stdfs::current_path(previous);
    EXPECT_EQ(slurp(dir / "bare.txt"), "here");
}

TEST(DirArchiveTest, ReadErrorIsReportedNotTruncated) {
    // Reading this process's memory from address 0 fails with EIO after the open succeeds.
    dir_archive root("/");
    std::string out = "unchanged";
    EXPECT_THROW(root.read("/proc/self/mem", out), tarvine::error);
    EXPECT_EQ(out, "unchanged");
}

// A file is read at the size fstat gives, and on past it: files of the proc file system report
// a size of 0 and still have contents. What is not a regular file is no file of the archive and
// is not waited on: a pipe without a writer would block an ordinary open.
TEST(DirArchiveTest, ReadsWholeFilesWhateverSizeTheyReport) {
    temp_dir dir;
    std::string large(200000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 251);
    spill(dir / "empty", "");
    spill(dir / "large", large);
    tarvine::testing::unwritten_pipe pipe(dir / "pipe");
    stdfs::create_directories(dir / "sub");
    dir_archive archive(dir.str());
    EXPECT_EQ(archive.read_string("empty"), "");
    EXPECT_EQ(archive.read_string("large"), large);
    for (const char* name : {"pipe", "sub", "missing"}) {
        std::string out = "unchanged";
        EXPECT_THROW(archive.read(name, out), tarvine::file_not_found) << name;
        EXPECT_EQ(out, "unchanged") << name;
    }
    EXPECT_FALSE(pipe.waited_for_a_writer())
        << "reading the named pipe waited for something to write to it";

    dir_archive root("/");
    ASSERT_EQ(stdfs::file_size("/proc/self/cmdline"), 0u);
    const std::string command_line = root.read_string("/proc/self/cmdline");
    EXPECT_EQ(command_line, slurp("/proc/self/cmdline"));
    EXPECT_GT(command_line.size(), 0u);
}

// The buffer is sized by fstat and not cleared first: a file that holds less than it reports
// (the kernel's attribute files report a page) reads as what it holds, not as a page of it.
TEST(DirArchiveTest, FileHoldingLessThanItsSizeReadsAsWhatItHolds) {
    const std::string name = "/sys/devices/system/cpu/online";
    std::error_code error;
    if (stdfs::file_size(name, error) <= slurp(name).size())
        GTEST_SKIP() << name << " does not report more than it holds here";
    dir_archive root("/");
    std::string out(10000, 'x');
    root.read(name, out);
    EXPECT_EQ(out, slurp(name));
}

// Each case makes one step of storing ".new" fail; the old file must survive untouched.
struct write_fault {
    const char* label;
    dir_archive::file_calls calls;
};

const write_fault write_faults[] = {
    {"disk full on write",
     {[](int, const void*, size_t) -> ssize_t { return errno = ENOSPC, -1; }, ::fsync, ::close}},
    {"short write, then disk full",
     {[](int fd, const void* data, size_t size) -> ssize_t {
          if (size > 2)
              return ::write(fd, data, 2);
          return errno = ENOSPC, -1;
      },
      ::fsync, ::close}},
    {"fsync fails", {::write, [](int) { return errno = EIO, -1; }, ::close}},
    {"close fails", {::write, ::fsync, [](int fd) { return ::close(fd), errno = EIO, -1; }}},
};

TEST(DirArchiveTest, FailedStoreLeavesOldFile) {
    for (const write_fault& fault : write_faults) {
        SCOPED_TRACE(fault.label);
        temp_dir dir;
        spill(dir / "save", "old contents");
        log_capture log;
        {
            file_calls_override seam(fault.calls);
            dir_archive archive(dir.str());
            archive.write("save", "new contents");
            archive.flush();
        }
        EXPECT_EQ(slurp(dir / "save"), "old contents");
        EXPECT_FALSE(stdfs::exists(dir / "save.new"));
        EXPECT_FALSE(stdfs::exists(dir / "save.bak"));
        EXPECT_EQ(errors_of(log), (std::vector<std::string>{"Failed to write 12 bytes to '" +
                                                            (dir / "save.new").string() + "'."}));
    }
}

// A caller that waits for its write learns which file failed and why, until a write of the same
// name succeeds.
TEST(DirArchiveTest, AWriteWaitedForReportsWhyItFailed) {
    const std::errc reasons[] = {std::errc::no_space_on_device, std::errc::no_space_on_device,
                                 std::errc::io_error, std::errc::io_error};
    static_assert(std::size(reasons) == std::size(write_faults));
    for (std::size_t i = 0; i < std::size(write_faults); ++i) {
        SCOPED_TRACE(write_faults[i].label);
        temp_dir dir;
        spill(dir / "save", "old contents");
        const log_capture log;
        dir_archive archive(dir.str());
        {
            file_calls_override seam(write_faults[i].calls);
            try {
                archive.write_and_wait("save", "new contents");
                ADD_FAILURE() << "the failed write was reported as done";
            } catch (const stdfs::filesystem_error& e) {
                EXPECT_EQ(e.code(), std::make_error_code(reasons[i]));
                EXPECT_EQ(e.path1(), dir / "save.new");
            }
        }
        archive.write_and_wait("save", "newer contents");
        EXPECT_EQ(slurp(dir / "save"), "newer contents");
    }
    temp_dir dir;
    stdfs::create_directories(dir / "save.new");  // cannot be opened as a file
    const log_capture log;
    dir_archive archive(dir.str());
    try {
        archive.write_and_wait("save", "new");
        ADD_FAILURE() << "the unopenable file was reported as written";
    } catch (const stdfs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::is_a_directory));
    }
}

TEST(DirArchiveTest, UnopenableNewFileLeavesOldFile) {
    temp_dir dir;
    spill(dir / "save", "old");
    stdfs::create_directories(dir / "save.new");  // cannot be opened as a file
    log_capture log;
    dir_archive archive(dir.str());
    archive.write("save", "new");
    archive.flush();
    EXPECT_EQ(slurp(dir / "save"), "old");
    EXPECT_EQ(errors_of(log),
              (std::vector<std::string>{"Failed to open file '" + (dir / "save.new").string() +
                                        "' for writing."}));
}

// Runs body in a child process with a file system of its own mounted at dir (tmpfs with the
// options). Returns the child's exit status; 77 when this machine allows no private mount.
int run_with_private_tmpfs(const stdfs::path& dir, const char* options,
                           const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            auto put = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY);
                if (fd >= 0) {
                    (void)!::write(fd, text.data(), text.size());
                    ::close(fd);
                }
            };
            put("/proc/self/setgroups", "deny");
            put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
            put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        } else if (::unshare(CLONE_NEWNS) != 0) {
            ::_exit(77);
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0)
            ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The checks inside the child: failures print and give a non-zero exit status.
int expect_old_file_and_error(const stdfs::path& dir, const log_capture& log,
                              const std::string& error) {
    int faults = 0;
    if (slurp(dir / "save") != "old")
        ++faults, std::fprintf(stderr, "old file changed\n");
    if (stdfs::exists(dir / "save.new"))
        ++faults, std::fprintf(stderr, ".new left behind\n");
    if (!contains(errors_of(log), error))
        ++faults, std::fprintf(stderr, "missing log line: %s\n", error.c_str());
    return faults == 0 ? 0 : 1;
}

// Real faults of a file system of its own: a tmpfs too small for the new data, and one
// remounted read-only (an unwritable directory, whatever the user's rights).
struct disk_fault {
    const char* label;
    const char* options;
    bool read_only;
    std::size_t new_size;
    std::string (*error)(const stdfs::path& new_file, std::size_t size);
    std::errc reason;  // what a caller waiting for the write learns
};

const disk_fault disk_faults[] = {
    {"out of space", "size=64k", false, 512 * 1024,
     [](const stdfs::path& new_file, std::size_t size) {
         return "Failed to write " + std::to_string(size) + " bytes to '" + new_file.string() +
                "'.";
     },
     std::errc::no_space_on_device},
    {"read-only directory", "size=1m", true, 3,
     [](const stdfs::path& new_file, std::size_t) {
         return "Failed to open file '" + new_file.string() + "' for writing.";
     },
     std::errc::read_only_file_system},
};

TEST(DirArchiveTest, DiskFaultsLeaveOldFile) {
    for (const disk_fault& fault : disk_faults) {
        SCOPED_TRACE(fault.label);
        temp_dir dir;
        const int status = run_with_private_tmpfs(dir.path(), fault.options, [&] {
            log_capture log;
            dir_archive archive(dir.str());
            archive.write("save", "old");
            archive.flush();
            if (fault.read_only &&
                ::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return 77;
            archive.write("save", std::string(fault.new_size, 'n'));
            archive.flush();
            int faults = expect_old_file_and_error(dir.path(), log,
                                                   fault.error(dir / "save.new", fault.new_size));
            try {
                archive.write_and_wait("save", std::string(fault.new_size, 'n'));
                ++faults, std::fprintf(stderr, "the failed write was reported as done\n");
            } catch (const stdfs::filesystem_error& e) {
                if (e.code() != std::make_error_code(fault.reason))
                    ++faults, std::fprintf(stderr, "reason: %s\n", e.code().message().c_str());
            }
            return faults;
        });
        if (status == 77)
            GTEST_SKIP() << "no private tmpfs on this machine";
        EXPECT_EQ(status, 0);
    }
}

// The content of version n: its number, then a body whose length and bytes depend on n, so any
// torn or mixed file is recognised.
std::string version_text(int n) {
    std::string text = "version " + std::to_string(n) + "\n";
    const std::size_t length = 4096 + static_cast<std::size_t>(n % 97) * 613;
    for (std::size_t i = 0; text.size() < length; ++i)
        text.push_back(static_cast<char>('a' + (n + i) % 26));
    return text;
}

bool is_complete_version(const std::string& text) {
    int n = 0;
    return std::sscanf(text.c_str(), "version %d\n", &n) == 1 && text == version_text(n);
}

TEST(DirArchiveCrash, KilledWriterLeavesOneCompleteVersion) {
    temp_dir dir;
    {
        dir_archive archive(dir.str());
        archive.write("save", version_text(0));
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);  // the writer's information lines
            dir_archive archive(dir.str());
            for (int i = 1; i <= 1000; ++i) {
                archive.write("save", version_text(round * 1000 + i));
                archive.flush();
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        ASSERT_TRUE(stdfs::exists(dir / "save")) << "round " << round;
        EXPECT_TRUE(is_complete_version(slurp(dir / "save"))) << "round " << round;
        if (stdfs::exists(dir / "save.bak")) {
            EXPECT_TRUE(is_complete_version(slurp(dir / "save.bak"))) << "round " << round;
        }
    }
    // A writer after the crashes carries on over whatever ".new" was left.
    dir_archive archive(dir.str());
    archive.write("save", version_text(99999));
    archive.flush();
    EXPECT_EQ(slurp(dir / "save"), version_text(99999));
}

}  // namespace
}  // namespace tarvine::fs
