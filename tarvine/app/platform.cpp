/*
 * Holds the process-wide joystick list, starts outside programs, and puts a start-up error on
 * screen. The list and the current launcher are function-local statics reached through accessors,
 * with no locking here. Joystick users take and drop uses of one shared list, which is filled on
 * the first use and emptied on the last. open_url hands its command to the current launcher, by
 * default one that starts the program and polls it for a few seconds. A start-up error is cut,
 * wrapped and capitalised before it goes to SDL's box, then to the program's own window if that
 * box was not shown.
 */
#include "tarvine/app/platform.hpp"

#include "tarvine/app/failure_window.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/libs/sdl/sdl_gamepad.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace tarvine {

void store_init() {}

bool store_cloud_enabled() {
    return false;
}

namespace {

struct joystick_list {
    std::vector<SDL_Joystick*> joysticks;
    int uses = 0;
};

joystick_list& joysticks() {
    static joystick_list list;
    return list;
}

// How long an opener has to fail before it counts as opened.
constexpr auto opener_grace = std::chrono::seconds(3);

// Returns an empty string for success, otherwise a sentence beginning with the program's name. It
// blocks the caller until the program ends or opener_grace has passed, looking every 20 ms.
std::string spawn_and_watch(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    pointers.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno, so strerror gets `result`.
    const int result = posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
    if (result != 0)
        return argv[0] + " could not be started: " + std::strerror(result);
    const auto deadline = std::chrono::steady_clock::now() + opener_grace;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        // With no child to wait for (ECHILD, as when SIGCHLD is ignored) the exit status cannot be
        // learnt, so the program counts as opened. An interrupted call is simply tried again.
        if (ended < 0 && errno != EINTR)
            return {};
        if (std::chrono::steady_clock::now() >= deadline) {
            // Still running, as an opener that stays with the program it started does: nobody
            // waits for it any longer, and it is reaped in the background so it leaves no zombie.
            std::thread([pid] {
                int ignored = 0;
                while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0
                   ? std::string()
                   : argv[0] + " ended with status " + std::to_string(WEXITSTATUS(status));
    return argv[0] + " was stopped by signal " + std::to_string(WTERMSIG(status));
}

program_launcher& launcher() {
    static program_launcher current = spawn_and_watch;
    return current;
}

}  // namespace

void open_joysticks() {
    auto& list = joysticks();
    // Only the step from 0 to 1 uses opens anything; a later caller shares the list as it is.
    if (list.uses++ != 0)
        return;
    sdl::set_joystick_events_enabled(true);
    const auto ids = sdl::get_joysticks();
    // One slot per id, null until opened, so a joystick that fails to open keeps its place and the
    // positions after it do not shift.
    list.joysticks.assign(ids.size(), nullptr);
    for (std::size_t i = 0; i < ids.size(); ++i)
        list.joysticks[i] = sdl::open_joystick(ids[i]);
}

// Adds a use without opening anything, so the list must already be open: from 0, the next
// open_joysticks would see a use and leave the list empty. Each call needs its own
// close_joysticks.
void retain_joysticks() {
    ++joysticks().uses;
}

void close_joysticks() {
    auto& list = joysticks();
    if (list.uses-- != 1)
        return;
    for (auto& joystick : list.joysticks) {
        if (joystick)
            sdl::close_joystick(joystick);
        joystick = nullptr;
    }
    list.joysticks.clear();
}

SDL_Joystick* get_joystick(int index) {
    const auto& list = joysticks().joysticks;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return nullptr;
    return list[static_cast<std::size_t>(index)];
}

int joystick_position(std::int32_t instance_id) {
    const auto& list = joysticks().joysticks;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && sdl::get_joystick_id(list[i]) == instance_id)
            return static_cast<int>(i);
    return -1;
}

program_launcher set_program_launcher(program_launcher replacement) {
    program_launcher previous = std::move(launcher());
    launcher() = replacement ? std::move(replacement) : program_launcher(spawn_and_watch);
    return previous;
}

// Builds the output byte by byte and breaks a line as soon as it passes `width`, going back to the
// latest blank or "/". With width 5, "ab cdef" passes at "e" and becomes "ab\ncdef", while
// "ab/cdef" becomes "ab/\ncdef".
std::string wrapped_text(const std::string& text, std::size_t width) {
    std::string out;
    out.reserve(text.size() + text.size() / std::max<std::size_t>(width, 1));
    std::size_t line_start = 0;
    std::size_t last_break = std::string::npos;  // where a line may end, after a blank or "/"
    for (const char c : text) {
        out += c;
        if (c == '\n') {
            line_start = out.size();
            last_break = std::string::npos;
            continue;
        }
        if (c == ' ' || c == '/')
            last_break = out.size();
        if (out.size() - line_start <= width || last_break == std::string::npos ||
            last_break <= line_start)
            continue;
        if (out[last_break - 1] == ' ') {
            out[last_break - 1] = '\n';
            line_start = last_break;
        } else {
            // The "/" stays at the end of its line and the break is an extra byte, so the new line
            // starts one further on than in the blank's case.
            out.insert(last_break, 1, '\n');
            line_start = last_break + 1;
        }
        // The text carried over to the new line holds no blank or "/", since the break was at the
        // latest one.
        last_break = std::string::npos;
    }
    return out;
}

bool show_start_up_failure(const std::string& text) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    // Cut as the log cuts it: the error may quote what a data file holds.
    std::string shown = wrapped_text(log_quote(text, log_text_bytes), 64);
    // A line of the log may begin in lower case; the box is a sentence of its own.
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z')
        shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    switch (sdl::show_error_message_box(app_name, shown)) {
        case sdl::message_box_end::closed:
            return true;
        case sdl::message_box_end::quit:
            log_message(1, "The error's message box was closed by a quit request");
            return true;
        case sdl::message_box_end::not_shown:
            break;
    }
    // SDL's error text is read before the fallback window is tried, as later SDL calls may replace
    // it.
    log_message(1, "The error could not be shown in a message box: %s", sdl::get_error());
    return show_failure_window(app_name, shown);
}

std::string open_url(const std::string& address) {
    std::string why = launcher()({"xdg-open", address});
    if (!why.empty())
        log_message(4, "Unable to open %s: %s", address, why);
    return why;
}

}  // namespace tarvine
