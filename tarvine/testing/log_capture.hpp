#pragma once

// A logger for tests: records every line logged while it lives, so tests can assert exact texts.
// It begins a stretch of its own: the messages that earlier tests of the process repeated are
// written again (log_stretch_end), so that what a test sees does not depend on what ran before.

#include <mutex>
#include <string>
#include <vector>

#include "tarvine/core/log.hpp"

namespace tarvine {

class log_capture : public logger {
public:
    struct captured_line {
        int level;
        std::string text;  // without "[stamp lvl] " and without the final newline
        std::string line;  // exactly as written
        bool operator==(const captured_line&) const = default;
    };

    log_capture() {
        log_stretch_end();
        set_registered(true);
    }
    ~log_capture() override { set_registered(false); }

    void write(int level, const std::string& line) override {
        std::string text = line;
        if (level < 6) {
            auto end = text.find("] ");
            if (end != std::string::npos)
                text.erase(0, end + 2);
        }
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back({level, std::move(text), line});
    }

    std::vector<captured_line> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> result;
        result.reserve(lines_.size());
        for (const auto& l : lines_)
            result.push_back(l.text);
        return result;
    }

    // The texts of the lines logged at `level` or above.
    std::vector<std::string> texts_from(int level) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> result;
        for (const auto& l : lines_)
            if (l.level >= level)
                result.push_back(l.text);
        return result;
    }

    // Forgets the lines, and begins a stretch of its own as at the start.
    void clear() {
        log_stretch_end();
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<captured_line> lines_;
};

}  // namespace tarvine
