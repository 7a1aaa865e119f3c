#include "tarvine/testing/bounded_child.hpp"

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

std::size_t bounded_child_resident_bytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

std::string run_bounded_child(const std::function<int()>& body, const child_bounds& bounds) {
    prepare_fork();
    const pid_t pid = ::fork();
    if (pid == -1)
        return "could not be started (fork failed)";
    if (pid == 0) {
        int code = 0;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "uncaught exception: %s\n", e.what());
            code = 2;
        }
        std::fflush(nullptr);
        std::_Exit(code);
    }
    const std::size_t start = bounded_child_resident_bytes(pid);
    const auto deadline = std::chrono::steady_clock::now() + bounds.deadline;
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::string fault;
        if (bounded_child_resident_bytes(pid) > start + bounds.memory_cap)
            fault =
                "grew past its memory cap of " + std::to_string(bounds.memory_cap >> 20) + " MiB";
        else if (std::chrono::steady_clock::now() > deadline)
            fault = "did not finish within its deadline of " +
                    std::to_string(bounds.deadline.count()) + " s";
        if (!fault.empty()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return fault;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    return "";
}

}  // namespace tarvine::testing
