#pragma once

// The program's own window for an error that ends it before it has shown anything, for when
// SDL's message box cannot be shown: SDL draws its box on X11 with the X server's own fonts, and
// a server without them (an Xvfb started with none on its font path) refuses it, after which SDL
// only tries a helper program that may not be installed. This window needs nothing of the
// system but a display: its text is drawn in the font built into the program.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvine {

// The window's picture: the text in lines, and an "OK" button below it.
struct failure_picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
    // The button, which a click closes the window with: its corner and size.
    int button_x = 0, button_y = 0, button_width = 0, button_height = 0;
};

// At most this many characters stand in a line; a longer one goes on in the next.
inline constexpr int failure_line_characters = 64;

// The text drawn at `scale` pixels a font pixel: its lines (it breaks at line feeds, and a line
// longer than failure_line_characters goes on in the next), at most `most_lines` of them (the
// last one shown then ends in "..."); each UTF-8 character outside printable ASCII is one "?".
failure_picture draw_failure_picture(const std::string& text, int scale, int most_lines);

// Shows the text in a window of the program's own titled `title`, centred on the screen, until
// the player closes it: Return, Escape, Space or a click on "OK", closing the window, or a quit
// request (a signal). False, logged at debug level, when no such window can be made or seen (no
// display: SDL then runs a driver that draws nowhere).
bool show_failure_window(const std::string& title, const std::string& text);

}  // namespace tarvine
