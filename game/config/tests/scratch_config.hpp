#pragma once

// A settings store on "config" in a scratch directory of its own, for the tests of the
// settings file and of the modules that keep their settings there.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/config/config.hpp"
#include "tarvine/fs/native_path.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/testing/log_capture.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::testing {

using log_lines = std::vector<std::pair<int, std::string>>;

// A store on "config" in its own scratch directory, and what happened to the file.
class scratch_config {
public:
    scratch_config() : file_(fs::from_native(dir_.path()) / "config") {}
    // The directory's writer thread must be done before the directory goes.
    ~scratch_config() { fs::flush_all(); }

    const fs::path& file() const { return file_; }
    std::string place() const { return file_.to_string(); }
    std::unique_ptr<corvel::config_store> store() const {
        return std::make_unique<corvel::config_store>([file = file_] { return file; });
    }

    void put(const std::string& bytes) {
        fs::flush_all();  // or a queued write would land over it
        spill(dir_ / "config", bytes);
    }
    std::optional<std::string> on_disk(const std::string& name = "config") const {
        fs::flush_all();
        if (!std::filesystem::exists(dir_ / name))
            return std::nullopt;
        return slurp(dir_ / name);
    }

    // The store's own lines, without the writer thread's; and how often it wrote the file.
    log_lines logged() const {
        log_lines result;
        for (const auto& l : capture_.lines())
            if (l.text.rfind("Writing file", 0) != 0)
                result.emplace_back(l.level, l.text);
        return result;
    }
    int writes() const {
        fs::flush_all();
        int count = 0;
        for (const auto& text : capture_.texts())
            count += text.rfind("Writing file", 0) == 0 && text.ends_with("/config'");
        return count;
    }
    void clear_log() {
        fs::flush_all();
        capture_.clear();
    }

private:
    temp_dir dir_;
    fs::path file_;
    log_capture capture_;
};

}  // namespace tarvine::testing
