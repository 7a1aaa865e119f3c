#pragma once

// Small windows drawn over whatever screen is below them: a content (WindowInteraction) run in a
// centred window or in a pull-down window that slides in from above the canvas and back out,
// with the ready-made contents of a text box and a menu under a title. Positions are canvas
// pixels; a window's x and y are its inner top-left corner. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "game/input/input_from_now.hpp"
#include "game/ui/interaction.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/text_block.hpp"

namespace tarvine::corvel {

// Whether what a window's confirmation chooses can be undone. A window of choices that cannot
// (buying, selling or using up an item, deleting or overwriting a saved game, quitting without
// saving) takes its confirmation only from a press made once it is shown: one typed ahead, while
// it or the window before it slid, chooses nothing in it. Menus that only lead on take such a
// press, so that keys typed ahead move on through them.
enum class choice_kind { undoable, irreversible };

class WindowInteraction {
public:
    // The frame style is the tile number of the frame in the tile set "border".
    explicit WindowInteraction(std::uint8_t frame_style = 0,
                               choice_kind choices = choice_kind::undoable)
        : frame_style_(frame_style), choices_(choices) {}
    virtual ~WindowInteraction() = default;

    // The content with its top-left at (x, y).
    virtual void draw(int x, int y) const = 0;
    // One step; a non-zero result closes the window and becomes its result.
    virtual int update() = 0;
    // Typed text and key presses forwarded by the window. Does nothing.
    virtual void on_key(int character, int key_code);

    std::uint8_t frame_style() const { return frame_style_; }
    choice_kind choices() const { return choices_; }

private:
    std::uint8_t frame_style_;
    choice_kind choices_;
};

// A window at a fixed place: the screen below, the frame, the content. From its making until it
// is gone, the keys held or pressed as it was made do not reach it until they are pressed again:
// the key that opened it is not taken again by it. It is shown as it is made; a content of
// irreversible choices takes no confirmation pressed before that.
class WindowInteractionImpl : public Interaction {
public:
    WindowInteractionImpl(WindowInteraction& content, int width, int height, int x, int y);

    void on_key(int character, int key_code) override;
    void draw() const override;
    int update() override;

    int x() const { return x_; }
    int y() const { return y_; }
    const WindowInteraction& content() const { return content_; }

protected:
    // For a window shown later than it is made (a pull-down, once it has slid in).
    struct shown_later {};
    WindowInteractionImpl(WindowInteraction& content, int width, int height, int x, int y,
                          shown_later);

    // The window stands shown from now on: a content of irreversible choices takes its
    // confirmation only from presses made from now on.
    void now_shown();
    // Logs, once, that the window takes input: what a driver outside the process waits for
    // before it types.
    void announce_shown();

    WindowInteraction& content_;
    int width_;
    int height_;
    int x_;
    int y_;

private:
    input_from_now fresh_input_;
    bool announced_ = false;
};

// Slides down from just above the canvas by 8 pixels a step to the target y (stopping at the
// first step that reaches or passes it), runs the content, and slides back up before it gives
// the content's result. The content is drawn and hears keys all the while, but is updated only
// while the window stands still; an action pressed while it slides, held or let go since, counts
// as pressed for the next screen to read input: the content once it stands still (but the
// confirmation of irreversible choices), the screen beneath once it has gone, or the window
// opened next.
class PulldownInteractionImpl final : public WindowInteractionImpl {
public:
    PulldownInteractionImpl(WindowInteraction& content, int width, int height, int x, int target_y);
    int update() override;

    enum class phase { sliding_in, shown, sliding_out };
    phase current_phase() const { return phase_; }

private:
    int hidden_y_;
    int target_y_;
    phase phase_ = phase::sliding_in;
    int result_ = 0;
};

// A text laid out for 512 pixels with the default font at 16, in gold; closes with 1 on any
// action.
class TextBoxInteraction final : public WindowInteraction {
public:
    explicit TextBoxInteraction(const std::string& text);
    void draw(int x, int y) const override;
    int update() override;
    const text_block& text() const { return text_; }

private:
    text_block text_;
};

// A title in gold above a menu (a copy sharing the caller's items). Closes with the chosen
// index + 1 or with -1 when cancelled; a chosen disabled item keeps it open. A menu too tall for
// the canvas shows as many lines as fit and scrolls to keep the selection in sight.
class MenuInteraction final : public WindowInteraction {
public:
    MenuInteraction(const std::string& title, const menu& items,
                    choice_kind choices = choice_kind::undoable);
    void draw(int x, int y) const override;
    int update() override;

    int width() const { return width_; }
    int height() const { return height_; }
    const menu& get_menu() const { return menu_; }
    // The title as it is shown.
    const std::string& title() const { return title_text_; }
    // The first item shown.
    int first_shown() const { return first_shown_; }

private:
    void keep_selection_shown();

    std::string title_text_;
    text_block title_;
    menu menu_;
    int width_;
    int height_;
    int lines_shown_;
    int first_shown_ = 0;
};

// The window centred on the 640 by 480 canvas (or the pull-down's resting place); the content's
// first non-zero result.
int run_window(WindowInteraction& content, int width, int height);
int run_pulldown(WindowInteraction& content, int width, int height);

// The text in a text box sized to it, until any action is pressed.
void text_box(const std::string& text);
void pulldown_text_box(const std::string& text);

// The chosen item's index, or -1 when cancelled. The forms with texts build one enabled item per
// text and select `selected` first. The pull-downs have no title but where one is given. A menu
// of irreversible choices is chosen in only by a press made once it is shown.
int menu_box(const std::string& title, const menu& items,
             choice_kind choices = choice_kind::undoable);
int menu_box(const std::string& title, const std::vector<std::string>& texts, int selected,
             choice_kind choices = choice_kind::undoable);
int pulldown_menu_box(const menu& items, choice_kind choices = choice_kind::undoable);
int pulldown_menu_box(const std::vector<std::string>& texts, int selected,
                      choice_kind choices = choice_kind::undoable);
int pulldown_menu_box(const std::string& title, const std::vector<std::string>& texts, int selected,
                      choice_kind choices = choice_kind::undoable);

// The width of a window's frame, drawn around its inner rectangle.
inline constexpr int window_frame_size = 8;

// A black background over the inner rectangle and a frame of 8 by 8 pixel tiles around it,
// from tile `frame_style` of the tile set "border": frame 0 the top and bottom edges, 1 the
// sides, 2 to 5 the corners (top left, bottom left, bottom right, top right). Nothing for an
// empty rectangle. Without that tile only the background is drawn (the set logs the fault).
void draw_window_frame(int x, int y, int width, int height, std::uint8_t frame_style);

}  // namespace tarvine::corvel
