#include "game/state/game_main.hpp"

#include <utf8.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "game/gfx/canvas.hpp"
#include "game/gfx/display.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/screens/display_config.hpp"
#include "game/script/script_heap.hpp"
#include "game/sound/sound.hpp"
#include "game/state/program_services.hpp"
#include "game/state/saved_game_dialogs.hpp"
#include "game/state/start_options.hpp"
#include "game/state/title.hpp"
#include "game/ui/font.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/world_kinds.hpp"
#include "game/world/story/play_cutscene.hpp"
#include "tarvine/app/platform.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/command_line.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/libs/sdl/sdl_keyboard.hpp"
#include "tarvine/libs/sdl/sdl_mouse.hpp"
#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::corvel {

std::string base_directory;

std::string checked_version_text(std::string text) {
    // A file written on another system may end its line with a carriage return too.
    if (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    else if (text.ends_with('\n'))
        text.pop_back();
    const auto refused = [](const std::string& why) {
        BOOST_THROW_EXCEPTION(data_error("The game's version file 'version.txt' " + why));
    };
    if (text.empty())
        refused("is empty");
    // It becomes the window's title and a line of the title screen: one short line of text.
    if (text.size() > version_text_limit)
        refused("is longer than " + std::to_string(version_text_limit) + " bytes");
    if (!utf8::is_valid(text.begin(), text.end()))
        refused("is not valid UTF-8 text");
    for (auto it = text.begin(); it != text.end();) {
        const std::uint32_t c = utf8::unchecked::next(it);
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            std::array<char, 16> code{};
            std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(c));
            refused("holds a control character (" + std::string(code.data()) + ")");
        }
    }
    return text;
}

const std::string& version_string() {
    static std::string version;
    if (version.empty()) {
        std::string read;
        fs::global_compound_archive().read("version.txt", read);
        // Kept only once checked: a refused text is read and refused again at the next call.
        version = checked_version_text(std::move(read));
    }
    return version;
}

namespace {

void set_base_directory() {
    base_directory = sdl::get_base_path();
    if (!base_directory.empty() && base_directory.back() != '/')
        base_directory += '/';
}

// A file that is missing or damaged is logged by the archive and left out.
void mount_resource_archives() {
    fs::compound_archive& archive = fs::global_compound_archive();
    archive.add_res_archive(base_directory + "res/res00p");
    archive.add_res_archive(base_directory + "res/res00");
}

// SDL falls back to drivers that draw nowhere when it cannot reach a display; such a driver runs
// only when asked for by name (tests, benchmarks), or the game would run unseen until it is
// killed. The text names the display SDL could not reach: an X server that refused the game's
// connection for a moment (as one does while it resets) once had the box that said so show up on
// that very display, saying there was none.
void require_a_display() {
    const std::string driver = sdl::get_current_video_driver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return;
    if (driver != "offscreen" && driver != "dummy")
        return;
    const std::string draws_nowhere = "SDL's video driver \"" + driver + "\" draws nowhere";
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11) {
        const std::string server = "X server that DISPLAY names (\"" + std::string(x11) + "\")";
        if (sdl::x11_display_answers())
            throw std::runtime_error("The " + server +
                                     " refused the game's connection as it started, and takes one "
                                     "now: start the game again (" +
                                     draws_nowhere + ")");
        throw std::runtime_error("No display to show the game on: the " + server +
                                 " does not answer, or refuses this user (" + draws_nowhere + ")");
    }
    if (wayland && *wayland)
        throw std::runtime_error(
            "No display to show the game on: the Wayland display that WAYLAND_DISPLAY names (\"" +
            std::string(wayland) + "\") does not answer (" + draws_nowhere + ")");
    throw std::runtime_error("No display to show the game on (" + draws_nowhere +
                             "): start it under X11 or Wayland");
}

// The opened controller, closed again however the run ends.
class input_session {
public:
    input_session() { Input::open_controller(); }
    ~input_session() {
        log_message(2, "Shutting down input...");
        Input::close_controller();
        log_message(2, "Input successfully shut down.");
    }
    input_session(const input_session&) = delete;
    input_session& operator=(const input_session&) = delete;
};

// The game's display, open from start-up to shut-down, with the full-screen key bound to it.
// `frame_shown` is raised when it closes after showing a frame.
class display_session {
public:
    display_session(const std::string& title, bool& frame_shown) : frame_shown_(frame_shown) {
        // Full screen unless the settings ask for a window.
        glimmora::display_settings settings(canvas_width, canvas_height);
        settings.driver = "opengl3";
        settings.fullscreen = true;
        display::load_settings(settings);
        default_font_name = "VeraSeBd.ttf";
        log_message(2, "display settings loaded.");
        display::apply_settings(settings);
        // SDL2 starts with typed text on; the name dialog switches it on while it asks.
        sdl::stop_text_input(display::sdl_window());
        display_.set_title(title);
        sdl::quit_when_window_is_destroyed(display::sdl_window());
        set_full_screen_toggle(toggle_full_screen);
        set_saved_game_import(import_saved_game);
    }
    ~display_session() {
        set_saved_game_import({});
        set_full_screen_toggle({});
        frame_shown_ = display_.frames_presented() > 0;
    }
    display_session(const display_session&) = delete;
    display_session& operator=(const display_session&) = delete;

private:
    glimmora::display display_;
    bool& frame_shown_;
};

class sound_session {
public:
    sound_session() { init_sound(); }
    ~sound_session() { shutdown_sound(); }
    sound_session(const sound_session&) = delete;
    sound_session& operator=(const sound_session&) = delete;
};

// The game played in the run, ended however the run is left (a window closed on it, an error),
// before the stages it plays on stop: its objects, and what its saves have under way (a save
// point being read back, a file being put together), are let go of while the sound, the display
// and the scripts' heap they count in stand, not as the program ends.
class game_session {
public:
    game_session() = default;
    ~game_session() {
        try {
            the_game().end_game();
        } catch (const std::exception& e) {
            log_message(4, "Cannot end the game: %s", error_text(e));
        }
    }
    game_session(const game_session&) = delete;
    game_session& operator=(const game_session&) = delete;
};

// Switches between the four music pieces while the audio thread plays them, the last fifteen
// a second apart so that each really starts.
void stress_test_music() {
    log_message(2, "Stress testing music...");
    static const std::array<const char*, 4> pieces{"main", "guild", "tunnels", "rain"};
    for (int i = 0; i < 32; ++i) {
        play_music(get_music(pieces[static_cast<std::size_t>(i % 4)]));
        if (i >= 17) {
            sdl::delay(1000);
            poll_input(nullptr, false);
        }
    }
    stop_music();
    log_message(2, "Finished stress tests.");
}

void start_screen(const start_options& options) {
    switch (options.start) {
        case start_options::mode::saved_game:
            play_saved_game_file(options.name);
            break;
        case start_options::mode::cutscene:
            play_cutscene(options.name, true);
            break;
        case start_options::mode::title:
            play_intro();
            break;
    }
}

// Each stage started here is stopped, in reverse order, when the function is left in any way.
// `frame_shown` is raised when the game's window showed the player a frame.
void run_game(const start_options& options, bool& frame_shown) {
    // What the game's scripts hold, with its bounds, for the program's run on this thread.
    const script_heap scripts;
    sdl_instance sdl;
    require_a_display();
    sdl::show_cursor(false);
    sdl::set_joystick_events_enabled(true);
    mount_resource_archives();
    register_world_kinds();
    const program_services scripts_reach_the_game;
    const std::string title = std::string(app_name) + " v" + version_string();
    input_session input;
    display_session shown(title, frame_shown);
    sound_session sound;
    const game_session played;
    if (options.stress_test)
        stress_test_music();
    start_screen(options);
    log_message(2, "Shutting down...");
}

// A file is missing from the game's data. When an archive could not be read, that is the cause
// to name: the file is only missing because of it.
std::string game_main_missing_data_text(const file_not_found& e) {
    const auto& failed = fs::global_compound_archive().failed_res_archives();
    if (failed.empty())
        return "game data missing: " + error_text(e) + " (the data is read from " + base_directory +
               "res/res00p and " + base_directory + "res/res00)";
    std::string text = "game data cannot be read: ";
    for (std::size_t i = 0; i < failed.size(); ++i)
        text += (i > 0 ? "; " : "") + failed[i].file + ": " + failed[i].reason;
    return text;
}

}  // namespace

int game_main() {
    set_base_directory();
    bool frame_shown = false;
    // The error that ended the run, in the words its log line uses after its prefix.
    std::optional<std::string> failure;
    try {
        const start_options options = read_start_options(command_line_arguments());
        if (options.start == start_options::mode::saved_game) {
            set_user_data_dir(options.saved_game_dir);
            // Its settings and saved games are this run's from now on: no other copy's.
            claim_user_data_dir();
        }
        log_message(2, "In main");
        run_game(options, frame_shown);
    } catch (const quit_exception&) {
        log_message(2, "Received quit exception.");
    } catch (const file_not_found& e) {
        // Missing or damaged data ends the run as a failure, so that whoever started the game
        // learns of it from the exit status, and from one line that a player can act on.
        failure = game_main_missing_data_text(e);
        log_message(4, "Error: %s", *failure);
    } catch (const error& e) {
        failure = error_text(e);
        log_message(4, "Error: %s", *failure);
    } catch (const user_data_dir_in_use& e) {
        // Its text is the whole line the player reads, as when the engine's start meets the lock.
        failure = e.what();
        log_message(4, "%s", *failure);
    } catch (const std::exception& e) {
        failure = e.what();
        log_message(4, "std::exception: %s", *failure);
    } catch (...) {
        failure = "<Unknown exception>";
        log_message(4, "%s", *failure);
    }
    // Started from a desktop's menu, a game that ends before its window shows anything (the
    // window of a start that fails on its first data may come and go unseen) shows nothing at
    // all; the logs are where the player would not look.
    if (failure && !frame_shown)
        show_start_up_failure(*failure);
    log_message(2, "Returning from main...");
    return failure ? 1 : 0;
}

}  // namespace tarvine::corvel
