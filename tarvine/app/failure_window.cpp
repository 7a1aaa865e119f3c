/*
 * Lays an error text out as lines, paints them with an "OK" button into a pixel buffer and shows
 * that buffer in a window until the user dismisses it. The layout works in font pixels and is
 * multiplied by a whole-number scale only when pixels are written or the picture's measures are
 * stored. The window code picks the scale and the line limit from the display's size before
 * drawing. The finished picture then serves both the repeated repainting and the hit test for the
 * button.
 */
#include "tarvine/app/failure_window.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "tarvine/app/builtin_font.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/sdl/sdl_event.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine {

namespace {

// In font pixels: a character's advance, a line's, the space round the text and the button.
constexpr int cell_width = builtin_glyph_width + 1;
// The glyph's 9 rows and 2 blank ones, so a line advances by 11.
constexpr int line_height = builtin_glyph_height + 2;
constexpr int margin = 10;
constexpr int button_width = 40;
constexpr int button_height = 15;
constexpr int least_width = 160;

constexpr std::uint32_t background = 0x383838;
constexpr std::uint32_t ink = 0xdcdcdc;
constexpr std::uint32_t button_face = 0x565656;
constexpr std::uint32_t button_edge = 0x9a9a9a;

// The text as lines of characters the font draws: a UTF-8 sequence, or a byte that starts none,
// is one character, shown as "?" unless it is printable ASCII.
std::vector<std::string> failure_lines(const std::string& text, int most_lines) {
    // Starts with one line, so an empty text still yields a line and back() is valid throughout.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            lines.emplace_back();
            continue;
        }
        if (byte >= 0x80 && byte < 0xc0)
            continue;  // inside a character that its first byte already stands for
        // Breaks only when a further character arrives: exactly 64 characters followed by a line
        // feed leave no empty line between.
        if (lines.back().size() == failure_line_characters)
            lines.emplace_back();
        // The first byte of a longer UTF-8 sequence is kept as it is, and the font turns it into
        // "?".
        lines.back() += byte == '\t' ? ' ' : static_cast<char>(byte);
    }
    // The limit can arrive as zero or less from a very low screen; at least one line is kept.
    most_lines = std::max(most_lines, 1);
    if (lines.size() > static_cast<std::size_t>(most_lines)) {
        lines.resize(static_cast<std::size_t>(most_lines));
        std::string& last = lines.back();
        // Makes room for the dots: a full line of 64 is cut to 61 and ends at 64 again, while one
        // of 10 grows to 13.
        last.resize(std::min<std::size_t>(last.size(), failure_line_characters - 3));
        last += "...";
    }
    return lines;
}

// Paints into a picture it only refers to. Nothing is clipped, so the picture must already have
// its size and pixels, and every rectangle must lie inside it.
class canvas {
public:
    canvas(failure_picture& p, int scale) : picture_(p), scale_(scale) {}

    // A rectangle in font pixels.
    void fill(int x, int y, int width, int height, std::uint32_t color) {
        // At scale 2 the font pixel (3, 2) covers columns 6 and 7 of rows 4 and 5.
        for (int py = y * scale_; py < (y + height) * scale_; ++py)
            std::fill_n(picture_.pixels.begin() + py * picture_.width + x * scale_, width * scale_,
                        color);
    }

    void text(int x, int y, const std::string& characters, std::uint32_t color) {
        for (const char c : characters) {
            const builtin_glyph glyph = builtin_font_glyph(c);
            // Column 0 tests bit 4 and column 4 tests bit 0; unset bits leave the background
            // showing.
            for (int row = 0; row < builtin_glyph_height; ++row)
                for (int column = 0; column < builtin_glyph_width; ++column)
                    if (glyph[row] >> (builtin_glyph_width - 1 - column) & 1)
                        fill(x + column, y + row, 1, 1, color);
            x += cell_width;
        }
    }

private:
    failure_picture& picture_;
    int scale_;
};

}  // namespace

failure_picture draw_failure_picture(const std::string& text, int scale, int most_lines) {
    scale = std::max(scale, 1);
    const std::vector<std::string> lines = failure_lines(text, most_lines);
    std::size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    const int text_width = static_cast<int>(longest) * cell_width;
    const int text_height = static_cast<int>(lines.size()) * line_height;
    // 64 characters need 384, giving 404 with the margins; 20 need only 120, so the least width
    // applies and gives 180.
    const int width = std::max({text_width, button_width, least_width}) + 2 * margin;
    const int height = margin + text_height + margin + button_height + margin;

    failure_picture p;
    p.width = width * scale;
    p.height = height * scale;
    // The cast makes the product be computed as size_t rather than int.
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, background);
    canvas c(p, scale);
    for (std::size_t i = 0; i < lines.size(); ++i)
        c.text(margin, margin + static_cast<int>(i) * line_height, lines[i], ink);
    const int bx = (width - button_width) / 2;
    const int by = margin + text_height + margin;
    // The edge goes first and the face over it, one font pixel smaller on each side, which leaves
    // a frame.
    c.fill(bx, by, button_width, button_height, button_edge);
    c.fill(bx + 1, by + 1, button_width - 2, button_height - 2, button_face);
    const std::string ok = "OK";
    // The last character's advance ends in a blank column, hence the 1 added: "OK" advances 12 but
    // shows 11, so it starts at (40 - 12 + 1) / 2 = 14. The 7 counts the glyph rows above the
    // baseline, which puts the capitals 4 below the button's top.
    c.text(bx + (button_width - static_cast<int>(ok.size()) * cell_width + 1) / 2,
           by + (button_height - 7) / 2, ok, ink);
    // Stored in picture pixels, the unit in which the click test compares them.
    p.button_x = bx * scale;
    p.button_y = by * scale;
    p.button_width = button_width * scale;
    p.button_height = button_height * scale;
    return p;
}

bool show_failure_window(const std::string& title, const std::string& text) {
    try {
        // Declared before the window, so it is destroyed after it on every way out.
        const sdl_system video(sdl_init_video);
        // Without a display SDL falls back to a driver that draws nowhere, where the window
        // would wait unseen for a key that never comes.
        if (const std::string driver = sdl::get_current_video_driver();
            driver == "offscreen" || driver == "dummy") {
            log_message(1, "The error cannot be shown in a window: no display (SDL's driver %s)",
                        driver);
            return false;
        }
        // Twice as large where it fits: on a screen of today the font's pixels are small.
        const std::optional<std::array<int, 4>> screen =
            sdl::get_display_bounds(sdl::get_primary_display());
        const int screen_width = screen ? (*screen)[2] : 640;
        const int screen_height = screen ? (*screen)[3] : 480;
        // The height of everything but the text at scale 2, 90 pixels. The line limit below
        // subtracts it twice, so that much of the screen stays free: a height of 480 gives (480 -
        // 180) / 22 = 13 lines.
        const int chrome = (3 * margin + button_height) * 2;
        int scale = 2;
        int most_lines = (screen_height - 2 * chrome) / (2 * line_height);
        // Measures the widest possible line rather than this text: at scale 2 that is 808 pixels,
        // so a screen 800 wide gets scale 1. So does one with room for fewer than four large
        // lines.
        if (draw_failure_picture(std::string(failure_line_characters, 'x'), 2, 1).width >
                screen_width ||
            most_lines < 4) {
            scale = 1;
            // A height of 480 now gives (480 - 90) / 11 = 35 lines, making a picture at most 430
            // high.
            most_lines = (screen_height - chrome) / line_height;
        }
        const failure_picture picture = draw_failure_picture(text, scale, most_lines);
        const sdl::unique_window window(
            sdl::create_window(title.c_str(), picture.width, picture.height, 0));
        if (!window) {
            log_message(1, "The error could not be shown in a window either: %s", sdl::get_error());
            return false;
        }
        sdl::centre_window(window.get());
        sdl::raise_window(window.get());
        // A failed drawing is only logged, and the wait goes on, since the window can still be
        // closed.
        for (;;) {
            // Drawn again after every event: an uncovered or newly mapped window is blank.
            if (!sdl::show_window_pixels(window.get(), picture.pixels.data(), picture.width,
                                         picture.height))
                log_message(1, "The error's window could not be drawn: %s", sdl::get_error());
            // No event at all ends the loop like a quit request; otherwise a failing wait would
            // spin here.
            const std::optional<sdl::event> e = sdl::wait_event();
            if (!e || e->type == sdl::event_type::quit)
                break;
            if (e->type == sdl::event_type::key_down &&
                (e->key == sdl::key_return || e->key == sdl::key_escape ||
                 e->key == sdl::key_space || e->key == sdl::key_keypad_enter))
                break;
            // Acts on the release of the left button, wherever it was pressed. The right and
            // bottom bounds are exclusive, matching the pixels the button covers.
            if (e->type == sdl::event_type::mouse_button_up && e->button == 1 &&
                e->x >= picture.button_x && e->x < picture.button_x + picture.button_width &&
                e->y >= picture.button_y && e->y < picture.button_y + picture.button_height)
                break;
        }
        return true;
    } catch (const error& e) {
        log_message(1, "The error could not be shown in a window either: %s", error_text(e));
        return false;
    }
}

}  // namespace tarvine
