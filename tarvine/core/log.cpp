#include "tarvine/core/log.hpp"

#include <unistd.h>
#include <boost/format/exceptions.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarvine/core/utf8_repair.hpp"

namespace tarvine {

namespace {

constexpr int discarded_level = 7;
constexpr int raw_level = 6;
constexpr int indent_levels = 7;

constexpr const char* level_names[] = {"trc", "dbg", "nfo", "wrn", "err", "crt", "raw"};

// The level colours as ANSI sequences: magenta, green, cyan, bright yellow, bright red, black on
// bright red, grey.
constexpr const char* level_colours[] = {"\033[35m", "\033[32m",     "\033[36m", "\033[93m",
                                         "\033[91m", "\033[30;101m", "\033[37m"};
// Every coloured line ends with a reset, so later console output keeps the terminal's colours.
constexpr const char* colour_reset = "\033[0m";

constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Counter L counts the live scopes of level L or higher. Scopes live on any thread.
std::atomic<int> indent_counters[indent_levels];

std::time_t system_clock_now() {
    return std::time(nullptr);
}
std::atomic<log_clock_function> log_clock{&system_clock_now};

std::atomic<log_console_colours> colour_mode{log_console_colours::automatic};

// Taken before the registry is first made, so the lock outlives the registry at exit.
std::mutex& log_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Set when the registry is destroyed at exit; from then on it must not be touched. Guarded by
// the log mutex.
bool registry_closed = false;

// Messages seen in the current stretch, by their level and text, or their level and kind: how
// many were written, how many held back. Guarded by the log mutex. Bounded: when full, its counts
// are written and it starts anew.
struct repeat_count {
    int written = 0;
    std::size_t held_back = 0;
    // Of a kind: the text of the last one held back, which its count's line quotes.
    std::string last_text;
};
// A key's first byte: the level, with this bit for a kind.
constexpr unsigned char kind_key = 0x10;
constexpr std::size_t repeat_table_size = 1024;

// A key as a message names it, its head byte apart from its text: looked up without building the
// key, which a flood of one message would build a million times over.
struct repeat_key {
    unsigned char head;
    std::string_view text;
};

struct repeat_key_hash {
    using is_transparent = void;
    std::size_t operator()(repeat_key key) const noexcept {
        return std::hash<std::string_view>{}(key.text) * 31 + key.head;
    }
    std::size_t operator()(const std::string& key) const noexcept {
        return (*this)(
            repeat_key{static_cast<unsigned char>(key[0]), std::string_view(key).substr(1)});
    }
};

struct repeat_key_equal {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const noexcept { return a == b; }
    bool operator()(repeat_key a, const std::string& b) const noexcept {
        return static_cast<unsigned char>(b[0]) == a.head &&
               std::string_view(b).substr(1) == a.text;
    }
    bool operator()(const std::string& a, repeat_key b) const noexcept { return (*this)(b, a); }
};

using repeat_map = std::unordered_map<std::string, repeat_count, repeat_key_hash, repeat_key_equal>;

// When the table last started anew, by the log's clock. Guarded by the log mutex.
std::time_t stretch_began = 0;

repeat_map& repeat_table() {
    // Never destroyed: messages are logged from static destructors at exit.
    static auto* const table = new repeat_map;
    return *table;
}

struct logger_registry {
    std::vector<logger*> loggers;
    ~logger_registry() {
        // Another thread may be writing a line to the loggers at exit.
        std::lock_guard<std::mutex> lock(log_mutex());
        registry_closed = true;
    }
};

logger_registry& log_registry() {
    static logger_registry instance;
    return instance;
}

std::string time_stamp() {
    std::time_t now = log_clock.load()();
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr || local.tm_mon < 0 || local.tm_mon > 11) {
        // Never let the stamp cost the message.
        return "unknown time";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%s-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  month_names[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

std::string build_line(int level, const std::string& text) {
    if (level == raw_level) {
        std::string line = text;
        if (!line.empty() && line.back() != '\n')
            line += '\n';
        return line;
    }
    std::string line = "[";
    line += time_stamp();
    line += ' ';
    line += level_names[level];
    line += "] ";
    line.append(2 * static_cast<std::size_t>(std::max(0, indent_counters[level].load())), ' ');
    line += text;
    line += '\n';
    return line;
}

bool console_uses_colours() {
    switch (colour_mode.load()) {
        case log_console_colours::always:
            return true;
        case log_console_colours::never:
            return false;
        case log_console_colours::automatic:
            break;
    }
    static const bool terminal = isatty(fileno(stderr)) == 1;
    return terminal;
}

void write_console(int level, const std::string& line) {
    if (line.empty()) {
        std::fflush(stderr);
        return;
    }
    std::string out;
    if (console_uses_colours()) {
        // The reset goes before the newline so a background colour does not fill the next line.
        bool newline = line.back() == '\n';
        out.reserve(line.size() + 16);
        out += level_colours[level];
        out.append(line, 0, line.size() - (newline ? 1 : 0));
        out += colour_reset;
        if (newline)
            out += '\n';
    } else {
        out = line;
    }
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void write_closed_notice() {
    static const char notice[] = "(Log files are already closed.)\n";
    std::fwrite(notice, 1, sizeof notice - 1, stderr);
    std::fflush(stderr);
}

// The line to the console and every logger; the log mutex is held.
void write_line(int level, const std::string& text) {
    const std::string line = build_line(level, text);
    write_console(level, line);
    if (registry_closed) {
        write_closed_notice();
        return;
    }
    for (logger* sink : log_registry().loggers) {
        try {
            sink->write(level, line);
        } catch (...) {
            // One failing sink must not keep the line from the others.
        }
    }
}

// The counts of the messages held back, one line each; the table starts anew. The log mutex is
// held.
void write_held_back() {
    auto& table = repeat_table();
    for (const auto& [key, count] : table) {
        if (count.held_back == 0)
            continue;
        const auto head = static_cast<unsigned char>(key[0]);
        const std::string_view text = (head & kind_key) != 0 ? std::string_view(count.last_text)
                                                             : std::string_view(key).substr(1);
        write_line(
            static_cast<int>(head & ~kind_key),
            "... and " + std::to_string(count.held_back) + " more like this: " + log_quote(text));
    }
    table.clear();
    stretch_began = log_clock.load()();
}

// Whether the message is to be written: levels 2 to 5 are written log_repeats_written times in a
// stretch for each key, the later ones counted. The key is the text, or the kind where
// `of_kind`. The log mutex is held.
bool write_again(int level, std::string_view key_text, bool of_kind, const std::string& text) {
    if (level < 2 || level > 5)
        return true;
    auto& table = repeat_table();
    const repeat_key key{static_cast<unsigned char>(of_kind ? level | kind_key : level), key_text};
    auto found = table.find(key);
    if (found == table.end()) {
        if (table.size() >= repeat_table_size)
            write_held_back();
        std::string kept(1, static_cast<char>(key.head));
        kept += key_text;
        found = table.emplace(std::move(kept), repeat_count{}).first;
    }
    repeat_count& count = found->second;
    if (count.written < log_repeats_written) {
        ++count.written;
        return true;
    }
    ++count.held_back;
    if (of_kind)
        count.last_text = text;
    return false;
}

// `text` is the line's own, which it takes over.
void log_keyed(int level, std::string_view kind, bool of_kind, std::string&& text) noexcept {
    if (level >= discarded_level)
        return;
    // Out-of-range levels would index past the level tables.
    if (level < 0)
        level = 0;
    if (level >= 4)
        log_error_hook();
    try {
        // Raw text is the program's own (reports, tables), written whole.
        if (level != raw_level && text.size() > log_text_bytes)
            text = log_quote(text, log_text_bytes);
        const std::string valid_text = replace_invalid_utf8(std::move(text));
        // The stamp and the indentation are taken under the lock, so every sink sees the lines
        // in stamp order.
        std::lock_guard<std::mutex> lock(log_mutex());
        // A kind is held as a key for the stretch: bounded as a text is.
        const std::string_view key =
            of_kind ? kind.substr(0, log_text_bytes) : std::string_view(valid_text);
        if (write_again(level, key, of_kind, valid_text))
            write_line(level, valid_text);
    } catch (...) {
        // Out of memory while building the line: the message is lost, the caller goes on.
    }
}

void log_keyed(int level, std::string_view kind, bool of_kind, const std::string& text) noexcept {
    try {
        log_keyed(level, kind, of_kind, std::string(text));
    } catch (...) {
        // Out of memory for the copy: the message is lost, the caller goes on.
    }
}

}  // namespace

std::string log_quote(std::string_view text, std::size_t most) {
    if (text.size() <= most)
        return std::string(text);
    std::size_t cut = most;
    // Not inside a character: UTF-8 continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    std::string quoted(text.substr(0, cut));
    quoted += "...";
    return quoted;
}

void log_stretch_end() noexcept {
    try {
        std::lock_guard<std::mutex> lock(log_mutex());
        write_held_back();
    } catch (...) {
    }
}

void log_stretch_may_end() noexcept {
    try {
        std::lock_guard<std::mutex> lock(log_mutex());
        const std::time_t now = log_clock.load()();
        // A clock set back ends the stretch rather than stretching it on.
        if (now >= stretch_began && now - stretch_began < log_stretch_least_seconds)
            return;
        write_held_back();
    } catch (...) {
    }
}

void log_error_hook() {}

void log_message(int level, const std::string& text) noexcept {
    log_keyed(level, {}, false, text);
}

void log_message_of_kind(int level, std::string_view kind, const std::string& text) noexcept {
    log_keyed(level, kind, true, text);
}

namespace format_detail {

void log_formatted(int level, const std::string& format, const format_arg* args,
                   std::size_t count) noexcept {
    const char* fallback = nullptr;
    std::string text;
    try {
        // Text arguments longer than a quote are cut to one, in copies the arguments then point
        // at.
        std::vector<std::string> quoted;
        std::vector<format_arg> cut;
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view arg;
            if (args[i].kind == arg_kind::std_string)
                arg = *static_cast<const std::string*>(args[i].value);
            else if (args[i].kind == arg_kind::c_string && args[i].value)
                arg = static_cast<const char*>(args[i].value);
            if (arg.size() <= log_quoted_bytes)
                continue;
            if (cut.empty()) {
                cut.assign(args, args + count);
                quoted.reserve(count);
            }
            quoted.push_back(log_quote(arg));
            cut[i] = {arg_kind::std_string, &quoted.back(), nullptr};
        }
        text = format_args(format, cut.empty() ? args : cut.data(), count);
    } catch (const boost::io::too_many_args&) {
        fallback = "Log string with too many arguments: ";
    } catch (const boost::io::too_few_args&) {
        fallback = "Log string with too few arguments: ";
    } catch (const boost::io::bad_format_string&) {
        fallback = "Log string with bad format: ";
    } catch (...) {
        // An argument's own output operator failed.
        fallback = "Log string could not be formatted: ";
    }
    if (fallback == nullptr) {
        log_keyed(level, {}, false, std::move(text));
        return;
    }
    try {
        log_message(4, fallback + format);
    } catch (...) {
    }
}

}  // namespace format_detail

logger::~logger() {
    // A sink that forgot to unregister must not stay in the registry as a dangling pointer.
    set_registered(false);
}

void logger::set_registered(bool on) {
    std::lock_guard<std::mutex> lock(log_mutex());
    if (on == registered_)
        return;
    registered_ = on;
    if (registry_closed)
        return;
    auto& loggers = log_registry().loggers;
    if (on) {
        loggers.push_back(this);
    } else {
        auto it = std::find(loggers.begin(), loggers.end(), this);
        if (it != loggers.end())
            loggers.erase(it);
    }
}

bool logger::is_registered() const {
    std::lock_guard<std::mutex> lock(log_mutex());
    return registered_;
}

log_indent::log_indent(int level) : level_(std::min(level, indent_levels - 1)) {
    for (int l = 0; l <= level_; ++l)
        ++indent_counters[l];
}

log_indent::~log_indent() {
    for (int l = 0; l <= level_; ++l)
        --indent_counters[l];
}

log_clock_function set_log_clock(log_clock_function clock) {
    return log_clock.exchange(clock ? clock : &system_clock_now);
}

void set_log_console_colours(log_console_colours mode) {
    colour_mode.store(mode);
}

}  // namespace tarvine
