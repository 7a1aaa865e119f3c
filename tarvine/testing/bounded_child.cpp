/*
 * Forks a child for the body and polls it from the parent about every 20 ms until it ends or
 * breaks a bound. Each turn drains the notes pipe, asks whether the child has ended, then checks
 * memory before time, so a child past both is reported for its memory. Once the fork has
 * succeeded, the parent returns only through with_note, which builds the final text.
 */
#include "tarvine/testing/bounded_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <thread>

namespace tarvine::testing {

namespace {

// The second field of statm counts resident pages: 300 pages of 4096 bytes give 1228800. An
// unreadable file leaves 0, which the caller takes as no growth.
std::size_t bounded_child_resident_bytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

void child_notes::note(const std::string& text) const {
    const std::string line = text.substr(0, text.find('\n')) + "\n";
    // A note is small; a pipe takes it whole, and a parent that stopped reading costs nothing.
    [[maybe_unused]] const ssize_t written = ::write(fd_, line.data(), line.size());
}

std::string run_bounded_child(const std::function<int(const child_notes&)>& body,
                              const child_bounds& bounds) {
    int pipe_ends[2];
    // Without O_NONBLOCK the parent's read would wait on a quiet child, and the bounds would go
    // unchecked.
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) == -1)
        return "could not be started (pipe failed)";
    // Made before the fork so that the child inherits its TMPDIR, and kept until the return, when
    // the child has been reaped.
    const child_temp_dir child_temp;
    prepare_fork();
    const pid_t pid = ::fork();
    if (pid == -1) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return "could not be started (fork failed)";
    }
    if (pid == 0) {
        ::close(pipe_ends[0]);
        int code = 0;
        try {
            code = body(child_notes(pipe_ends[1]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "uncaught exception: %s\n", e.what());
            code = 2;
        }
        // _Exit flushes no stream, so buffered output of the body would be lost without this.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    ::close(pipe_ends[1]);
    std::string pending, last_note;
    const auto read_notes = [&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
            pending.append(buffer, static_cast<std::size_t>(got));
            // A read may end inside a note, so an unfinished tail stays in pending until its line
            // feed arrives.
            for (std::size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                last_note = pending.substr(0, end);
                pending.erase(0, end + 1);
            }
        }
    };
    const auto with_note = [&](std::string fault) {
        // The child is already reaped here, so this takes what it wrote after the loop's last
        // read.
        read_notes();
        ::close(pipe_ends[0]);
        if (!fault.empty() && !last_note.empty())
            fault += "; last: " + last_note;
        return fault;
    };
    const std::size_t start = bounded_child_resident_bytes(pid);
    const auto deadline = std::chrono::steady_clock::now() + bounds.deadline;
    int status = 0;
    for (;;) {
        read_notes();
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::string fault;
        if (bounded_child_resident_bytes(pid) > start + bounds.memory_cap)
            fault =
                "grew past its memory cap of " + std::to_string(bounds.memory_cap >> 20) + " MiB";
        else if (std::chrono::steady_clock::now() > deadline)
            fault = "did not finish within its deadline of " +
                    std::to_string(bounds.deadline.count()) + " s";
        // The status of the killed child is dropped, so the text names the bound and not signal 9.
        if (!fault.empty()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return with_note(fault);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFSIGNALED(status))
        return with_note("was killed by signal " + std::to_string(WTERMSIG(status)));
    if (WEXITSTATUS(status) != 0)
        return with_note("ended with status " + std::to_string(WEXITSTATUS(status)));
    return with_note("");
}

std::string run_bounded_child(const std::function<int()>& body, const child_bounds& bounds) {
    return run_bounded_child([&](const child_notes&) { return body(); }, bounds);
}

}  // namespace tarvine::testing
