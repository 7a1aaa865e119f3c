#include "tarvine/core/log.hpp"

#include <unistd.h>
#include <boost/format/exceptions.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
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

}  // namespace

void log_error_hook() {}

void log_message(int level, const std::string& text) noexcept {
    if (level >= discarded_level)
        return;
    // Out-of-range levels would index past the level tables.
    if (level < 0)
        level = 0;
    if (level >= 4)
        log_error_hook();
    try {
        const std::string valid_text = replace_invalid_utf8(text);
        // The stamp and the indentation are taken under the lock, so every sink sees the lines
        // in stamp order.
        std::lock_guard<std::mutex> lock(log_mutex());
        const std::string line = build_line(level, valid_text);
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
    } catch (...) {
        // Out of memory while building the line: the message is lost, the caller goes on.
    }
}

namespace format_detail {

void log_formatted(int level, const std::string& format, const format_arg* args,
                   std::size_t count) noexcept {
    const char* fallback = nullptr;
    std::string text;
    try {
        text = format_args(format, args, count);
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
        log_message(level, text);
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
