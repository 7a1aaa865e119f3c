#pragma once

// Seams of the directory archive's tests: its writer's system calls replaced for one test, a gate
// that holds the writer, and the error lines of a log capture.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tarvine/fs/dir_archive.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::fs::testing {

inline std::vector<std::string> errors_of(const log_capture& log) {
    std::vector<std::string> errors;
    for (const auto& line : log.lines())
        if (line.level >= 4)
            errors.push_back(line.text);
    return errors;
}

// Replaces the writer's system calls for one test.
class file_calls_override {
public:
    explicit file_calls_override(const dir_archive::file_calls& calls) {
        dir_archive::set_file_calls(calls);
    }
    ~file_calls_override() { dir_archive::set_file_calls(dir_archive::default_file_calls()); }
};

// Holds the writer inside its fsync until opened, so tests see writes that are still queued.
struct writer_gate {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool open = true;
    // Writers inside the fsync now, and the fsyncs begun since the program started.
    static inline int held = 0;
    static inline int entered = 0;

    static void close_gate() {
        std::lock_guard lock(mutex);
        open = false;
    }
    static void open_gate() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    // Opens the gate when it goes, so a failing test never leaves a writer blocked.
    struct closed {
        closed() { close_gate(); }
        ~closed() { open_gate(); }
    };
    static int fsync(int fd) {
        {
            std::unique_lock lock(mutex);
            ++held;
            ++entered;
            changed.notify_all();
            changed.wait(lock, [] { return open; });
            --held;
        }
        return ::fsync(fd);
    }
    // Until a writer is held in its fsync; false when none is within a minute.
    static bool await_held() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [] { return held > 0; });
    }
};

}  // namespace tarvine::fs::testing
