/*
 * Caches glyphs per font and fonts per name and size, and builds text widths and drawn text from
 * the glyph records. Measuring and drawing both go through get_glyph, which has the subclass
 * render a code the first time it is used, so either can raise a rendering error. The registry
 * shares ownership of each font with its callers, and clearing it gives up only its own share.
 */
#include "game/ui/font.hpp"

#include <map>
#include <utility>

#include "game/gfx/draw.hpp"
#include "game/gfx/sdl_instance.hpp"
#include "game/ui/bitmap_font.hpp"
#include "game/ui/freetype_font.hpp"
#include "game/ui/text_utils.hpp"

namespace tarvine::corvel {

font::~font() = default;

// Renders into a local record and sets the flag last, so a throw from render_glyph leaves the slot
// unfilled. The returned reference points into the font and dies with it.
const glyph& font::get_glyph(std::uint32_t code) {
    const std::uint8_t c = static_cast<std::uint8_t>(code);
    if (!rendered_[c]) {
        glyph g;
        render_glyph(c, g);
        glyphs_[c] = std::move(g);
        rendered_[c] = true;
    }
    return glyphs_[c];
}

int font::right_extent(std::uint32_t code) {
    const glyph& g = get_glyph(code);
    return std::max(0, g.offset_x + g.image.size().x);
}

int font::text_width(std::string_view text) {
    int widest = 0;
    std::size_t start = 0;
    // With <=, a text that ends in a line feed gets one last empty line, which adds no width;
    // start then passes the size and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
            int width = left_overhang(byte(start));
            for (std::size_t k = start; k + 1 < end; ++k)
                width += advance(byte(k));
            width += right_extent(byte(end - 1));
            widest = std::max(widest, width);
        }
        start = end + 1;
    }
    return widest;
}

void font::draw_glyph(int x, int y, std::uint32_t code, std::uint32_t color) {
    const glyph& g = get_glyph(code);
    if (g.image.empty())
        return;
    // 0xffc000ff splits into opacity 255 and colour 0xffc000.
    display::draw_bitmap(g.image, x + g.offset_x, y + g.offset_y, 0, color & 255, color >> 8);
}

void font::draw_text(int x, int y, const std::string& text, std::uint32_t color) {
    const std::string composed = precompose_o_diaeresis(text);
    int pen_x = x;
    int baseline = y + ascent();
    bool line_start = true;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < composed.size();) {
        const std::uint32_t cp = next_code_point(composed, i);
        if (cp == '\n') {
            baseline += line_spacing();
            pen_x = x;
            line_start = true;
            continue;
        }
        // The pen moves by the previous character's advance only once another follows; after a
        // line feed previous is stale, and line_start keeps it from being used.
        pen_x += line_start ? left_overhang(cp) : advance(previous);
        draw_glyph(pen_x, baseline, cp, color);
        previous = cp;
        line_start = false;
    }
}

std::string default_font_name = "VeraSeBd.ttf";

namespace {

std::map<std::pair<std::string, int>, font_ptr>& registry() {
    static std::map<std::pair<std::string, int>, font_ptr> fonts;
    return fonts;
}

shutdown_clearing clearing(clear_font_registry);

}  // namespace

font_ptr load_font(const std::string& name, int size) {
    auto& fonts = registry();
    const auto key = std::make_pair(name, size);
    if (const auto found = fonts.find(key); found != fonts.end())
        return found->second;
    // Loading comes before emplace, so a loader that throws leaves no entry. Two sizes of one
    // FreeType file are two keys and open two faces.
    font_ptr loaded(name.find('.') != std::string::npos ? load_freetype_font(name, size)
                                                        : load_builtin_font(name, size));
    fonts.emplace(key, loaded);
    // Without a running SDL instance (tests, tools) the callback waits for the next one.
    clearing.arm();
    return loaded;
}

font_ptr load_default_font(int size) {
    return load_font(default_font_name, size);
}

void clear_font_registry() {
    clearing.disarm();
    registry().clear();
    forget_builtin_fonts();
}

}  // namespace tarvine::corvel
