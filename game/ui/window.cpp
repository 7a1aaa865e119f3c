#include "game/ui/window.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "game/gfx/canvas.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/input/input.hpp"
#include "game/ui/font.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr int window_text_width = 512;
constexpr int window_font_size = 16;
constexpr std::uint32_t title_color = 0xffc000ff;
constexpr int slide_step = 8;
constexpr int edge = window_frame_size;

// Runs the window until it gives its result, and logs that it is gone (after a pull-down's
// slide out), so that a driver outside the game knows when keys reach the screen below again.
int logged_run(Interaction& window) {
    const int result = run_interaction(window);
    log_message(1, "Window closed");
    return result;
}

int from_run(int result) {
    return result > 0 ? result - 1 : result;
}

int pulldown_menu_box_titled(const std::string& title, const menu& items, choice_kind choices) {
    MenuInteraction box(title, items, choices);
    return from_run(run_pulldown(box, box.width(), box.height()));
}

}  // namespace

void WindowInteraction::on_key(int, int) {}

WindowInteractionImpl::WindowInteractionImpl(WindowInteraction& content, int width, int height,
                                             int x, int y)
    : WindowInteractionImpl(content, width, height, x, y, shown_later{}) {
    now_shown();
}

WindowInteractionImpl::WindowInteractionImpl(WindowInteraction& content, int width, int height,
                                             int x, int y, shown_later)
    : content_(content), width_(width), height_(height), x_(x), y_(y) {}

void WindowInteractionImpl::now_shown() {
    if (content_.choices() == choice_kind::irreversible)
        fresh_input_.from_now_on(Input::confirm);
}

void WindowInteractionImpl::on_key(int character, int key_code) {
    content_.on_key(character, key_code);
}

void WindowInteractionImpl::draw() const {
    draw_underlying_interaction(*this);
    draw_window_frame(x_, y_, width_, height_, content_.frame_style());
    content_.draw(x_, y_);
}

int WindowInteractionImpl::update() {
    announce_shown();
    return content_.update();
}

void WindowInteractionImpl::announce_shown() {
    if (announced_)
        return;
    announced_ = true;
    log_message(1, "Window shown");
}

PulldownInteractionImpl::PulldownInteractionImpl(WindowInteraction& content, int width, int height,
                                                 int x, int target_y)
    : WindowInteractionImpl(content, width, height, x, -height, shown_later{}),
      hidden_y_(-height),
      target_y_(target_y) {}

int PulldownInteractionImpl::update() {
    // While it slides, the content reads no input: a key pressed now is the content's once it
    // stands still, or the screen's beneath once it has gone (up held at a door as the shop's
    // menu slides away takes the heroine through), also when it was let go meanwhile.
    if (phase_ != phase::shown)
        Input::hold_over_presses();
    switch (phase_) {
        case phase::sliding_in:
            if (y_ < target_y_) {
                y_ += slide_step;
            } else {
                phase_ = phase::shown;
                now_shown();
            }
            return 0;
        case phase::shown:
            announce_shown();
            result_ = content_.update();
            if (result_ != 0)
                phase_ = phase::sliding_out;
            return 0;
        case phase::sliding_out:
            break;
    }
    if (y_ <= hidden_y_)
        return result_;
    y_ -= slide_step;
    return 0;
}

// A window's text may name what a saved game or a data file brings: it is cut as every such
// text is, and laid out no further down than the canvas shows with the frame round it.
TextBoxInteraction::TextBoxInteraction(const std::string& text)
    : text_(shown_text(text, "A window's text"), window_text_width,
            load_default_font(window_font_size), canvas_height - 4 * edge) {}

void TextBoxInteraction::draw(int x, int y) const {
    text_.draw(x, y, title_color);
}

int TextBoxInteraction::update() {
    return Input::pressed(Input::any) ? 1 : 0;
}

MenuInteraction::MenuInteraction(const std::string& title, const menu& items, choice_kind choices)
    : WindowInteraction(0, choices),
      title_text_(shown_text(title, "A menu's title")),
      title_(title_text_, window_text_width, load_default_font(window_font_size),
             canvas_height / 2),
      menu_(items),
      width_(std::max(title_.width(), menu_.width())) {
    // The window's frame and a margin stay on the canvas too.
    const int room = canvas_height - 4 * edge - title_.height() - 2;
    const int count = static_cast<int>(menu_.items().size());
    lines_shown_ = std::clamp(room / menu_line_height(), 1, std::max(count, 1));
    height_ = title_.height() + std::min(menu_.height(), lines_shown_ * menu_line_height() + 2);
    keep_selection_shown();
}

void MenuInteraction::keep_selection_shown() {
    const int selected = menu_.selected();
    if (selected < first_shown_)
        first_shown_ = selected;
    else if (selected >= first_shown_ + lines_shown_)
        first_shown_ = selected - lines_shown_ + 1;
}

void MenuInteraction::draw(int x, int y) const {
    title_.draw(x, y, title_color);
    menu_.draw(x, y + title_.height(), first_shown_, lines_shown_);
}

int MenuInteraction::update() {
    const int r = menu_.update();
    keep_selection_shown();
    if (r == -1)
        return -1;
    if (r == 1 && menu_.items()[menu_.selected()]->is_enabled())
        return menu_.selected() + 1;
    return 0;
}

int run_window(WindowInteraction& content, int width, int height) {
    WindowInteractionImpl window(content, width, height, (canvas_width - width) / 2,
                                 (canvas_height - height) / 2);
    return logged_run(window);
}

int run_pulldown(WindowInteraction& content, int width, int height) {
    PulldownInteractionImpl window(content, width, height, (canvas_width - width) / 2,
                                   (canvas_height - height) / 2);
    return logged_run(window);
}

void text_box(const std::string& text) {
    TextBoxInteraction box(text);
    run_window(box, box.text().width(), box.text().height());
}

void pulldown_text_box(const std::string& text) {
    TextBoxInteraction box(text);
    run_pulldown(box, box.text().width(), box.text().height());
}

int menu_box(const std::string& title, const menu& items, choice_kind choices) {
    MenuInteraction box(title, items, choices);
    return from_run(run_window(box, box.width(), box.height()));
}

int menu_box(const std::string& title, const std::vector<std::string>& texts, int selected,
             choice_kind choices) {
    return menu_box(title, menu(texts, selected), choices);
}

int pulldown_menu_box(const menu& items, choice_kind choices) {
    return pulldown_menu_box_titled("", items, choices);
}

int pulldown_menu_box(const std::vector<std::string>& texts, int selected, choice_kind choices) {
    return pulldown_menu_box(menu(texts, selected), choices);
}

int pulldown_menu_box(const std::string& title, const std::vector<std::string>& texts, int selected,
                      choice_kind choices) {
    return pulldown_menu_box_titled(title, menu(texts, selected), choices);
}

void draw_window_frame(int x, int y, int width, int height, std::uint8_t frame_style) {
    std::shared_ptr<const Tile> tile;
    try {
        tile = load_tileset("border")->get_tile(frame_style);
    } catch (const std::out_of_range&) {
        // Logged by the set; a window without its frame still shows its content.
    }
    if (width <= 0 || height <= 0)
        return;
    display::fill_rect(x, y, width, height, 0);
    if (!tile)
        return;
    int c = x;
    do {
        tile->draw(c, y - edge, 0, 0);
        tile->draw(c, y + height, 0, 0);
    } while ((c += edge) < x + width);
    int r = y;
    do {
        tile->draw(x - edge, r, 1, 0);
        tile->draw(x + width, r, 1, 0);
    } while ((r += edge) < y + height);
    tile->draw(x - edge, y - edge, 2, 0);
    tile->draw(x - edge, y + height, 3, 0);
    tile->draw(x + width, y + height, 4, 0);
    tile->draw(x + width, y - edge, 5, 0);
}

}  // namespace tarvine::corvel
