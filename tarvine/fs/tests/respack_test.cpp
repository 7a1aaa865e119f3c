// The packing tool, run as the built program.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "tarvine/fs/res_archive.hpp"
#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::slurp;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;

// What one run of the tool left behind: its exit code, or -1 when there is none, and its standard
// output. Standard error is discarded by the command line, so messages sent there never reach out.
struct run_result {
    int status;
    std::string out;
};

// The arguments are pasted into a shell command without quoting, so they must be words the shell
// leaves alone, and paths must hold no spaces.
run_result respack(const std::string& arguments) {
    const std::string command =
        std::string(TARVINE_BUILD_DIR) + "/respack " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    // -1 lies outside the exit codes 0 to 255, so a pipe that could not be opened never passes for
    // a result of the tool.
    run_result result{-1, ""};
    if (!pipe)
        return result;
    char block[4096];
    // fread gives 0 at the end of the output, which ends the loop. Reading everything before
    // pclose keeps the tool from blocking on a full pipe.
    while (const std::size_t got = std::fread(block, 1, sizeof block, pipe))
        result.out.append(block, got);
    const int status = ::pclose(pipe);
    // pclose returns a wait status in which the exit code is encoded; WEXITSTATUS has a meaning
    // only after a normal exit.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The map iterates in name order, and the first test compares that order with the archive's
// listing. The entries cover an empty file, nested directories and a file too large for one read
// block.
const std::map<std::string, std::string> tree = {
    {"a.txt", "alpha\n"},
    {"data/Big.bin", std::string(50000, 'b') + "end"},
    {"data/sub/z", "zeta"},
    {"empty", ""},
};

TEST(RespackTest, CreateListVerifyForEveryMethod) {
    temp_dir dir;
    for (const auto& [name, data] : tree)
        spill(dir / "tree" / name, data);
    // These two are absent from the expected names, so the listing comparison and the count of 4
    // entries fail if either gets packed.
    spill(dir / "tree/.hidden", "skipped");
    spill(dir / "tree/data/.git/HEAD", "skipped");

    for (const std::string method : {"raw", "xz", "zstd"}) {
        SCOPED_TRACE(method);
        const std::string archive_path = (dir / ("out_" + method + ".res")).string();
        ASSERT_EQ(respack("create " + archive_path + " " + (dir / "tree").string() + " --method " +
                          method)
                      .status,
                  0);
        if (method == "zstd") {
            // The bytes are kept before the same path is written again without a method, so one
            // comparison checks both the default and the repeatability.
            const std::string first = slurp(archive_path);
            ASSERT_EQ(respack("create " + archive_path + " " + (dir / "tree").string()).status, 0);
            EXPECT_EQ(slurp(archive_path), first);  // reproducible bytes; zstd is the default
        }

        res_archive archive(archive_path);
        ASSERT_TRUE(archive.is_open());
        name_list names;
        for (const auto& [name, data] : tree) {
            names.push_back(name);
            EXPECT_EQ(archive.read_string(name), data) << name;
        }
        // Equality of the whole lists catches missing entries, extra ones and a wrong order, which
        // the reads by name above would not.
        EXPECT_EQ(archive.list_prefix(""), names);

        const run_result listed = respack("list " + archive_path);
        EXPECT_EQ(listed.status, 0);
        // 50000 letters plus the 3 of "end" give the size 50003.
        EXPECT_NE(listed.out.find("50003\t"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("\tdata/sub/z\n"), std::string::npos) << listed.out;

        const run_result verified = respack("verify " + archive_path);
        EXPECT_EQ(verified.status, 0) << verified.out;
        EXPECT_EQ(verified.out, "4 entries, 0 failed\n");
    }
}

TEST(RespackTest, VerifyReportsEveryDamagedEntry) {
    temp_dir dir;
    for (const auto& [name, data] : tree)
        spill(dir / "tree" / name, data);
    const std::string archive_path = (dir / "out.res").string();
    ASSERT_EQ(
        respack("create " + archive_path + " " + (dir / "tree").string() + " --method raw").status,
        0);
    std::string bytes = slurp(archive_path);
    // The 6 is the length of "alpha\n". Flipping the lowest bit is certain to change the byte,
    // here 'b' to 'c', and with the raw method the damage stays within one entry.
    bytes[20 + 6 + 100] ^= 1;  // inside data/Big.bin, stored after a.txt
    spill(archive_path, bytes);
    const run_result verified = respack("verify " + archive_path);
    EXPECT_EQ(verified.status, 1);
    EXPECT_EQ(verified.out,
              "FAILED\tdata/Big.bin\tInvalid sha512 checksum on file data/Big.bin\n"
              "4 entries, 1 failed\n");

    // From here on the exit codes are told apart: 1 for an archive that cannot be read or fails
    // its check, 2 for a command that cannot be carried out as given.
    spill(archive_path, "not an archive at all");
    EXPECT_EQ(respack("verify " + archive_path).status, 1);
    EXPECT_EQ(respack("verify " + (dir / "missing.res").string()).status, 1);
    EXPECT_EQ(respack("create " + archive_path + " " + (dir / "no-such-dir").string()).status, 2);
    EXPECT_EQ(
        respack("create " + archive_path + " " + (dir / "tree").string() + " --method lz4").status,
        2);
    EXPECT_EQ(respack("frobnicate").status, 2);
}

TEST(RespackTest, ExtractWritesEveryEntryBack) {
    temp_dir dir;
    for (const auto& [name, data] : tree)
        spill(dir / "tree" / name, data);
    const std::string archive_path = (dir / "out.res").string();
    ASSERT_EQ(respack("create " + archive_path + " " + (dir / "tree").string()).status, 0);
    ASSERT_EQ(respack("extract " + archive_path + " " + (dir / "out").string()).status, 0);
    // Counting the files finds extras in the output, which comparing the known names alone would
    // miss.
    std::size_t files = 0;
    for (const auto& found : std::filesystem::recursive_directory_iterator(dir / "out"))
        files += found.is_regular_file();
    EXPECT_EQ(files, tree.size());
    for (const auto& [name, data] : tree)
        EXPECT_EQ(slurp(dir / "out" / name), data) << name;
}

// A hostile archive's names must not reach outside the target: the whole extraction is refused
// before anything is written.
TEST(RespackTest, ExtractRefusesNamesThatLeaveTheDirectory) {
    // Every name would land inside the scratch directory, beside the target, if it got through.
    const std::string hostile_names[] = {"../escape.txt", "ABSOLUTE", "a/../../up.txt",
                                         "./dot.txt",     "a//b",     std::string("nul\0.txt", 8)};
    // Taken by value, because the ABSOLUTE entry is replaced by a path inside this round's own
    // directory. The name with a NUL is built with its length of 8, since a plain literal would
    // end at "nul".
    for (std::string hostile : hostile_names) {
        temp_dir dir;
        if (hostile == "ABSOLUTE")
            hostile = (dir / "absolute.txt").string();
        SCOPED_TRACE(hostile);
        const std::string archive_path = (dir / "hostile.res").string();
        // The good entry comes first, so a tool that checked names only while writing would leave
        // fine.txt behind and raise the count below.
        spill(archive_path,
              encode_res_archive(
                  {make_res_record("fine.txt", "fine", 0), make_res_record(hostile, "bad", 0)}, 1));
        // The target sits two levels down, so "../escape.txt" and "a/../../up.txt" would both
        // resolve into box, where the file count still sees them.
        std::filesystem::create_directories(dir / "box" / "out");
        EXPECT_EQ(respack("extract " + archive_path + " " + (dir / "box" / "out").string()).status,
                  1);
        std::size_t written = 0;
        for (const auto& found : std::filesystem::recursive_directory_iterator(dir.path()))
            written += found.is_regular_file();
        EXPECT_EQ(written, 1u);  // the archive itself
    }
    EXPECT_EQ(respack("extract only-one-argument").status, 2);
}

}  // namespace
}  // namespace tarvine::fs
