#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _SDL_Joystick;
typedef struct _SDL_Joystick SDL_Joystick;

namespace tarvine {

// The store layer stands for a store platform's services. No store is connected to this
// build: starting it does nothing and its shared storage is always off.
void store_init();
bool store_cloud_enabled();

// The process-wide list of opened joysticks, shared by its users through a use count: the
// first open_joysticks opens every connected joystick, the last close_joysticks closes them.
void open_joysticks();
void retain_joysticks();
void close_joysticks();
// The opened joystick at that index; null for an index outside the list or a joystick that
// could not be opened.
SDL_Joystick* get_joystick(int index);
// The position in that list of the opened joystick with this SDL instance id; -1 when the list
// holds none. Instance ids change at every reconnection; positions are what callers keep.
int joystick_position(std::int32_t instance_id);

// Starts a program with its arguments (argv[0] is the program, looked up in PATH) without a
// shell; empty when it started and did not fail, else why not, in words a player can read.
using program_launcher = std::function<std::string(const std::vector<std::string>& argv)>;

// Replaces the launcher open_url uses (tests record the call instead of starting anything);
// an empty function restores the default. Returns the launcher in place before.
program_launcher set_program_launcher(program_launcher launcher);

// Opens an address or a document in the user's default program with "xdg-open". The address
// is passed as one argument, never through a shell. The opener is given a few seconds to fail
// (xdg-open ends at once when nothing can open the address, but may stay with the browser it
// started); one still running then counts as opened. Empty when it was opened, else why not
// ("xdg-open could not be started: No such file or directory", "xdg-open ended with status
// 3"), which is also logged.
std::string open_url(const std::string& address);

// The text with line breaks where a line would pass `width` bytes: after the last blank (which
// the break replaces) or "/" before that point; a line without either stays as long as it is.
std::string wrapped_text(const std::string& text, std::size_t width);

// Shows an error that ends the program before the game has shown a window of its own: SDL's
// error box, titled with the product's name, over the desktop, so that a player who started the
// game from a menu learns why nothing appeared; where SDL cannot show its box, a window of the
// program's own with the same title (failure_window.hpp). SDL's box does not break lines: the
// text is wrapped first. Nothing when SDL_VIDEODRIVER asks for a driver that
// shows nothing ("dummy", "offscreen": tests and headless runs, which read standard error and
// "error_log.txt"), or when there is no display; returns whether the box was shown, once it
// has been closed, by the player or by a quit request (SIGTERM), which closes either box.
bool show_start_up_failure(const std::string& text);

}  // namespace tarvine
