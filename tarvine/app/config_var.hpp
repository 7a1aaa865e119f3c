#pragma once

// Configuration variables: named settings that any module declares by constructing an object of
// a class derived from config_var_base. load_config reads name=value lines from a file and then
// applies every name=value command-line argument; save_config writes every variable back, one
// line each, sorted by name.
//
// Beware: the per-user file "config" (config_file) belongs to the game, which keeps its settings
// there in sections with its own reader and writer (game/config/). This sectionless form would
// replace that file with one the game cannot read, so it only ever works on a file its caller
// names, never on config_file().
//
// Variables, loading and saving belong to one thread: the registry has no lock.

#include <map>
#include <string>
#include <vector>

#include "tarvine/core/intrusive_registry.hpp"

namespace tarvine {

namespace fs {
class path;
}

class config_var_base {
public:
    // Registers the variable as the newest. The name is kept, not copied: it must outlive the
    // variable.
    explicit config_var_base(const char* name);
    // Unregisters the variable, wherever it stands in the registry.
    virtual ~config_var_base();
    config_var_base(const config_var_base&) = delete;
    config_var_base& operator=(const config_var_base&) = delete;

    // The value as written after "=" when saving.
    virtual std::string to_string() const = 0;
    // The value text of a line of the file.
    virtual void load(const std::string& value) = 0;
    // The value text of a name=value command-line argument. Whether to_string reports it, and
    // so whether a later save keeps it, is the derived class's choice.
    virtual void set_from_command_line(const std::string& value) = 0;
    // Gives the variable its default value again.
    virtual void set_default() = 0;

    const char* const name;

private:
    friend std::map<std::string, config_var_base*> config_var_map();
    config_var_base* next_ = nullptr;  // the variable registered before this one
    using registry = intrusive_registry<config_var_base, &config_var_base::next_>;
    static registry& registered();
};

// Name to variable, in byte order of the names. When several variables share a name, the one
// registered first is used.
using config_map = std::map<std::string, config_var_base*>;
config_map config_var_map();

// Applies one name=value text (the value may be empty and may hold further "="). False for an
// empty text or one without "="; an unknown name is logged and counts as applied.
bool apply_config_line(const config_map& variables, const std::string& line,
                       bool from_command_line);

// The per-user "config" file, the game's settings file.
fs::path config_file();

// Reads `file` line by line (a missing file is created by saving the current values), then
// applies each argument.
void load_config(const fs::path& file, const std::vector<std::string>& arguments);
void save_config(const fs::path& file);

}  // namespace tarvine
