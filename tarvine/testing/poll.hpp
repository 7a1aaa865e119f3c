#pragma once

// Waiting in a test for what another thread or process does: the test looks again and again
// until the condition holds. The limit only turns a hang into a failure with a message; it lies
// far above what the condition takes even on a loaded machine under the sanitizers, so that no
// test depends on how fast the machine is.

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace tarvine::testing {

inline constexpr std::chrono::seconds generous_limit{60};

// The end of a wait, for polls that do work of their own between looks.
class deadline {
public:
    explicit deadline(std::chrono::milliseconds limit = generous_limit)
        : end_(std::chrono::steady_clock::now() + limit) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

// Whether `condition` held within `limit`: it is asked at once, then about every millisecond.
template <class Condition>
bool poll_until(Condition&& condition, std::chrono::milliseconds limit = generous_limit) {
    const deadline end(limit);
    for (;;) {
        if (condition())
            return true;
        if (end.passed())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Whether a thread of this process sleeps in the kernel: blocked on a lock, or in a join. A
// thread that the scheduler merely holds back does not.
inline bool sleeps_in_kernel(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The state follows the command name, which is in parentheses and may hold any character.
    const auto name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'S';
}

}  // namespace tarvine::testing
