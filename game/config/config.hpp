#pragma once

// The game's settings: sections of key=value pairs, kept in memory and in the file "config" in
// the per-user data directory. The file is read once, at the first lookup, and every change
// rewrites it whole, in its one written form: each section in byte order as a line "[name]",
// its keys in byte order as lines "key=value", then an empty line.
//
// Everything runs on the main thread; the store has no lock.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tarvine::fs {
class path;
}

namespace tarvine::corvel {

// Names, keys and values are byte strings, compared byte by byte.
using config_section = std::map<std::string, std::string>;
using config_table = std::map<std::string, config_section>;

// The written form of the table.
std::string config_text(const config_table& table);

// The table a settings text holds, its line ends made LF: a line "[name]" opens a section (lines
// before the first belong to the section with the empty name), the first "=" of a line splits
// its key from its value, nothing is trimmed, and a later line of a key wins. Any other
// non-empty line is logged and dropped. Only pairs make sections.
config_table parse_config_text(const std::string& text);

class config_store {
public:
    // `locate_file` is asked for the file at the first lookup, not earlier: the per-user
    // directory may still move before that.
    explicit config_store(std::function<fs::path()> locate_file);
    ~config_store();
    config_store(const config_store&) = delete;
    config_store& operator=(const config_store&) = delete;

    // The named section, created empty when absent (without writing the file).
    config_section& section(const std::string& name);

    // Sets the key of a section of this store and rewrites the file, also when nothing
    // changed. Raises tarvine::data_error, changing nothing, for a setting whose line would not
    // read back the same: a line end anywhere (the section's name included), "=" in the key,
    // or a key opening with "[" together with a value closing with "]" (a section line).
    void set_value(config_section& section, const std::string& key, const std::string& value);

    const config_table& table();

private:
    void read();
    void write() const;
    const std::string& name_of(const config_section& section) const;

    std::function<fs::path()> locate_file_;
    std::unique_ptr<fs::path> file_;
    config_table table_;
    bool read_ = false;
};

// The game's process-wide store, on tarvine::config_file().
config_store& game_config();

// The operations on the game's store that the rest of the game uses.
config_section& get_config_section(const std::string& name);
// The value, or the empty string when the key is absent; creates nothing.
std::string get_config_value(const config_section& section, const std::string& key);
void set_config_value(config_section& section, const std::string& key, const std::string& value);

// The furthest chapter reached, "general"/"max_chapter" as a whole number clamped to 0..8; 0 when
// absent or not a number.
int max_chapter();
// The same in another store.
int max_chapter(config_store& store);

}  // namespace tarvine::corvel
