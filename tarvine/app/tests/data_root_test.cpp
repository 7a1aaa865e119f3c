/*
 * Checks the data root, which is state of the whole process: init_data_root sets it up for a
 * project, register_directory and register_resource_file extend it, and the read, write and
 * existence functions then work through it. The test bodies run in a child process, so a set-up
 * made in one test does not carry over into the next. Expected search paths are compared as
 * ordered lists, so a changed order fails as surely as a missing entry.
 */
#include "tarvine/app/data_root.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/tests/mount_test_files.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tarvine {
namespace {

namespace stdfs = std::filesystem;
using fs::testing::base_scratch;
using fs::testing::full_names;
using names = std::vector<std::string>;

// A project of its own name with its data directory below the executable's directory,
// BASE/data/<project>, removed at the end.
class DataRootTest : public ::testing::Test {
protected:
    // Must stay the first member: the two below are initialised from it, in order of declaration.
    base_scratch scratch_{"data/"};
    // Drops the five characters of "data/", leaving the bare name that init_data_root takes.
    std::string project_ = scratch_.relative().substr(std::string("data/").size());
    const stdfs::path& data_dir_ = scratch_.native();

    // The places searched for a project, in the order the data root must list them.
    names project_alternatives(const std::string& name) const {
        return {"BASE/data/" + name, "BASE/intermediate/data/" + name,
                "BASE/res/" + name + ".quorvell"};
    }
};

// Before set-up a read fails like one of a missing file, with file_not_found, so callers need no
// separate case for it.
TEST_F(DataRootTest, EmptyUntilSetUp) {
    TARVINE_IN_CHILD_PROCESS({
        EXPECT_TRUE(data_root().empty());
        EXPECT_FALSE(data_root_exists("a.txt"));
        EXPECT_THROW(read_data_file("a.txt"), file_not_found);
        std::string text;
        EXPECT_THROW(read_data_text("a.txt", text), file_not_found);
    });
}

// The same nine bytes are read in both ways: read_data_file returns them unchanged, while
// read_data_text drops the three-byte mark and turns "\r\n" into "\n", leaving five. The binary
// file holds a zero byte, so its strings need an explicit length. flush_all has to come before
// slurp, which reads the native file directly.
TEST_F(DataRootTest, ReadsTestsAndWritesNamesUnderTheProjectPath) {
    TARVINE_IN_CHILD_PROCESS({
        testing::spill(data_dir_ / "a.txt", "\xEF\xBB\xBFline\r\n");
        testing::spill(data_dir_ / "sub/b.bin", std::string("\0\1", 2));
        init_data_root("/opt/prog", project_);
        EXPECT_EQ(full_names(data_root().read_alternatives()), project_alternatives(project_));

        EXPECT_TRUE(data_root_exists("a.txt"));
        EXPECT_TRUE(data_root_exists("sub/b.bin"));
        EXPECT_FALSE(data_root_exists("missing.txt"));
        EXPECT_EQ(read_data_file("a.txt"), "\xEF\xBB\xBFline\r\n");
        EXPECT_EQ(read_data_text("a.txt"), "line\n");
        std::string bytes;
        read_data_file("sub/b.bin", bytes);
        EXPECT_EQ(bytes, std::string("\0\1", 2));
        EXPECT_THROW(read_data_file("missing.txt"), file_not_found);

        write_data_file("sub/new.txt", "written");
        fs::flush_all();
        EXPECT_EQ(testing::slurp(data_dir_ / "sub/new.txt"), "written");
    });
}

// The third call names the first project again, yet the second project stays: the call with
// "/opt/prog" was the one that counted.
TEST_F(DataRootTest, SetUpOnceUnlessTheProgramPathWasEmpty) {
    base_scratch other{"data/"};
    const std::string other_project = other.relative().substr(std::string("data/").size());
    TARVINE_IN_CHILD_PROCESS({
        // An empty program path sets up without the mark, so the next call sets up again.
        init_data_root("", project_);
        EXPECT_EQ(full_names(data_root().read_alternatives()), project_alternatives(project_));
        init_data_root("/opt/prog", other_project);
        EXPECT_EQ(full_names(data_root().read_alternatives()), project_alternatives(other_project));
        init_data_root("/opt/other", project_);
        EXPECT_EQ(full_names(data_root().read_alternatives()), project_alternatives(other_project));
    });
}

// A set-up that throws must not count as done. The second call has the same arguments and finds
// a.txt only if it really runs. In the bad file FF FE marks little-endian order, so 00 D8 reads as
// the unit 0xD800.
TEST_F(DataRootTest, FailedSetUpCanBeTriedAgain) {
    TARVINE_IN_CHILD_PROCESS({
        // UTF-16 with a lone high surrogate: the project path cannot read its dependencies.
        testing::spill(data_dir_ / "dependencies.txt", std::string("\xFF\xFE\x00\xD8", 4));
        EXPECT_ANY_THROW(init_data_root("/opt/prog", project_));
        testing::spill(data_dir_ / "dependencies.txt", "");
        testing::spill(data_dir_ / "a.txt", "a");
        init_data_root("/opt/prog", project_);
        EXPECT_TRUE(data_root_exists("a.txt"));
    });
}

// Registered entries come after the project's own places, in order of registration. The missing
// file is logged but returns false and adds nothing, so four log lines leave two new entries. An
// empty file is accepted as a resource file.
TEST_F(DataRootTest, RegisteredFilesAndDirectoriesFollowInOrder) {
    testing::temp_dir extra;
    testing::spill(extra.path() / "dir/c.txt", "from the directory");
    testing::spill(extra.path() / "pack.quorvell", "");
    TARVINE_IN_CHILD_PROCESS({
        init_data_root("/opt/prog", project_);
        const std::string dir = (extra.path() / "dir").string();
        const std::string pack = (extra.path() / "pack.quorvell").string();
        const std::string missing = (extra.path() / "missing.quorvell").string();
        log_capture log;
        register_directory(dir);
        register_directory(dir);
        EXPECT_FALSE(register_resource_file(missing));
        EXPECT_TRUE(register_resource_file(pack));
        EXPECT_EQ(
            log.texts(),
            (names{"Registering directory: " + dir, "Registering directory: " + dir,
                   "Registering resource file: " + missing, "Registering resource file: " + pack}));

        names expected = project_alternatives(project_);
        expected.push_back("ROOT/" + dir);  // once: adjacent duplicates are dropped
        expected.push_back("ROOT/" + pack);
        EXPECT_EQ(full_names(data_root().read_alternatives()), expected);
        EXPECT_EQ(read_data_file("c.txt"), "from the directory");
    });
}

}  // namespace
}  // namespace tarvine
