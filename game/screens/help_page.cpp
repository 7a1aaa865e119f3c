/*
 * Turns help texts into layout markup and keeps the finished blocks and sprites of a page until
 * they are drawn. Key names are looked up while a text is added, so a later change of bindings
 * shows only in pages built after it. Texts and pictures are appended and drawn in that order,
 * pictures on top.
 */
#include "game/screens/help_page.hpp"

#include <algorithm>
#include <array>

#include "game/gfx/canvas.hpp"
#include "game/input/input.hpp"

namespace tarvine::corvel {

namespace {

constexpr int help_page_font_size = 16;
constexpr int title_y = 16;
constexpr std::uint32_t title_color = 0xffffffff;
constexpr std::uint32_t text_color = 0xffff00ff;
// Inserted after each brace of a help text, so that every braced part shows in cyan.
constexpr std::string_view highlight = "00ffff:";

// The prefix opens a brace and a parenthesis that help_markup closes after the key name.
struct key_code {
    char letter;
    std::string_view prefix;
    int action;
};

constexpr std::array<key_code, 8> key_codes{{
    {'l', "{left key (", Input::left},
    {'r', "{right key (", Input::right},
    {'u', "{up key (", Input::up},
    {'d', "{down key (", Input::down},
    {'j', "{jump key (", Input::jump},
    {'f', "{fire key (", Input::fire},
    {'s', "{status key (", Input::inventory},
    {'m', "{menu key (", Input::menu},
}};

// "{up}" comes out as "{00ffff:up}".
void append_highlighted(std::string& out, std::string_view text) {
    for (const char c : text) {
        out.push_back(c);
        if (c == '{')
            out.append(highlight);
    }
}

}  // namespace

std::string help_markup(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t dollar = std::min(text.find('$', i), text.size());
        append_highlighted(out, text.substr(i, dollar - i));
        // True for a "$" at the end and also when none is left, since the search result was
        // limited to the text's size.
        if (dollar + 1 >= text.size())
            break;
        const char letter = text[dollar + 1];
        for (const key_code& code : key_codes) {
            if (code.letter != letter)
                continue;
            append_highlighted(out, code.prefix);
            // Escaped, and kept out of append_highlighted, so a brace in a key name starts no
            // highlight. With jump on a key named Z, "$j" gives "{00ffff:jump key (Z)}".
            out += escape_markup(Input::key_name(code.action));
            out += ")}";
        }
        // Skips the "$" and its letter, known or not: "$$j" leaves a plain "j".
        i = dollar + 2;
    }
    return out;
}

help_page::help_page() : font_(load_default_font(help_page_font_size)) {}

void help_page::set_title(const std::string& text) {
    title_.emplace(text, canvas_width, font_);
}

void help_page::add_text(std::string_view text, int x, int y, int width) {
    texts_.push_back({text_block(help_markup(text), width, font_), x, y});
}

void help_page::add_picture(const std::string& tileset, int tile, int x, int y) {
    pictures_.push_back({appearance(tileset, tile, 0), x, y});
}

void help_page::draw() const {
    if (title_)
        title_->draw(canvas_width / 2 - title_->width() / 2, title_y, title_color);
    for (const text_entry& t : texts_)
        t.block.draw(t.x, t.y, text_color);
    for (const picture& p : pictures_)
        p.sprite.draw(p.x, p.y, 0, 0, 255);
}

}  // namespace tarvine::corvel
