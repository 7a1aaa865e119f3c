/*
 * Checks which directories project_path searches for a project, and in what order. The fixture
 * reserves a unique project name under the executable's directory, and a test that needs
 * dependencies writes dependencies.txt before it calls project_path, which reads the file during
 * that call. The resulting alternatives are compared as full names with a list the fixture builds
 * from the same dependencies. Log captures start before the call, because its messages are part of
 * what is checked.
 */
#include "tarvine/fs/project_path.hpp"

#include <gtest/gtest.h>

#include "tarvine/fs/tests/mount_test_files.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::spill;
using testing::base_directory;
using testing::base_scratch;
using testing::full_names;
using names = std::vector<std::string>;

// A project of a unique name with its two data directories below the executable's directory,
// removed at the end.
class ProjectPathTest : public ::testing::Test {
protected:
    ~ProjectPathTest() override {
        // The error_code overload reports a failure instead of throwing, which would end the
        // program in a destructor. A directory that no test created counts as no failure.
        std::error_code ignored;
        std::filesystem::remove_all(intermediate(project_), ignored);
    }

    static std::filesystem::path data(const std::string& name) {
        return base_directory() / "data" / name;
    }
    static std::filesystem::path intermediate(const std::string& name) {
        return base_directory() / "intermediate/data" / name;
    }

    // The alternatives expected of the project with these dependencies, in order.
    names expected_alternatives(const names& dependencies) const {
        // The project goes first, so its own directories win over those of its dependencies. For
        // {"alpha"} the list is data/P, intermediate/data/P, data/alpha, intermediate/data/alpha
        // and then res/P.quorvell, where P is the project.
        names all{project_};
        all.insert(all.end(), dependencies.begin(), dependencies.end());
        names expected;
        for (const std::string& name : all) {
            expected.push_back("BASE/data/" + name);
            expected.push_back("BASE/intermediate/data/" + name);
        }
        // Added once, after all directories: a dependency contributes directories but no .quorvell
        // entry.
        expected.push_back("BASE/res/" + project_ + ".quorvell");
        return expected;
    }

    // Makes the project's data directory and so reserves the name.
    base_scratch own_data_{"data/"};
    // Must stay declared after own_data_, since members are initialised in declaration order. A
    // relative name "data/x" loses its first five characters and leaves "x".
    const std::string project_ = own_data_.relative().substr(std::string("data/").size());
};

TEST_F(ProjectPathTest, WithoutDependencies) {
    log_capture log;
    const path p = project_path(project_);
    EXPECT_EQ(expected_alternatives({}), full_names(p.read_alternatives()));
    EXPECT_TRUE(p.write_also_targets().empty());
    std::vector<std::pair<int, std::string>> lines;
    for (const auto& line : log.lines())
        lines.emplace_back(line.level, line.text);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{
                  {2, "Initializing project path: " + project_}, {3, "No dependencies.txt."}}),
              lines);
}

// The first line ends in CR LF and the last has no line end, yet both must give plain "alpha".
TEST_F(ProjectPathTest, DependenciesAddTheirDirectoriesInFileOrder) {
    // Only below the intermediate directory: read from there. Empty lines add nothing; a
    // dependency on two lines is added twice.
    spill(intermediate(project_) / "dependencies.txt", "alpha\r\n\nbeta\nalpha");
    log_capture log;
    const path p = project_path(project_);
    EXPECT_EQ(expected_alternatives({"alpha", "beta", "alpha"}), full_names(p.read_alternatives()));
    EXPECT_EQ((names{"Initializing project path: " + project_, "Adding to project path: alpha",
                     "Adding to project path: beta", "Adding to project path: alpha"}),
              log.texts());
}

// The characters | and & and the sequence %7c stay literal parts of a directory name. In
// ok/../../x the first .. only cancels ok and the second leaves the data directory, so the line is
// refused, while lib/sub stays below it and is accepted.
TEST_F(ProjectPathTest, DependencyLinesAddNoAlternativesOrTargetsOfTheirOwn) {
    spill(data(project_) / "dependencies.txt",
          "a|BASE/evil&PWD/target\n../../outside\nok/../../x\nb%7cc\nlib/sub\n");
    log_capture log;
    const path p = project_path(project_);
    EXPECT_EQ(expected_alternatives({"a|BASE/evil&PWD/target", "b%7cc", "lib/sub"}),
              full_names(p.read_alternatives()));
    EXPECT_TRUE(p.write_also_targets().empty());
    EXPECT_EQ((names{"Initializing project path: " + project_,
                     "Adding to project path: a|BASE/evil&PWD/target",
                     "Refusing dependency outside the data directories: ../../outside",
                     "Refusing dependency outside the data directories: ok/../../x",
                     "Adding to project path: b%7cc", "Adding to project path: lib/sub"}),
              log.texts());
}

TEST_F(ProjectPathTest, FilesAreFoundThroughTheAlternatives) {
    spill(data(project_) / "dependencies.txt", project_ + "_dep\n");
    spill(data(project_) / "own.txt", "own");
    spill(intermediate(project_) / "own.txt", "shadowed");
    spill(intermediate(project_) / "built.txt", "built");
    spill(data(project_ + "_dep") / "shared.txt", "from the dependency");
    const path p = project_path(project_);
    EXPECT_EQ("own", (p / "own.txt").read());
    EXPECT_EQ("built", (p / "built.txt").read());
    EXPECT_EQ("from the dependency", (p / "shared.txt").read());
    EXPECT_FALSE((p / "none.txt").exists());
    // The fixture cleans up for project_ alone, so the dependency's directory has to be removed
    // here.
    std::filesystem::remove_all(data(project_ + "_dep"));
}

}  // namespace
}  // namespace tarvine::fs
