#pragma once

// Guards for tests that feed hostile files to the decoders: a watchdog that turns a hang into a
// failed run, and the size of the largest allocation made meanwhile (known only in sanitizer
// builds, whose allocator reports every allocation).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace tarvine::audio::testing {

// Ends the test program when it lives longer than `limit`.
class watchdog {
public:
    watchdog(std::chrono::seconds limit, std::string what)
        : what_(std::move(what)), thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "watchdog: %s took more than %lld s\n", what_.c_str(),
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    watchdog(const watchdog&) = delete;
    watchdog& operator=(const watchdog&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// The largest single allocation since the probe was made; none without a sanitizer allocator.
class largest_allocation {
public:
    largest_allocation() {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks &&
            __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
        available_ = installed;
        largest().store(0);
    }

    std::optional<std::size_t> bytes() const {
        if (!available_)
            return std::nullopt;
        return largest().load();
    }

private:
    static std::atomic<std::size_t>& largest() {
        static std::atomic<std::size_t> value{0};
        return value;
    }
    static void on_malloc(const volatile void*, std::size_t size) {
        std::size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void on_free(const volatile void*) {}

    bool available_ = false;
};

}  // namespace tarvine::audio::testing
