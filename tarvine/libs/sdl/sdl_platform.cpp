#include "tarvine/libs/sdl/sdl_platform.hpp"

#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tarvine/core/error.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"

namespace tarvine::sdl {
namespace {

// Sets an environment variable for one call and restores its former value.
class scoped_env_value {
public:
    scoped_env_value(const char* name, const std::string& value)
        : name_(name),
          old_(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt) {
        ::setenv(name, value.c_str(), 1);
    }
    ~scoped_env_value() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    scoped_env_value(const scoped_env_value&) = delete;
    scoped_env_value& operator=(const scoped_env_value&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A file descriptor, closed with its owner.
class unique_fd {
public:
    explicit unique_fd(int fd) : fd_(fd) {}
    ~unique_fd() { ::close(fd_); }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The exit status of a box's process whose box could not be shown; its report then holds SDL's
// error text.
constexpr int box_not_shown = 3;

message_box_end show_box_here(const std::string& title, const std::string& text, std::string& why) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0)
        return message_box_end::closed;
    why = SDL_GetError();
    return message_box_end::not_shown;
}

// The forked process that shows the box; it leaves by _exit alone, running nothing of what the
// program set up to run at its end.
[[noreturn]] void run_box_process(int report, const char* title, const char* text) {
    // A process group of its own, which the processes SDL starts for the box join: one signal
    // to the group ends them all.
    ::setpgid(0, 0);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // The engine's log belongs to the program: its lock may have been held by another thread at
    // the fork, and its files would take this process's lines as the program's.
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0)
        ::_exit(0);
    const char* why = SDL_GetError();
    [[maybe_unused]] const ssize_t written = ::write(report, why, std::strlen(why));
    ::_exit(box_not_shown);
}

// How the box's process ended, from its wait status and its report.
message_box_end box_process_end(int status, int report, std::string& why) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return message_box_end::closed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == box_not_shown) {
        std::array<char, 1024> text{};
        const ssize_t got = ::read(report, text.data(), text.size() - 1);
        why = got > 0 ? text.data() : "the box could not be shown";
    } else if (WIFSIGNALED(status)) {
        why = "the box's process was ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        why = "the box's process ended with status " + std::to_string(WEXITSTATUS(status));
    }
    return message_box_end::not_shown;
}

// Whether a quit request came; it is taken from SDL's queue, and nothing else is.
bool quit_requested() {
    SDL_PumpEvents();
    SDL_Event quit;
    return SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

// Ends the box's process and those it started, and waits for them all. Meanwhile the program
// adopts those whose parent ends before them (a subreaper): waited for by nobody, they would stay
// behind as entries in the process table.
void end_box_process(pid_t box) {
    const int was_reaper = [] {
        int on = 0;
        return ::prctl(PR_GET_CHILD_SUBREAPER, &on) == 0 ? on : 0;
    }();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The box keeps nothing worth ending in order; it cannot refuse this.
    ::kill(-box, SIGKILL);
    while (::waitpid(-box, nullptr, 0) > 0 || errno == EINTR) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, was_reaper);
}

// Shows the box in a process of its own and waits for it; with `quit_requests`, SDL runs with its
// signal handling, and a quit request ends the box's process.
message_box_end show_in_box_process(const std::string& title, const std::string& text,
                                    bool quit_requests, std::string& why) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return show_box_here(title, text, why);
    const pid_t box = ::fork();
    if (box < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return show_box_here(title, text, why);
    }
    if (box == 0) {
        ::close(report[0]);
        run_box_process(report[1], title.c_str(), text.c_str());
    }
    ::close(report[1]);
    const unique_fd report_end(report[0]);
    // As the box's process does itself: whichever runs first makes the group.
    ::setpgid(box, box);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(box, &status, WNOHANG);
        if (ended == box)
            return box_process_end(status, report_end.get(), why);
        if (ended < 0 && errno != EINTR) {
            why = std::string("the box's process cannot be waited for: ") + std::strerror(errno);
            return message_box_end::not_shown;
        }
        if (quit_requests && quit_requested()) {
            end_box_process(box);
            return message_box_end::quit;
        }
        SDL_Delay(20);
    }
}

// Copies a text SDL allocated and frees it; none for null.
std::optional<std::string> take_sdl_text(char* text) {
    if (!text)
        return std::nullopt;
    std::string result(text);
    SDL_free(text);
    return result;
}

}  // namespace

std::string get_base_path() {
    return take_sdl_text(SDL_GetBasePath()).value_or(std::string());
}

std::optional<std::string> xdg_data_home(std::string* why) {
    const auto described = [](const char* name, const char* value) {
        std::string text = std::string(name) + " is ";
        if (!value)
            return text + "not set";
        if (!*value)
            return text + "empty";
        return text + "relative (\"" + value + "\")";
    };
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home == '/')
        return std::string(data_home);
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + (home[std::strlen(home) - 1] == '/' ? "" : "/") + ".local/share";
    if (why)
        *why = described("XDG_DATA_HOME", data_home) + ", " + described("HOME", home);
    return std::nullopt;
}

std::optional<std::string> get_pref_path(const char* organisation, const char* application) {
    // SDL2 takes an empty or relative XDG_DATA_HOME or HOME as it is, placing the directory at
    // the file-system root or below the current one: it is handed the base the rule chose.
    const std::optional<std::string> base = xdg_data_home();
    if (!base)
        return std::nullopt;
    const scoped_env_value chosen("XDG_DATA_HOME", *base);
    return take_sdl_text(SDL_GetPrefPath(organisation, application));
}

message_box_end show_error_message_box(const std::string& title, const std::string& text) {
    std::string why;
    message_box_end end;
    {
        std::optional<sdl_system> quit_requests;
        try {
            // While SDL runs, SIGTERM and SIGINT come as its quit requests instead of ending the
            // program.
            quit_requests.emplace(sdl_init_events);
        } catch (const error&) {
            // Shown all the same; a signal then ends the program as it would without the box.
        }
        end = show_in_box_process(title, text, quit_requests.has_value(), why);
    }
    // SDL's error text is set once SDL has stopped again, which empties it.
    if (end == message_box_end::not_shown)
        SDL_SetError("%s", why.c_str());
    return end;
}

void delay(std::uint32_t ms) {
    SDL_Delay(ms);
}

void set_joystick_events_enabled(bool enabled) {
    SDL_JoystickEventState(enabled ? SDL_ENABLE : SDL_IGNORE);
}

std::vector<joystick_id> get_joysticks() {
    std::vector<joystick_id> ids;
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id >= 0)
            ids.push_back(id);
    }
    return ids;
}

SDL_Joystick* open_joystick(joystick_id id) {
    // SDL2 opens by device index; the index of an instance id can change as devices come and go,
    // so it is looked up at the moment of opening.
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id)
            return SDL_JoystickOpen(index);
    return nullptr;
}

void close_joystick(SDL_Joystick* joystick) {
    SDL_JoystickClose(joystick);
}

}  // namespace tarvine::sdl
