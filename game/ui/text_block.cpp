#include "game/ui/text_block.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <sstream>
#include <utility>

#include "game/ui/text_utils.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

// The colour of a markup span: up to six characters read as a stream reads hexadecimal.
std::int32_t read_markup_color(const std::string& text, std::size_t start) {
    std::istringstream in(start < text.size() ? text.substr(start, 6) : std::string());
    std::int32_t value = 0;
    if (!(in >> std::hex >> value))
        value = 0;
    return value;
}

// Where a line may be cut: before byte `index` of the plain text, keeping `length` bytes of run
// `run`, with the pen as it stood there.
struct break_point {
    std::size_t run = 0;
    std::size_t length = 0;
    int pen = 0;
    std::size_t index = 0;
};

}  // namespace

std::string escape_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '{' || c == '}')
            out.push_back('{');
        out.push_back(c);
    }
    return out;
}

std::string shown_text(std::string text, std::string_view what) {
    if (text.size() <= max_shown_text)
        return text;
    log_message(4, "%s of %s bytes is shown cut to its first %s: %s", std::string(what),
                text.size(), max_shown_text, log_quote(text, 64));
    std::size_t cut = max_shown_text;
    // Not inside a character: UTF-8 continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

text_block::text_block(const std::string& text, int max_width, font_ptr f, int max_height)
    : font_(std::move(f)) {
    // The plain text and the colour of each byte.
    std::string plain;
    std::vector<std::int32_t> colors;
    plain.reserve(text.size());
    colors.reserve(text.size());
    std::int32_t color = -1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '{' && i + 1 < text.size() && (text[i + 1] == '{' || text[i + 1] == '}')) {
            plain.push_back(text[i + 1]);
            colors.push_back(color);
            i += 2;
        } else if (text[i] == '{') {
            color = read_markup_color(text, i + 1);
            i += 8;
        } else if (text[i] == '}') {
            color = -1;
            ++i;
        } else {
            plain.push_back(text[i]);
            colors.push_back(color);
            ++i;
        }
    }

    // The metrics of each byte, asked of the font once per layout.
    font& fnt = *font_;
    struct byte_metrics {
        int advance, extent, overhang;
    };
    std::array<byte_metrics, 256> table;
    std::bitset<256> known;
    const auto metrics = [&](std::uint32_t c) -> const byte_metrics& {
        if (!known[c]) {
            table[c] = {fnt.advance(c), fnt.right_extent(c), fnt.left_overhang(c)};
            known[c] = true;
        }
        return table[c];
    };
    const auto byte = [&](std::size_t k) -> std::uint32_t {
        return static_cast<unsigned char>(plain[k]);
    };
    const auto last_byte = [](const text_line& line) -> std::uint32_t {
        return static_cast<unsigned char>(line.back().text.back());
    };
    // The most lines whose block fits max_height: ascent + descent + spacing * (lines - 1) + 3.
    std::size_t most_lines = static_cast<std::size_t>(-1);
    if (max_height >= 0) {
        const int spacing = std::max(fnt.line_spacing(), 1);
        most_lines = static_cast<std::size_t>(
            std::max(1, (max_height - fnt.ascent() - fnt.descent() - 3) / spacing + 1));
    }
    lines_.emplace_back();
    int pen = 0;
    bool after_blank = true;
    // Where the line would break, once a blank or an overflow has given it one: a flag beside a
    // plain value, since GCC 12 at -O3 warns that an optional's value here may be read unset.
    break_point point{};
    bool has_point = false;
    const std::size_t n = plain.size();
    for (std::size_t i = 0; i < n;) {
        if (lines_.size() > most_lines) {
            // The line just begun would end below the height: the text stops before it.
            lines_.back().clear();
            break;
        }
        text_line& line = lines_.back();
        const std::uint32_t c = byte(i);
        const bool follows_blank = after_blank;
        if (c == '\n') {
            if (!line.empty())
                widest_ = std::max(widest_, pen + metrics(last_byte(line)).extent);
            lines_.emplace_back();
            pen = 0;
            has_point = false;
            after_blank = true;
            ++i;
            continue;
        }
        if (c != ' ') {
            after_blank = false;
        } else if (!after_blank) {
            point = break_point{line.size() - 1, line.back().text.size(), pen, i};
            has_point = true;
            after_blank = true;
        }
        const bool line_was_empty = line.empty();
        if (line_was_empty)
            pen = metrics(c).overhang;
        if (line_was_empty || line.back().color != colors[i])
            line.push_back(text_run{std::string(), colors[i]});
        line.back().text.push_back(static_cast<char>(c));

        // Keeping a character that does not fit on an empty line avoids an endless run of empty
        // lines when the width holds no character at all.
        if (pen + std::max(metrics(c).advance, metrics(c).extent) < max_width ||
            (line_was_empty && !has_point)) {
            pen += metrics(c).advance;
            ++i;
            // A path breaks after one of its separators rather than inside a name, unless a
            // blank next to it gives the break already.
            if ((c == '/' || c == '\\') && !follows_blank && i < n && plain[i] != ' ' &&
                plain[i] != '\n') {
                point = break_point{line.size() - 1, line.back().text.size(), pen, i};
                has_point = true;
            }
            continue;
        }
        if (!has_point) {
            // Break just before this character, which the line holds at the end of its last run.
            text_run& last = line.back();
            if (last.text.size() == 1)
                point = break_point{line.size() - 2, line[line.size() - 2].text.size(), pen, i};
            else
                point = break_point{line.size() - 1, last.text.size() - 1, pen, i};
            has_point = true;
        }
        line.resize(point.run + 1);
        line.back().text.resize(point.length);
        const std::uint32_t b = last_byte(line);
        widest_ = std::max(widest_, point.pen - metrics(b).advance + metrics(b).extent);
        i = point.index;
        while (i < n && plain[i] == ' ')
            ++i;
        lines_.emplace_back();
        pen = 0;
        has_point = false;
        after_blank = true;
    }
    if (lines_.back().empty())
        lines_.pop_back();
    else
        widest_ = std::max(widest_, pen + metrics(last_byte(lines_.back())).extent);
    for (const text_line& line : lines_)
        for (const text_run& run : line)
            char_count_ += static_cast<int>(run.text.size());
}

int text_block::height() const {
    if (lines_.empty())
        return 0;
    return font_->ascent() + font_->descent() +
           font_->line_spacing() * static_cast<int>(lines_.size() - 1) + 3;
}

void text_block::draw(int x, int y, std::uint32_t color, int max_chars) const {
    if (lines_.empty())
        return;
    font& fnt = *font_;
    const int limit = max_chars < 0 ? char_count_ : max_chars;
    int drawn = 0;
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const text_line& line = lines_[l];
        if (line.empty())
            continue;
        const int top = y + static_cast<int>(l) * fnt.line_spacing();
        if (top >= canvas_height)
            return;
        if (top + fnt.ascent() + fnt.descent() + fnt.line_spacing() < 0) {
            // Above the canvas: its characters count as drawn.
            for (const text_run& run : line)
                drawn += static_cast<int>(run.text.size());
            if (drawn >= limit)
                return;
            continue;
        }
        int pen = x + fnt.left_overhang(static_cast<unsigned char>(line.front().text.front()));
        for (const text_run& run : line) {
            const std::uint32_t run_color =
                run.color == -1 ? color
                                : (color & 0xff) | static_cast<std::uint32_t>(run.color) << 8;
            const std::string composed = precompose_o_diaeresis(run.text);
            for (std::size_t i = 0; i < composed.size();) {
                if (drawn >= limit)
                    return;
                const std::uint32_t cp = next_code_point(composed, i);
                fnt.draw_glyph_in_line(pen, top, cp, run_color);
                pen += fnt.advance(cp);
                ++drawn;
            }
        }
    }
}

}  // namespace tarvine::corvel
