// Runs the built programs the way a player would and reads what they leave on disk.

#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/testing/poll.hpp"
#include "tarvine/testing/temp_dir.hpp"
#include "tarvine/testing/unwritten_pipe.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
using names = std::vector<std::string>;

const std::string game_program = TARVINE_BUILD_DIR "/harrowmere";
const std::string probe_program = TARVINE_BUILD_DIR "/start_up_probe";

// A fresh working directory with its own home, so that nothing the program creates lands outside.
class scratch {
public:
    scratch() : dir_(stdfs::temp_directory_path(), "harrowmere-run-") {
        stdfs::create_directories(root() / "work");
        stdfs::create_directories(root() / "home");
    }

    const stdfs::path& root() const { return dir_.path(); }
    stdfs::path work() const { return root() / "work"; }
    stdfs::path home() const { return root() / "home"; }
    stdfs::path config() const { return root() / "config"; }
    stdfs::path user_dir() const { return config() / "harrowmere"; }
    std::string config_option() const { return "--config-dir=" + config().string(); }

    // Every file and directory below the working directory and the home, relative to the root.
    std::vector<std::string> created() const {
        std::vector<std::string> names;
        for (const auto& top : {work(), home(), config()}) {
            if (!stdfs::exists(top))
                continue;
            for (const auto& entry : stdfs::recursive_directory_iterator(top))
                names.push_back(stdfs::relative(entry.path(), root()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    tarvine::testing::temp_dir dir_;
};

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

// A started program, stopped when the test is done with it.
class child_process {
public:
    // `video_driver` replaces SDL's video driver for the program when not empty; `environment`
    // then sets variables, or removes those without a value.
    child_process(
        const scratch& where, const std::string& program, const std::vector<std::string>& arguments,
        const stdfs::path& directory, const std::string& video_driver = "",
        const std::vector<std::pair<std::string, std::optional<std::string>>>& environment = {})
        : out_file_(where.root() / ("stdout" + std::to_string(++started_))),
          err_file_(where.root() / ("stderr" + std::to_string(started_))) {
        std::vector<std::string> texts{program};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int out = open(out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
                chdir(directory.c_str()) != 0)
                _exit(127);
            // An error the program ends with would wait in a message box on a real display.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("HOME", where.home().c_str(), 1);
            setenv("XDG_DATA_HOME", (where.home() / ".local/share").c_str(), 1);
            if (!video_driver.empty())
                setenv("SDL_VIDEODRIVER", video_driver.c_str(), 1);
            for (const auto& [name, value] : environment) {
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~child_process() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool ended() {
        if (!ended_ && waitpid(pid_, &wait_status_, WNOHANG) == pid_)
            ended_ = true;
        return ended_;
    }
    // Stops it where it is (SIGSTOP), holding all it holds, and waits until it has stopped: from
    // then on it changes no file.
    bool stop() {
        int status = 0;
        return !ended_ && kill(pid_, SIGSTOP) == 0 && waitpid(pid_, &status, WUNTRACED) == pid_ &&
               WIFSTOPPED(status);
    }
    // SDL turns the signal into a quit request, as if the player closed the window.
    void close_window() { kill(pid_, SIGTERM); }

    run_result finish() {
        if (!ended_)
            waitpid(pid_, &wait_status_, 0);
        ended_ = true;
        run_result result;
        result.status =
            WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : 128 + WTERMSIG(wait_status_);
        result.out = tarvine::testing::slurp(out_file_);
        result.err = tarvine::testing::slurp(err_file_);
        stdfs::remove(out_file_);
        stdfs::remove(err_file_);
        return result;
    }

private:
    // Programs that run at once each write their own output files.
    static inline int started_ = 0;
    stdfs::path out_file_;
    stdfs::path err_file_;
    pid_t pid_ = -1;
    int wait_status_ = 0;
    bool ended_ = false;
};

run_result run(const scratch& where, const std::string& program,
               const std::vector<std::string>& arguments) {
    return child_process(where, program, arguments, where.work()).finish();
}

// The texts of the log's lines in `text` (a log file's, or the console's), without the
// "[stamp lvl] " prefix.
std::vector<std::string> line_texts(const std::string& text) {
    std::vector<std::string> texts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto end = line.find("] ");
        texts.push_back(line[0] == '[' && end != std::string::npos ? line.substr(end + 2) : line);
    }
    return texts;
}

std::vector<std::string> log_texts(const stdfs::path& file) {
    return line_texts(tarvine::testing::slurp(file));
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::ptrdiff_t position(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) - texts.begin();
}

// SDL's dummy video driver has no OpenGL: the display's first driver cannot open its window,
// and the display goes on with the software driver.
const std::vector<std::string> opengl_refused{"Failed to open window."};

// Logged when the title screen draws its first frame, and when the intro, which comes before
// it, starts.
const std::string title_shown = "Loading tileset title...";
const std::string intro_shown = "Playing cutscene 'intro'...";

// Runs the program until its log holds `line` or it ends by itself, then closes its window.
run_result run_until_logged(const scratch& where, const std::vector<std::string>& arguments,
                            const std::string& line, const stdfs::path& directory,
                            const std::string& program = game_program) {
    child_process child(where, program, arguments, directory);
    // Read again only once it has changed: a run takes seconds, looked at every millisecond.
    const stdfs::path log = where.user_dir() / "log.txt";
    std::optional<std::pair<std::uintmax_t, stdfs::file_time_type>> seen;
    tarvine::testing::poll_until([&] {
        if (child.ended())
            return true;
        std::error_code size_error;
        std::error_code time_error;
        const std::pair now{stdfs::file_size(log, size_error),
                            stdfs::last_write_time(log, time_error)};
        if (size_error || time_error || now == seen)
            return false;
        seen = now;
        return contains(log_texts(log), line);
    });
    if (!child.ended())
        child.close_window();
    // A program stuck where SDL's signal handling does not reach is killed, not waited for.
    if (!tarvine::testing::poll_until([&] { return child.ended(); })) {
        ADD_FAILURE() << "the program did not end when asked to (SIGTERM)";
        return {};
    }
    return child.finish();
}

// Each of the lines, in this order, with anything between them.
void expect_in_order(const std::vector<std::string>& log, const names& lines) {
    auto from = log.begin();
    for (const std::string& line : lines) {
        const auto found = std::find(from, log.end(), line);
        ASSERT_NE(found, log.end()) << "missing or out of order: " << line;
        from = found + 1;
    }
}

const std::string version_answer =
    "Harrowmere 4.0.1\n"
    "Copyright (C) 2026 Tarvine. All rights reserved.\n"
    "https://harrowmere.example/\n";

struct option_case {
    std::vector<std::string> arguments;
    bool answers_version;
};

void PrintTo(const option_case& c, std::ostream* out) {
    for (const auto& argument : c.arguments)
        *out << argument << ' ';
}

class VersionOptionTest : public ::testing::TestWithParam<option_case> {};

TEST_P(VersionOptionTest, PrintsTheVersionOnlyForAWholeVersionArgument) {
    const option_case& c = GetParam();
    scratch where;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), where.config_option());
    const run_result result = run_until_logged(where, arguments, intro_shown, where.work());
    if (c.answers_version) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, version_answer);
        // Answered before the per-user directory or any log file exists.
        EXPECT_EQ(where.created(), std::vector<std::string>{});
    } else {
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(contains(log_texts(where.user_dir() / "log.txt"), "In main"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, VersionOptionTest,
    ::testing::Values(option_case{{"--version"}, true}, option_case{{"-version"}, true},
                      option_case{{"-v"}, true},
                      // The version wins over the unit-test option whatever their order.
                      option_case{{"--unit-tests", "--version"}, true},
                      option_case{{"-v", "--unit-tests"}, true},
                      // Also behind the "-" that ends the named options.
                      option_case{{"-", "-v"}, true}, option_case{{"-vx"}, false},
                      option_case{{"-verbose"}, false}, option_case{{"--version=1"}, false},
                      option_case{{"v"}, false}));

TEST(StartUpTest, VersionWithoutAConfigDirCreatesNothingInTheHome) {
    scratch where;
    const run_result result = run(where, game_program, {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, version_answer);
    EXPECT_EQ(where.created(), std::vector<std::string>{});
}

TEST(StartUpTest, GameRunsInsideTheFrameAndLogsToTheUserDir) {
    scratch where;
    const run_result result =
        run_until_logged(where, {where.config_option()}, intro_shown, where.work());
    EXPECT_EQ(result.status, 0);
    const auto log = log_texts(where.user_dir() / "log.txt");
    ASSERT_TRUE(contains(log, "In main"));
    ASSERT_TRUE(contains(log, "Shutting down..."));
    EXPECT_LT(position(log, "In main"), position(log, "Shutting down..."));
    EXPECT_EQ(log_texts(where.user_dir() / "error_log.txt"), opengl_refused);
    // The data root and the directory were set up before the log opened, so their lines reached
    // the console only.
    for (const std::string& line :
         names{"Initializing project path: harrowmere",
               "User data stored at \"" + where.user_dir().string() + "\""}) {
        EXPECT_NE(result.err.find("] " + line + "\n"), std::string::npos) << line;
        EXPECT_FALSE(contains(log, line)) << line;
    }
}

// The game started again keeps the logs the run before left beside its own: the record of what
// went wrong there is still there to be read.
TEST(StartUpTest, TheLastRunsLogsAreKeptBesideTheNewOnes) {
    scratch where;
    run_until_logged(where, {where.config_option()}, intro_shown, where.work());
    const std::string log = tarvine::testing::slurp(where.user_dir() / "log.txt");
    const std::string errors = tarvine::testing::slurp(where.user_dir() / "error_log.txt");
    ASSERT_EQ(log_texts(where.user_dir() / "error_log.txt"), opengl_refused);
    // The log the first run left says the intro played already: the second run's is the one
    // that begins afresh.
    child_process again(where, game_program, {where.config_option()}, where.work());
    tarvine::testing::poll_until([&] {
        return again.ended() || (tarvine::testing::slurp(where.user_dir() / "log.txt") != log &&
                                 contains(log_texts(where.user_dir() / "log.txt"), intro_shown));
    });
    if (!again.ended())
        again.close_window();
    ASSERT_TRUE(tarvine::testing::poll_until([&] { return again.ended(); }));
    EXPECT_EQ(again.finish().status, 0);
    EXPECT_EQ(tarvine::testing::slurp(where.user_dir() / "log.txt.old"), log)
        << "the last run's log is gone";
    EXPECT_EQ(tarvine::testing::slurp(where.user_dir() / "error_log.txt.old"), errors)
        << "the last run's errors are gone";
    EXPECT_TRUE(contains(log_texts(where.user_dir() / "log.txt"), "In main"));
    EXPECT_EQ(log_texts(where.user_dir() / "error_log.txt"), opengl_refused);
}

// One copy of the game per folder of saved games: a second start on the folder a running copy
// holds, as its own or as a saved game's, says so in one line and ends, touching none of the
// first's files (its logs stay where they are); once the first has ended, even killed, the
// folder is free.
TEST(StartUpTest, ASecondCopyOnTheFirstsFolderSaysSoAndLeavesItsFilesAlone) {
    scratch where;
    const stdfs::path dir = where.user_dir();
    std::optional<child_process> first;
    first.emplace(where, game_program, names{where.config_option()}, where.work());
    ASSERT_TRUE(tarvine::testing::poll_until(
        [&] { return first->ended() || contains(log_texts(dir / "log.txt"), intro_shown); }));
    ASSERT_FALSE(first->ended()) << first->finish().err;
    // The first copy's own writes (its settings, written in the background as it starts) would
    // change the folder under the comparison: stopped, it writes nothing and holds its lock.
    ASSERT_TRUE(first->stop()) << "the first copy could not be stopped";
    const auto listed = [&] {
        names files;
        for (const auto& entry : stdfs::directory_iterator(dir))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    };
    const names files = listed();
    const std::string refusal =
        "Another copy of the game is running with the settings and saved games in " + dir.string() +
        ": close it before starting the game again.";
    struct second_case {
        const char* name;
        names arguments;
    };
    const second_case cases[] = {
        {"on the same folder", {where.config_option()}},
        {"on a saved game in it",
         {"--config-dir=" + (where.root() / "other").string(),
          (dir / "first.harrowmere_savegame").string()}},
    };
    for (const second_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = tarvine::testing::slurp(dir / "log.txt");
        child_process second(where, game_program, c.arguments, where.work());
        // Or it got past the start: it moved the first's logs aside, or started in its own.
        const bool ended = tarvine::testing::poll_until([&] {
            return second.ended() || stdfs::exists(dir / "log.txt.old") ||
                   stdfs::exists(dir / "error_log.txt.old") ||
                   contains(log_texts(where.root() / "other/harrowmere/log.txt"), "In main");
        });
        if (!second.ended())
            second.close_window();
        ASSERT_TRUE(tarvine::testing::poll_until([&] { return second.ended(); }));
        const run_result result = second.finish();
        EXPECT_TRUE(ended && result.status == 1)
            << "the second copy ran beside the first (status " << result.status << ")";
        names said;
        for (const std::string& line : line_texts(result.err))
            if (line.find("Another copy") != std::string::npos)
                said.push_back(line);
        EXPECT_EQ(said, names{refusal}) << result.err;
        EXPECT_EQ(listed(), files) << "the second copy touched the first's folder";
        EXPECT_EQ(tarvine::testing::slurp(dir / "log.txt").rfind(log, 0), 0u)
            << "the first's log was moved aside or written over";
    }
    ASSERT_FALSE(first->ended());
    first.reset();  // killed: it has no moment to let go of anything
    const std::string log = tarvine::testing::slurp(dir / "log.txt");
    child_process third(where, game_program, {where.config_option()}, where.work());
    tarvine::testing::poll_until([&] {
        return third.ended() || (tarvine::testing::slurp(dir / "log.txt") != log &&
                                 contains(log_texts(dir / "log.txt"), intro_shown));
    });
    if (!third.ended())
        third.close_window();
    ASSERT_TRUE(tarvine::testing::poll_until([&] { return third.ended(); }));
    EXPECT_EQ(third.finish().status, 0) << "the killed copy still holds its folder";
    EXPECT_EQ(tarvine::testing::slurp(dir / "log.txt.old"), log);
}

TEST(StartUpTest, UnitTestOptionRunsTheFrameAroundTheStandIn) {
    scratch where;
    const run_result result = run(where, game_program, {"--unit-tests", where.config_option()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Not compiled with unit tests.\n"), std::string::npos);
    const auto log = log_texts(where.user_dir() / "log.txt");
    EXPECT_FALSE(contains(log, "In main"));
    // The engine's singletons start before the stand-in runs and stop after the shut-down step.
    const names in_order{"Initializing garbage collector...", "Initializing serializer...",
                         "Shutting down...", "Uninitializing serializer...",
                         "Uninitializing garbage collector..."};
    for (std::size_t i = 0; i < in_order.size(); ++i) {
        ASSERT_TRUE(contains(log, in_order[i])) << in_order[i];
        if (i > 0) {
            EXPECT_LT(position(log, in_order[i - 1]), position(log, in_order[i]));
        }
    }
    const auto error_log = log_texts(where.user_dir() / "error_log.txt");
    for (const auto& line : in_order)
        EXPECT_FALSE(contains(error_log, line)) << line;
}

struct ending_case {
    const char* mode;
    int status;
    const char* report;  // a text the error report holds, or null when nothing is reported
};

void PrintTo(const ending_case& c, std::ostream* out) {
    *out << c.mode;
}

class GameMainEndingTest : public ::testing::TestWithParam<ending_case> {};

TEST_P(GameMainEndingTest, ExitStatusAndReportFollowTheWayTheGameMainEnds) {
    const ending_case& c = GetParam();
    scratch where;
    const run_result result = run(where, probe_program, {where.config_option(), c.mode});
    EXPECT_EQ(result.status, c.status);
    const std::string log = tarvine::testing::slurp(where.user_dir() / "log.txt");
    const std::string error_log = tarvine::testing::slurp(where.user_dir() / "error_log.txt");
    const std::size_t shutting_down = log.find("Shutting down...");
    ASSERT_NE(shutting_down, std::string::npos);
    if (!c.report) {
        EXPECT_EQ(error_log, "");
        return;
    }
    // The report is written before the log files close: in both files, after the shut-down.
    EXPECT_NE(error_log.find(c.report), std::string::npos) << error_log;
    EXPECT_NE(error_log.find(" err] "), std::string::npos) << error_log;
    EXPECT_GT(log.find(c.report), shutting_down) << log;
    EXPECT_NE(result.err.find(c.report), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, GameMainEndingTest,
                         ::testing::Values(ending_case{"return-0", 0, nullptr},
                                           ending_case{"return-3", 3, nullptr},
                                           ending_case{"throw-quit", 0, nullptr},
                                           ending_case{"throw-error", 1, "probe failure"},
                                           ending_case{"throw-std", 1, "probe failure"},
                                           ending_case{"throw-other", 1, "<unknown exception>"}));

// Classes register themselves from static initialisers, which a program keeps only when their
// libraries are linked whole: a program linked like the game reads a stream of both classes.
TEST(StartUp, ProgramLinkedLikeTheGameReadsListsAndStrings) {
    scratch where;
    const run_result result = run(where, probe_program, {where.config_option(), "read-stream"});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto log = log_texts(where.user_dir() / "log.txt");
    EXPECT_TRUE(contains(log, "Read: [x]"))
        << tarvine::testing::slurp(where.user_dir() / "log.txt");
}

// The stages the game started, stopped in reverse order, then how it ended.
const names closed_window_ending{"Shutting down sound system...",
                                 "Sound system successfully shut down.",
                                 "Shutting down input...",
                                 "Input successfully shut down.",
                                 "Shutting down SDL...",
                                 "SDL successfully shut down.",
                                 "Received quit exception.",
                                 "Returning from main...",
                                 "Shutting down..."};

struct command_case {
    const char* name;
    // "{root}" stands for the scratch root.
    std::vector<std::string> arguments;
    // Logged in this order up to the title screen, whose window is then closed.
    names lines;
    // Logged nowhere.
    names absent;
    // Whether the settings came from the working directory, which ask for a window where the
    // game's own directory has none and so opens full screen.
    bool settings_of_saves = false;
    // Logged when the first screen shows.
    std::string shown = intro_shown;
};

void PrintTo(const command_case& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<command_case> {};

// A saved game that cannot be loaded is reported as an error, and the intro and the title follow
// as in a start without one.
// "{root}" stands for the run's scratch directory.
const std::string saved_game_line =
    "Cannot load saved game 'first': file not found: ROOT/{root}/work/first.harrowmere_savegame";

TEST_P(CommandLineTest, StartsAsTheArgumentsSayAndEndsWhenTheWindowCloses) {
    const command_case& c = GetParam();
    scratch where;
    tarvine::testing::spill(where.work() / "config", "[display]\ntarget=window\n\n");
    std::vector<std::string> arguments{where.config_option()};
    for (std::string argument : c.arguments) {
        if (const auto at = argument.find("{root}"); at != std::string::npos)
            argument.replace(at, 6, where.root().string());
        arguments.push_back(argument);
    }
    const run_result result = run_until_logged(where, arguments, c.shown, where.work());
    EXPECT_EQ(result.status, 0) << result.err;
    const auto log = log_texts(where.user_dir() / "log.txt");
    const auto in_root = [&](std::string line) {
        if (const auto at = line.find("{root}"); at != std::string::npos)
            line.replace(at, 6, where.root().string());
        return line;
    };
    names lines;
    for (const std::string& line : c.lines)
        lines.push_back(in_root(line));
    lines.push_back(c.shown);
    lines.insert(lines.end(), closed_window_ending.begin(), closed_window_ending.end());
    expect_in_order(log, lines);
    for (const std::string& line : c.absent)
        EXPECT_FALSE(contains(log, line)) << line;
    EXPECT_EQ(std::count(log.begin(), log.end(), "Shutting down..."), 1);
    names errors = opengl_refused;
    if (c.settings_of_saves)
        errors.push_back(in_root(saved_game_line));
    EXPECT_EQ(log_texts(where.user_dir() / "error_log.txt"), errors);
    const auto calibrating = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("Calibrating display settings ");
    });
    ASSERT_NE(calibrating, log.end());
    EXPECT_EQ(calibrating->find(" windowed ") != std::string::npos, c.settings_of_saves)
        << *calibrating;
    // The log files stay where the game opened them. The settings file is made, or rewritten
    // (keeping the old one as ".bak"), in the per-user directory of the run. Each directory the
    // run keeps files in holds its lock.
    names created{"config/harrowmere", "config/harrowmere/error_log.txt",
                  "config/harrowmere/harrowmere.lock", "config/harrowmere/log.txt", "work/config"};
    if (c.settings_of_saves) {
        created.push_back("work/config.bak");
        created.push_back("work/harrowmere.lock");
    } else
        created.push_back("config/harrowmere/config");
    std::sort(created.begin(), created.end());
    EXPECT_EQ(where.created(), created);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(command_case{"no_arguments",
                                   {},
                                   {"In main", "display settings loaded."},
                                   {"Stress testing music..."}},
                      command_case{"cutscene",
                                   {"--stress", "play", "chapter1a"},
                                   {"In main"},
                                   {"Stress testing music...", intro_shown},
                                   false,
                                   "Playing cutscene 'chapter1a'..."},
                      command_case{"play_alone_is_an_option",
                                   {"play"},
                                   {"In main"},
                                   {"Playing cutscene 'play'..."}},
                      command_case{"saved_game",
                                   {"{root}/work/first.harrowmere_savegame"},
                                   {"In main", saved_game_line},
                                   {title_shown},
                                   true},
                      // A bare file name has no parent of its own: its directory is the
                      // working directory.
                      command_case{"relative_saved_game",
                                   {"--stress", "first.harrowmere_savegame"},
                                   {"In main", saved_game_line},
                                   {"Stress testing music...", title_shown},
                                   true},
                      command_case{"extension_alone_is_no_saved_game",
                                   {".harrowmere_savegame"},
                                   {"In main"},
                                   {"std::exception: Illegal savegame file name"}},
                      // Switches between the four pieces of music, the last fifteen a second apart.
                      command_case{"stress_test",
                                   {"--stress-test"},
                                   {"In main", "Stress testing music...", "Finished stress tests."},
                                   {}}));

// Without its data the game cannot even get its title: SDL, started already, stops again and
// one line names the first cause: an archive that cannot be read and what is wrong with it,
// else the file that is missing and where the data is read from.
TEST(StartUpTest, MissingOrDamagedDataEndsWithOneLineNamingTheCause) {
    struct data_case {
        const char* name;
        std::optional<std::string> patch;  // "res/res00p", or none
        std::optional<std::string> data;   // "res/res00", or none
        std::string cause;                 // "{bare}" stands for the program's directory
        bool data_is_pipe = false;         // "res/res00" a named pipe that nothing writes to
    };
    const std::string version_only = tarvine::fs::pack_res_archive({{"version.txt", "4.0.1"}}, 0);
    const std::string cut_short = tarvine::fs::pack_res_archive({{"a.txt", "a"}}, 0).substr(0, 18);
    const data_case cases[] = {
        {"no data", std::nullopt, std::nullopt,
         "game data cannot be read: {bare}/res/res00p: No such file or directory; "
         "{bare}/res/res00: No such file or directory"},
        {"emptied", version_only, "",
         "game data cannot be read: {bare}/res/res00: an empty file, not an archive"},
        {"cut short", version_only, cut_short,
         "game data cannot be read: {bare}/res/res00: cut short inside the archive's header"},
        {"random", version_only, "\x93\x07no archive, only some bytes\xff",
         "game data cannot be read: {bare}/res/res00: not an archive (it begins with "
         "93076e6f20617263686976652c206f6e)"},
        // Once the start waited for ever for something to write to it.
        {"named pipe", version_only, std::nullopt,
         "game data cannot be read: {bare}/res/res00: a named pipe, not an archive", true},
        // Both archives read, and still a file is not there.
        {"a file missing", tarvine::fs::pack_res_archive({{"a.txt", "a"}}, 0),
         tarvine::fs::pack_res_archive({{"b.txt", "b"}}, 0),
         "game data missing: file not found: version.txt (the data is read from "
         "{bare}/res/res00p and {bare}/res/res00)"},
    };
    for (const data_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch where;
        const stdfs::path bare = where.root() / "bare";
        stdfs::create_directories(bare / "res");
        stdfs::copy_file(game_program, bare / "harrowmere");
        if (c.patch)
            tarvine::testing::spill(bare / "res/res00p", *c.patch);
        if (c.data)
            tarvine::testing::spill(bare / "res/res00", *c.data);
        std::optional<tarvine::testing::unwritten_pipe> pipe;
        if (c.data_is_pipe)
            pipe.emplace(bare / "res/res00");
        const run_result result = run_until_logged(where, {where.config_option()}, title_shown,
                                                   where.work(), (bare / "harrowmere").string());
        if (pipe) {
            EXPECT_FALSE(pipe->waited_for_a_writer())
                << "the start waited for something to write to the named pipe res/res00";
        }
        EXPECT_EQ(result.status, 1);
        const auto log = log_texts(where.user_dir() / "log.txt");
        std::string line = "Error: " + c.cause;
        for (std::size_t at; (at = line.find("{bare}")) != std::string::npos;)
            line.replace(at, 6, bare.string());
        expect_in_order(log, {"In main", "Shutting down SDL...", "SDL successfully shut down.",
                              line, "Returning from main...", "Shutting down..."});
        const std::string error_log = tarvine::testing::slurp(where.user_dir() / "error_log.txt");
        EXPECT_NE(error_log.find(" err] " + line + "\n"), std::string::npos) << error_log;
        EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
        for (const std::string& report : {error_log, result.err})
            EXPECT_EQ(report.find("Throw in function"), std::string::npos) << report;
    }
}

// A "version.txt" that is empty, or no line of text, gives the window no title either: one line
// names the file.
TEST(StartUpTest, AVersionTextThatIsNoLineEndsWithOneLineNamingIt) {
    struct version_case {
        const char* name;
        std::string text;
        const char* reported;
    };
    const version_case cases[] = {
        {"empty", "", "Error: The game's version file 'version.txt' is empty"},
        {"garbled", std::string("\xff\xfe\0garbage", 10),
         "Error: The game's version file 'version.txt' is not valid UTF-8 text"},
    };
    for (const version_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch where;
        const stdfs::path bare = where.root() / "bare";
        stdfs::create_directories(bare / "res");
        stdfs::copy_file(game_program, bare / "harrowmere");
        tarvine::testing::spill(bare / "res" / "res00p",
                                tarvine::fs::pack_res_archive({{"version.txt", c.text}}, 0));
        const run_result result = run_until_logged(where, {where.config_option()}, title_shown,
                                                   where.work(), (bare / "harrowmere").string());
        EXPECT_EQ(result.status, 1);
        const std::string error_log = tarvine::testing::slurp(where.user_dir() / "error_log.txt");
        EXPECT_NE(error_log.find(std::string(" err] ") + c.reported + "\n"), std::string::npos)
            << error_log;
        EXPECT_EQ(error_log.find("Throw in function"), std::string::npos) << error_log;
    }
}

// Without a display it can reach SDL would pick a driver that draws nowhere: the game says so,
// naming the display it could not reach, and ends.
TEST(StartUpTest, WithoutADisplayTheGameSaysWhichAndEnds) {
    // No X server has a display of this number: its socket would be here.
    const std::string nowhere = ":54321";
    ASSERT_FALSE(stdfs::exists("/tmp/.X11-unix/X54321"));
    struct display_case {
        const char* name;
        std::optional<std::string> x11;
        std::optional<std::string> wayland;
        std::string said;
    };
    const display_case cases[] = {
        {"none", std::nullopt, std::nullopt,
         "No display to show the game on (SDL's video driver \""},
        {"an X server that does not answer", nowhere, std::nullopt,
         "No display to show the game on: the X server that DISPLAY names (\"" + nowhere +
             "\") does not answer, or refuses this user (SDL's video driver \""},
        {"a Wayland display that does not answer", std::nullopt, "harrowmere-no-such-wayland",
         "No display to show the game on: the Wayland display that WAYLAND_DISPLAY names "
         "(\"harrowmere-no-such-wayland\") does not answer (SDL's video driver \""},
    };
    for (const display_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch where;
        std::vector<std::pair<std::string, std::optional<std::string>>> environment{
            {"SDL_VIDEODRIVER", std::nullopt}, {"DISPLAY", c.x11}, {"WAYLAND_DISPLAY", c.wayland}};
        // SDL's attempt at X brings in libdbus, which leaks as it does for every X program.
        if (c.x11)
            environment.emplace_back("LSAN_OPTIONS", "suppressions=" TARVINE_SOURCE_DIR
                                                     "/tarvine/glimmora/tests/x11/lsan.supp");
        child_process child(where, game_program, {where.config_option()}, where.work(), "",
                            environment);
        const bool ended = tarvine::testing::poll_until([&] { return child.ended(); });
        if (!ended)
            child.close_window();
        const run_result result = child.finish();
        EXPECT_TRUE(ended) << "the game ran on without a display";
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos)
            << "the error does not say \"" << c.said << "\":\n"
            << result.err;
    }
}

// Without a per-user directory it can make, the game names the one it tried and ends, keeping
// nothing in the directory it was started in (often one every user shares).
TEST(StartUpTest, AnUnusableHomeIsNamedAndNothingIsKeptElsewhere) {
    scratch where;
    const stdfs::path blocker = where.root() / "blocker";
    std::ofstream(blocker) << "a file, not a directory";
    struct home_case {
        const char* name;
        std::optional<std::string> home;
        std::string message;
    };
    const std::vector<home_case> cases = {
        {"HOME is a file", blocker.string(),
         "Cannot keep the settings, logs and saved games in " +
             (blocker / ".local/share/Tarvine/harrowmere").string() + ": Not a directory."},
        {"no HOME", std::nullopt,
         "No directory for the settings, logs and saved games: neither XDG_DATA_HOME nor HOME is "
         "an absolute path (XDG_DATA_HOME is not set, HOME is not set)."},
    };
    for (const home_case& c : cases) {
        const run_result result = child_process(where, game_program, {}, where.work(), "",
                                                {{"HOME", c.home}, {"XDG_DATA_HOME", std::nullopt}})
                                      .finish();
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << "\n" << result.err;
        EXPECT_EQ(where.created(), std::vector<std::string>{}) << c.name;
    }
}

// SDL refuses a video driver it does not have: the game ends before it has mounted anything.
TEST(StartUpTest, SdlThatCannotStartEndsTheProgramWithAFailure) {
    scratch where;
    const run_result result =
        child_process(where, game_program, {where.config_option()}, where.work(), "no-such-driver")
            .finish();
    EXPECT_EQ(result.status, 1);
    const auto log = log_texts(where.user_dir() / "log.txt");
    const auto failure = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("std::exception: Error initializing SDL: ");
    });
    ASSERT_NE(failure, log.end());
    expect_in_order(log, {"In main", *failure, "Returning from main...", "Shutting down..."});
    EXPECT_FALSE(contains(log, "Shutting down SDL..."));
    // The console shows every level, the archive's opening too.
    EXPECT_EQ(result.err.find("Opening res_archive"), std::string::npos) << result.err;
}

// A quit asked for (SIGTERM, as a desktop's logout sends it) at each stage of the start, once
// its line is in the log, ends the game as a quit: the stages started are stopped, status 0. The
// last stage runs on into the intro's first frame and its wait for a window that takes input,
// which the dummy video driver never gives. Before SDL has taken the signal (the first stage)
// the signal's own end is the game's.
TEST(StartUpTest, AQuitAtEachStageOfTheStartEndsTheGame) {
    const names stages{"In main",
                       "(SDL) SDL initialized.",
                       "Config file parsed.",
                       "display settings loaded.",
                       "Creating window \"\"...",
                       "Failed to open window.",
                       "Created renderer.",
                       "SDL Audio driver: 'dummy'",
                       "Playing cutscene 'intro'..."};
    for (const std::string& stage : stages) {
        SCOPED_TRACE(stage);
        scratch where;
        const run_result result =
            run_until_logged(where, {where.config_option()}, stage, where.work());
        const auto log = log_texts(where.user_dir() / "log.txt");
        ASSERT_TRUE(contains(log, stage)) << "the game ended before the stage";
        if (stage == stages.front() && result.status == 128 + SIGTERM)
            continue;
        EXPECT_EQ(result.status, 0) << result.err;
        expect_in_order(log, {stage, "Received quit exception.", "Returning from main..."});
    }
}

}  // namespace
