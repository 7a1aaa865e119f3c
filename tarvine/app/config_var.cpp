/*
 * Variables link themselves into one function-local registry when constructed and leave it when
 * destroyed. Loading and saving each build a fresh name map from that registry, so the map holds
 * plain pointers to objects owned elsewhere. A load sends every file line and then every argument
 * through the same name=value split, which ends in a virtual call on the variable found.
 */
#include "tarvine/app/config_var.hpp"

#include <istream>
#include <memory>

#include "tarvine/app/user_data.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine {

config_var_base::registry& config_var_base::registered() {
    // Newest first. Constant-initialised, so variables of any file can register during static
    // initialisation regardless of order.
    static constinit registry variables;
    return variables;
}

config_var_base::config_var_base(const char* name) : name(name) {
    registered().push_front(*this);
}

config_var_base::~config_var_base() {
    registered().remove(*this);
}

config_map config_var_map() {
    config_map map;
    // Newest to oldest, each replacing what came before: the oldest of a name wins.
    for (config_var_base& v : config_var_base::registered())
        map[v.name] = &v;
    return map;
}

bool apply_config_line(const config_map& variables, const std::string& line,
                       bool from_command_line) {
    // Splits at the first "=", so "a=b=c" sets "a" to "b=c" and "a=" passes an empty value.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    const auto found = variables.find(name);
    if (found == variables.end()) {
        log_message(3, "Unrecognized config variable: '%s'", name);
        return true;
    }
    if (from_command_line)
        found->second->set_from_command_line(value);
    else
        found->second->load(value);
    return true;
}

fs::path config_file() {
    return user_data_dir() / "config";
}

void load_config(const fs::path& file, const std::vector<std::string>& arguments) {
    // Taken once for the file and the arguments: the variables in it must stay alive until both
    // are applied.
    const config_map variables = config_var_map();
    std::unique_ptr<std::basic_streambuf<char>> buffer = file.open_streambuf(fs::open_read);
    log_message(2, "Parsing config file...");
    if (buffer) {
        std::istream in(buffer.get());
        std::string line;
        while (std::getline(in, line)) {
            // getline drops only the line feed, so a file with CRLF line ends would otherwise
            // leave a carriage return in each value.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            if (!apply_config_line(variables, line, false))
                log_message(3, "Illegal line in config file: '%s'", line);
        }
    } else {
        // Runs before the arguments are applied, so the new file holds the values from before the
        // command line.
        save_config(file);
    }
    for (const std::string& argument : arguments)
        apply_config_line(variables, argument, true);
}

void save_config(const fs::path& file) {
    log_message(2, "Saving configuration to %s...", file.to_string());
    log_message(1, "Really saving configuration...");
    std::string text;
    for (const auto& [name, variable] : config_var_map())
        text += format_string("%s=%s\n", name, variable->to_string());
    file.write(text);
}

}  // namespace tarvine
