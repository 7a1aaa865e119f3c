#include "tarvine/app/user_data.hpp"

#include "tarvine/core/command_line.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/test_support.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace tarvine {
namespace {

namespace stdfs = std::filesystem;

// The user and group "nobody", that a test run as root takes on where the mode of a file
// should count.
constexpr ::uid_t user_data_unprivileged = 65534;

std::string quoted(const stdfs::path& p) {
    std::ostringstream out;
    out << p;
    return out.str();
}

// The platform's per-user path inside the test's scratch directory, so that a case that falls
// back to it writes nothing into the real one.
void user_data_home_in(const stdfs::path& dir) {
    setenv("HOME", dir.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
}

// Whether `p` is `dir`, one of its parents or inside it.
bool user_data_on_the_way(const stdfs::path& p, const stdfs::path& dir) {
    const auto outside = [](const stdfs::path& relative) {
        return relative.empty() || *relative.begin() == "..";
    };
    return !outside(p.lexically_relative(dir)) || !outside(dir.lexically_relative(p));
}

void start_with(const std::vector<std::string>& arguments) {
    testing::argv_array argv(arguments);
    set_command_line(argv.argc(), argv.argv());
}

TEST(UserDataDirTest, ConfigDirIsJoinedWithTheDataNameAndCreated) {
    testing::temp_dir tmp;
    TARVINE_IN_CHILD_PROCESS({
        user_data_home_in(tmp.path());
        // The option without a value is passed over; the parents of the value are made too.
        const stdfs::path config = tmp.path() / "a" / "b" / "conf";
        start_with({"prog", "--config-dir", "--config-dir=" + config.string(),
                    "--config-dir=" + tmp.path().string()});
        log_capture capture;
        const stdfs::path& dir = native_user_data_dir();
        EXPECT_EQ(dir, config / "harrowmere");
        EXPECT_TRUE(stdfs::is_directory(config / "harrowmere"));
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].level, 2);
        EXPECT_EQ(capture.lines()[0].text, "User data stored at " + quoted(config / "harrowmere"));
        // Chosen once.
        capture.clear();
        EXPECT_EQ(&native_user_data_dir(), &dir);
        EXPECT_TRUE(capture.lines().empty());
    });
}

// Without a directory of its own the program says which one it tried and why, and keeps
// nothing elsewhere: the current directory may be one every user shares.
TEST(UserDataDirTest, AnUnusableDirectoryIsNamedAndNothingFallsBack) {
    testing::temp_dir tmp;
    const stdfs::path blocker = tmp.path() / "blocker";
    std::ofstream(blocker) << "x";  // a regular file where the directory would go
    // The directory there already, but not writable (mode 0500). Root may write whatever the
    // mode, so a test run as root checks it as an unprivileged user that owns the directory.
    testing::temp_dir locked_parent;
    const stdfs::path locked = locked_parent.path() / "harrowmere";
    stdfs::create_directory(locked);
    const bool as_root = ::geteuid() == 0;
    if (as_root) {
        stdfs::permissions(locked_parent.path(), stdfs::perms::owner_all |
                                                     stdfs::perms::group_exec |
                                                     stdfs::perms::others_exec);
        ASSERT_EQ(::chown(locked.c_str(), user_data_unprivileged, user_data_unprivileged), 0);
    }
    stdfs::permissions(locked, stdfs::perms::owner_read | stdfs::perms::owner_exec);
    struct unusable_case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::pair<const char*, std::optional<std::string>>> environment;  // none: unset
        std::string logged;
        std::string raised;
        bool unprivileged = false;
    };
    const std::string no_base =
        "No directory for the settings, logs and saved games: neither XDG_DATA_HOME nor HOME is "
        "an absolute path (";
    const std::vector<unusable_case> cases = {
        {"config-dir under a file",
         {"prog", "--config-dir=" + blocker.string()},
         {},
         quoted(blocker / "harrowmere"),
         "Cannot keep the settings, logs and saved games in " + (blocker / "harrowmere").string() +
             ": Not a directory."},
        // The platform's own path cannot be made either, and gives none.
        {"unusable HOME",
         {"prog"},
         {{"HOME", blocker.string()}, {"XDG_DATA_HOME", std::nullopt}},
         quoted(blocker / ".local/share/Tarvine/harrowmere"),
         "Cannot keep the settings, logs and saved games in " +
             (blocker / ".local/share/Tarvine/harrowmere").string() + ": Not a directory."},
        {"no HOME",
         {"prog"},
         {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}},
         "\"\"",
         no_base + "XDG_DATA_HOME is not set, HOME is not set)."},
        // Taken as given, these would place the files at the root of the file system or below
        // the directory the game was started from.
        {"empty HOME",
         {"prog"},
         {{"HOME", ""}, {"XDG_DATA_HOME", std::nullopt}},
         "\"\"",
         no_base + "XDG_DATA_HOME is not set, HOME is empty)."},
        {"relative values",
         {"prog", "--config-dir="},
         {{"HOME", "home"}, {"XDG_DATA_HOME", "data"}},
         "\"\"",
         no_base + "XDG_DATA_HOME is relative (\"data\"), HOME is relative (\"home\"))."},
        {"config-dir there but not writable",
         {"prog", "--config-dir=" + locked_parent.path().string()},
         {},
         quoted(locked),
         "Cannot keep the settings, logs and saved games in " + locked.string() +
             ": Permission denied.",
         true},
    };
    for (const unusable_case& c : cases) {
        TARVINE_IN_CHILD_PROCESS({
            user_data_home_in(tmp.path());
            for (const auto& [name, value] : c.environment)
                value ? setenv(name, value->c_str(), 1) : unsetenv(name);
            stdfs::current_path(tmp.path());
            if (c.unprivileged && as_root) {
                ASSERT_EQ(::setgroups(0, nullptr), 0);
                ASSERT_EQ(::setgid(user_data_unprivileged), 0);
                ASSERT_EQ(::setuid(user_data_unprivileged), 0);
                // Else the directory would be refused for its parents, whatever the check of
                // its own mode does.
                ASSERT_EQ(::access(locked.c_str(), R_OK | X_OK), 0)
                    << c.name << ": the scratch directory is out of the unprivileged user's reach";
            }
            start_with(c.arguments);
            log_capture capture;
            try {
                native_user_data_dir();
                ADD_FAILURE() << c.name << ": the directory was reported usable";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()).rfind(c.raised, 0), 0u)
                    << c.name << ": " << e.what();
            }
            EXPECT_EQ(capture.texts(),
                      std::vector<std::string>{"Unable to create directory for user data " +
                                               c.logged + "."})
                << c.name;
        });
        // Nothing was kept in the current directory.
        EXPECT_EQ(std::distance(stdfs::directory_iterator(tmp.path()), stdfs::directory_iterator()),
                  1)
            << c.name;
    }
}

TEST(UserDataDirTest, PreferencePathIsUsedWithoutConfigDir) {
    testing::temp_dir tmp;
    TARVINE_IN_CHILD_PROCESS({
        user_data_home_in(tmp.path());
        setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
        start_with({"prog"});
        // Another product's directory: only what the platform makes for its preference path.
        const stdfs::path other = user_data_path("other_game");
        EXPECT_EQ(other, tmp.path() / "Tarvine" / "other_game" / "");
        EXPECT_FALSE(stdfs::exists(tmp.path() / "Tarvine" / "harrowmere"));

        log_capture capture;
        const stdfs::path own = tmp.path() / "Tarvine" / "harrowmere" / "";
        EXPECT_EQ(native_user_data_dir(), own);
        EXPECT_TRUE(stdfs::is_directory(own));
        EXPECT_EQ(capture.texts(), std::vector<std::string>{"User data stored at " + quoted(own)});
    });
}

// An empty or relative value counts as unset, as the XDG rules say.
TEST(UserDataDirTest, EmptyOrRelativeVariablesCountAsUnset) {
    testing::temp_dir tmp;
    const stdfs::path home = tmp.path() / "home";
    const stdfs::path data = tmp.path() / "data";
    struct variables_case {
        const char* name;
        std::optional<std::string> data_home;
        std::string home;
        stdfs::path chosen;
    };
    const variables_case cases[] = {
        {"empty XDG_DATA_HOME", "", home.string(), home / ".local/share"},
        {"relative XDG_DATA_HOME", "data", home.string(), home / ".local/share"},
        {"relative HOME", data.string(), "home", data},
        {"no XDG_DATA_HOME, HOME ending in a slash", std::nullopt, home.string() + "/",
         home / ".local/share"},
    };
    for (const variables_case& c : cases) {
        SCOPED_TRACE(c.name);
        TARVINE_IN_CHILD_PROCESS({
            setenv("HOME", c.home.c_str(), 1);
            c.data_home ? setenv("XDG_DATA_HOME", c.data_home->c_str(), 1)
                        : unsetenv("XDG_DATA_HOME");
            stdfs::current_path(tmp.path());
            start_with({"prog"});
            const stdfs::path own = c.chosen / "Tarvine/harrowmere/";
            EXPECT_EQ(native_user_data_dir(), own);
            EXPECT_TRUE(stdfs::is_directory(own));
            // What the program was started with is left as it was.
            if (c.data_home)
                EXPECT_EQ(std::getenv("XDG_DATA_HOME"), *c.data_home);
            else
                EXPECT_EQ(std::getenv("XDG_DATA_HOME"), nullptr);
        });
        // Nothing was made below the current directory but the chosen one and its parents.
        const stdfs::path own = c.chosen / "Tarvine/harrowmere";
        for (const auto& entry : stdfs::recursive_directory_iterator(tmp.path()))
            EXPECT_TRUE(user_data_on_the_way(entry.path(), own)) << entry.path();
        for (const auto& entry : stdfs::directory_iterator(tmp.path()))
            stdfs::remove_all(entry.path());
    }
}

TEST(UserDataDirTest, SetBeforeFirstUseCreatesNothing) {
    testing::temp_dir tmp;
    TARVINE_IN_CHILD_PROCESS({
        user_data_home_in(tmp.path());
        start_with({"prog", "--config-dir=" + (tmp.path() / "config").string()});
        log_capture capture;
        set_user_data_dir(tmp.path() / "saves");
        EXPECT_EQ(native_user_data_dir(), tmp.path() / "saves");
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_FALSE(stdfs::exists(tmp.path() / "config"));
        EXPECT_FALSE(stdfs::exists(tmp.path() / "saves"));
        // A later replacement wins as well.
        set_user_data_dir(tmp.path() / "other");
        EXPECT_EQ(native_user_data_dir(), tmp.path() / "other");
    });
}

TEST(UserDataDirTest, EnginePathsOfTheDirectory) {
    testing::temp_dir tmp;
    TARVINE_IN_CHILD_PROCESS({
        user_data_home_in(tmp.path());
        start_with({"prog", "--config-dir=" + tmp.path().string()});
        const stdfs::path own = tmp.path() / "harrowmere";
        const tarvine::fs::path& dir = user_data_dir();
        EXPECT_EQ(dir.to_string(), tarvine::fs::from_native(own).to_string());
        EXPECT_TRUE(stdfs::is_directory(own));
        (dir / "note.txt").write("kept");
        EXPECT_EQ((dir / "note.txt").read(), "kept");

        // Made once: replacing the native directory later does not move it.
        set_user_data_dir(tmp.path() / "saves");
        EXPECT_EQ(native_user_data_dir(), tmp.path() / "saves");
        EXPECT_EQ(&user_data_dir(), &dir);
        EXPECT_EQ(dir.to_string(), tarvine::fs::from_native(own).to_string());

        // No store is connected, so shared storage is only the local subdirectory.
        EXPECT_EQ(shared_data_dir().to_string(), (dir / "shared").to_string());

        const tarvine::fs::path& other = user_data_dir("other_game");
        EXPECT_EQ(other.to_string(),
                  tarvine::fs::from_native(tmp.path() / "other_game").to_string());
        EXPECT_EQ(&user_data_dir("other_game"), &other);
        EXPECT_FALSE(stdfs::exists(tmp.path() / "other_game"));
    });
}

// Another process that holds the lock on a file, as another copy of the game would, until the
// object goes; it is then killed, as a player may end a copy.
class user_data_other_copy {
public:
    explicit user_data_other_copy(const stdfs::path& file) {
        int taken[2];
        if (::pipe(taken) != 0)
            throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(taken[1], "y", 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(taken[1]);
        char said = 0;
        if (pid_ < 0 || ::read(taken[0], &said, 1) != 1)
            throw std::runtime_error("the other copy did not take the lock");
        ::close(taken[0]);
    }
    ~user_data_other_copy() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    user_data_other_copy(const user_data_other_copy&) = delete;
    user_data_other_copy& operator=(const user_data_other_copy&) = delete;

private:
    pid_t pid_ = -1;
};

// While another copy holds the per-user directory, claiming it fails with a line that names it;
// once that copy ends (killed, here) the claim holds it, and claiming it again, by another name
// as a saved game's directory may give it, is no conflict with itself.
TEST(UserDataDirTest, AClaimKeepsOtherCopiesOutAndIsNoConflictWithItself) {
    testing::temp_dir tmp;
    TARVINE_IN_CHILD_PROCESS({
        user_data_home_in(tmp.path());
        start_with({"prog", "--config-dir=" + tmp.path().string()});
        const stdfs::path own = tmp.path() / "harrowmere";
        stdfs::create_directories(own);
        {
            const user_data_other_copy other(own / "harrowmere.lock");
            try {
                claim_user_data_dir();
                ADD_FAILURE() << "the directory another copy holds was claimed";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Another copy of the game is running with the settings and saved games "
                          "in " +
                              own.string() + ": close it before starting the game again.");
            }
        }
        log_capture capture;
        claim_user_data_dir();
        stdfs::create_directory_symlink(own, tmp.path() / "saves");
        set_user_data_dir(tmp.path() / "saves");
        claim_user_data_dir();
        EXPECT_EQ(capture.texts(), std::vector<std::string>{});
        EXPECT_TRUE(stdfs::is_regular_file(own / "harrowmere.lock"));
    });
}

// A directory that takes no lock (here its lock's name is a directory's) is said once in the
// log, and the game goes on without one.
TEST(UserDataDirTest, ADirectoryThatTakesNoLockIsSaidAndUsedWithoutOne) {
    testing::temp_dir tmp;
    TARVINE_IN_CHILD_PROCESS({
        user_data_home_in(tmp.path());
        const stdfs::path saves = tmp.path() / "saves";
        stdfs::create_directories(saves / "harrowmere.lock");
        set_user_data_dir(saves);
        log_capture capture;
        claim_user_data_dir();
        EXPECT_EQ(capture.texts(),
                  std::vector<std::string>{"Cannot lock " + quoted(saves / "harrowmere.lock") +
                                           " (Is a directory): a second copy of the game started "
                                           "on this directory would not be kept out"});
    });
}

}  // namespace
}  // namespace tarvine
