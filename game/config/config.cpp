#include "game/config/config.hpp"

#include <algorithm>
#include <exception>
#include <string_view>

#include <utf8.h>

#include "tarvine/app/config_var.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/number_text.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::corvel {

namespace {

bool has_line_end(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// No setting is near this long; a longer line is damage, not something to keep.
constexpr std::size_t config_max_line_bytes = 4096;

// A line a person or the game could have written: UTF-8 text without control characters.
// Random bytes or a runaway line in the file are damage, and would be written back forever.
bool config_line_readable(std::string_view line) {
    if (line.size() > config_max_line_bytes || !utf8::is_valid(line.begin(), line.end()))
        return false;
    return std::none_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7f;
    });
}

}  // namespace

std::string config_text(const config_table& table) {
    std::string text;
    for (const auto& [name, section] : table) {
        text += '[';
        text += name;
        text += "]\n";
        for (const auto& [key, value] : section) {
            text += key;
            text += '=';
            text += value;
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

config_table parse_config_text(const std::string& text) {
    config_table table;
    std::string current;
    std::size_t unreadable = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        if (!config_line_readable(line)) {
            ++unreadable;
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            log_message(4, "Invalid line in config file: '%s'", std::string(line));
            continue;
        }
        table[current][std::string(line.substr(0, equals))] = line.substr(equals + 1);
    }
    // Once, not per line: a file of random bytes holds any number of them.
    if (unreadable > 0)
        log_message(4, "Unreadable lines in config file dropped: %s", unreadable);
    return table;
}

config_store::config_store(std::function<fs::path()> locate_file)
    : locate_file_(std::move(locate_file)) {}

config_store::~config_store() = default;

config_section& config_store::section(const std::string& name) {
    if (!read_)
        read();
    return table_[name];
}

const config_table& config_store::table() {
    if (!read_)
        read();
    return table_;
}

void config_store::set_value(config_section& section, const std::string& key,
                             const std::string& value) {
    const std::string& name = name_of(section);
    if (has_line_end(name) || has_line_end(key) || has_line_end(value) ||
        key.find('=') != std::string::npos || !config_line_readable("[" + name + "]") ||
        !config_line_readable(key + "=" + value) ||
        (!key.empty() && key.front() == '[' && !value.empty() && value.back() == ']')) {
        BOOST_THROW_EXCEPTION(data_error(format_string(
            "Config key '%s' of section '%s' cannot be stored: its line would not read back", key,
            name)));
    }
    section[key] = value;
    write();
}

void config_store::read() {
    file_ = std::make_unique<fs::path>(locate_file_());
    // Set before reading: a read that fails is not tried again, and nothing it calls can start
    // another.
    read_ = true;
    const std::string place = file_->to_string();
    log_message(2, "Reading config file (%s)...", place);
    std::string text;
    try {
        text = file_->read_text();
    } catch (const file_not_found&) {
        log_message(3, "Config file not found.  Attempting to create...");
        file_->write(std::string());
    } catch (const std::exception& e) {
        // The game runs on its defaults; the file is not read again, for the interaction loop
        // looks settings up every frame.
        log_message(4, "Unable to read config file (%s): %s", place, error_text(e));
        return;
    }

    table_ = parse_config_text(text);
    // Once for the whole file, which is then in the written form, invalid lines gone; the
    // file as it was stays beside it as the backup.
    if (!table_.empty())
        write();
    log_message(2, "Config file parsed.");
}

void config_store::write() const {
    file_->write(config_text(table_));
}

const std::string& config_store::name_of(const config_section& section) const {
    for (const auto& [name, candidate] : table_)
        if (&candidate == &section)
            return name;
    BOOST_THROW_EXCEPTION(error("The config section is not one of this store"));
}

config_store& game_config() {
    static config_store store([] { return config_file(); });
    return store;
}

config_section& get_config_section(const std::string& name) {
    return game_config().section(name);
}

std::string get_config_value(const config_section& section, const std::string& key) {
    const auto found = section.find(key);
    return found == section.end() ? std::string() : found->second;
}

void set_config_value(config_section& section, const std::string& key, const std::string& value) {
    game_config().set_value(section, key, value);
}

int max_chapter() {
    return max_chapter(game_config());
}

int max_chapter(config_store& store) {
    const auto chapter = parse_int32(get_config_value(store.section("general"), "max_chapter"));
    return chapter ? std::clamp(*chapter, 0, 8) : 0;
}

}  // namespace tarvine::corvel
