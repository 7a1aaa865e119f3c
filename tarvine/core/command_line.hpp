#pragma once

#include "tarvine/core/qstring.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvine {

// Fills the process-wide argument vector with the UTF-8 arguments, program path first. Only
// the first call fills it; every call records its count and array for command_line_argc/argv.
void set_command_line(int argc, char** argv);

// The UTF-8 arguments in command-line order, the program path first; empty before
// set_command_line.
const std::vector<std::string>& command_line_arguments();

int command_line_argc();
char** command_line_argv();

// Named options ("--name=value", "-name=value", "name=value", "--name") and positional
// arguments, read from an argument vector whose first element is the program path.
class command_line_options {
public:
    using value_list = std::vector<std::optional<qstring>>;

    explicit command_line_options(const std::vector<std::string>& arguments);

    // The table of the process's own arguments, built from command_line_arguments() on first use
    // and never rebuilt.
    static const command_line_options& instance();

    // The values of the option in command-line order (absent where the argument had no "="),
    // or an empty list when the option was not given.
    const value_list& find(const qstring& name) const;
    const std::vector<qstring>& positional() const { return positional_; }
    // Every argument as (name, value); a positional argument has the empty name.
    const std::vector<std::pair<qstring, qstring>>& all() const { return all_; }

private:
    std::unordered_map<qstring, value_list> named_;
    std::vector<qstring> positional_;
    std::vector<std::pair<qstring, qstring>> all_;
};

// The values of a named option of the process's command line.
const command_line_options::value_list& find_command_line_option(const qstring& name);

}  // namespace tarvine
