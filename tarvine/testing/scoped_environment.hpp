#pragma once

// Environment variables changed for one test: the variables are the process's, and the tests
// after it in the same process (a whole test program run as one) must find them as they were.

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvine::testing {

// Sets and unsets variables while it lives; when it goes, each variable it touched has again
// the value it had before the first change, or none.
class scoped_environment {
public:
    scoped_environment() = default;
    scoped_environment(const char* name, const std::string& value) { set(name, value); }
    ~scoped_environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

    void set(const char* name, const std::string& value) {
        save(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        save(name);
        ::unsetenv(name);
    }

private:
    void save(const char* name) {
        for (const auto& [saved, value] : saved_)
            if (saved == name)
                return;
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tarvine::testing
