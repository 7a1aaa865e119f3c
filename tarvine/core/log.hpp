#pragma once

// The engine's one log. Each message becomes one line, "[2026-Dec-12 12:45:39 nfo] text\n"
// (raw level 6: the text alone, newline-terminated), written to standard error and handed to
// every registered logger under one global lock. Levels: 0 trace, 1 debug, 2 information,
// 3 warning, 4 error, 5 critical, 6 raw, 7 discarded. The log files are loggers that the
// application layer adds (log_file.hpp): the log itself writes through no file system.
//
// Logging never throws: every part of the engine logs from destructors, catch handlers and
// writer threads. Text that is not valid UTF-8 is written with U+FFFD in place of the faulty
// bytes, and a formatted message whose format does not fit its arguments is replaced by a
// level-4 line naming the format.
//
// The log cannot flood. Text arguments of a formatted message (names and texts that data, saved
// games and scripts hand over) are quoted to at most log_quoted_bytes each, a plain message's
// text to at most log_text_bytes; either is cut with "...". A message of levels 2 to 5 written
// word for word log_repeats_written times in one stretch of the program (a level of the game, or
// the levels of the last log_stretch_least_seconds) is not written again: the later ones are
// counted, and the count is written as one line, "... and N more like this: TEXT", when the
// stretch ends (log_stretch_end) or the table of messages seen fills. Messages that say one thing
// in other words each time (a handler that fails on every tick, each time naming another number)
// are logged with a kind, and those of one kind count as repeats of one another.

#include <array>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "tarvine/core/format.hpp"

namespace tarvine {

inline constexpr std::size_t log_quoted_bytes = 256;
inline constexpr std::size_t log_text_bytes = 4096;
inline constexpr int log_repeats_written = 3;

void log_message(int level, const std::string& text) noexcept;

// As log_message, where the messages of one `kind` are repeats of one another whatever their
// texts: written log_repeats_written times in a stretch, then counted, the count's line quoting
// the last one held back.
void log_message_of_kind(int level, std::string_view kind, const std::string& text) noexcept;

// The text cut to at most `most` bytes, at a character's start, and "..." after it when cut:
// how a log line quotes what came from outside.
std::string log_quote(std::string_view text, std::size_t most = log_quoted_bytes);

// A stretch of the program ended (the game ended, the program ends): the repeated messages held
// back are counted, each in one line, and every message may be written afresh.
void log_stretch_end() noexcept;

// A stretch ended by log_stretch_may_end lasts at least this many seconds of the log's clock.
inline constexpr int log_stretch_least_seconds = 10;

// A stretch of the program may end here (the game left a level): it ends as by log_stretch_end
// once it has lasted log_stretch_least_seconds, and otherwise goes on. Levels a script changes
// every tick would otherwise have each repeated message written afresh every tick.
void log_stretch_may_end() noexcept;

namespace format_detail {
void log_formatted(int level, const std::string& format, const format_arg* args,
                   std::size_t count) noexcept;
}

template <typename... Args>
requires(sizeof...(Args) > 0) void log_message(int level, const std::string& format,
                                               const Args&... args) noexcept {
    // Discarded messages cost nothing: the format is not even parsed.
    if (level >= 7)
        return;
    const std::array<format_detail::format_arg, sizeof...(Args)> list{
        format_detail::make_arg(args)...};
    format_detail::log_formatted(level, format, list.data(), list.size());
}

// Called by every message of levels 4 to 6 before the log lock is taken; a place for a debugger
// breakpoint.
void log_error_hook();

// A sink for log lines. write() runs with the log lock held: it must neither log nor register
// or unregister a logger.
class logger {
public:
    logger() = default;
    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;
    virtual ~logger();

    // Receives every line of levels 0 to 6, exactly as written to the console.
    virtual void write(int level, const std::string& line) = 0;

    // Adds this logger to the end of the registry, or removes it; repeating either does nothing.
    void set_registered(bool on);
    bool is_registered() const;

private:
    bool registered_ = false;  // guarded by the log mutex
};

// While it lives, messages of `level` and below are indented by two more spaces.
class log_indent {
public:
    explicit log_indent(int level);
    ~log_indent();
    log_indent(const log_indent&) = delete;
    log_indent& operator=(const log_indent&) = delete;

private:
    int level_;
};

// Seams for tests. The clock gives the calendar time of each message's stamp; it must not log.
using log_clock_function = std::time_t (*)();
// Installs `clock` (nullptr: the system clock) and returns the previous one.
log_clock_function set_log_clock(log_clock_function clock);

// Level colours on the console: by default only when standard error is a terminal.
enum class log_console_colours { automatic, always, never };
void set_log_console_colours(log_console_colours mode);

}  // namespace tarvine
