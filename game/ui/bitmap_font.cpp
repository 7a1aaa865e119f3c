/*
 * Turns one-bit 8x8 glyph patterns into shaded pictures at two sizes. The loader reads a font's
 * raw bytes from the global archive once per name, keeps them in a shared map and hands them to a
 * font object of the size asked for. That object's render_glyph then draws single glyphs: the
 * small size as white ink with a shadow, the large one doubled, smoothed and lit.
 */
#include "game/ui/bitmap_font.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <boost/throw_exception.hpp>

#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::uint32_t white = 0x00ffffff;
constexpr std::uint32_t light_grey = 0x00c0c0c0;
constexpr std::uint32_t grey = 0x00808080;
constexpr std::uint32_t black = 0x00000000;
// The high byte is 0 in the four inks above and 0xff here, so it counts transparency, not opacity.
constexpr std::uint32_t clear = 0xff000000;

// A set of ink bits of one glyph, 0 outside.
template <int Side>
struct ink {
    std::array<std::array<bool, Side>, Side> bits{};
    // Reads past the edge give false, so the drawing loops can look at neighbours without bounds
    // checks of their own.
    bool operator()(int x, int y) const {
        return x >= 0 && y >= 0 && x < Side && y < Side && bits[y][x];
    }
};

// The lowest bit is the leftmost pixel: a row of 0x05 inks columns 0 and 2.
ink<8> read_bits(const std::uint8_t* rows) {
    ink<8> b;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            b.bits[y][x] = rows[y] >> x & 1;
    return b;
}

std::map<std::string, builtin_font_block>& builtin_font_data() {
    static std::map<std::string, builtin_font_block> data;
    return data;
}

}  // namespace

glimmora::bitmap small_glyph_image(const std::uint8_t* rows) {
    const ink<8> b = read_bits(rows);
    glimmora::bitmap image(8, 8);
    for (int y = 0; y < 8; ++y) {
        std::uint32_t* row = image.row(y);
        for (int x = 0; x < 8; ++x)
            row[x] = b(x, y) ? white : b(x - 1, y - 1) ? black : clear;
    }
    return image;
}

glimmora::bitmap large_glyph_image(const std::uint8_t* rows) {
    const ink<8> b = read_bits(rows);
    ink<16> u;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            u.bits[y][x] = b(x / 2, y / 2);
    // Two strokes that meet diagonally get their inner corners filled.
    ink<16> s;
    // With (0,0) and (1,1) inked in the 8x8 pattern, pixel (2,1) is empty but has ink to its left
    // and below, so it is filled. The result goes to a second grid so that filled pixels don't
    // cause further filling.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            s.bits[y][x] = u(x, y) || u(x - 1, y) + u(x + 1, y) + u(x, y - 1) + u(x, y + 1) >= 2;
    glimmora::bitmap image(16, 16);
    for (int y = 0; y < 16; ++y) {
        std::uint32_t* row = image.row(y);
        for (int x = 0; x < 16; ++x) {
            if (s(x, y)) {
                // Light falls from the upper left.
                const int c = s(x + 1, y) - s(x - 1, y) + s(x, y + 1) - s(x, y - 1);
                row[x] = c > 0 ? white : c == 0 ? light_grey : grey;
            } else {
                row[x] = s(x - 2, y - 2) ? black : clear;
            }
        }
    }
    return image;
}

void small_font::render_glyph(std::uint8_t code, glyph& g) {
    g.advance = 8;
    g.image = small_glyph_image(rows(code));
}

void large_font::render_glyph(std::uint8_t code, glyph& g) {
    g.advance = 16;
    g.image = large_glyph_image(rows(code));
}

// The map is keyed by name alone, so both sizes share one read. A file of the wrong length throws
// before anything is stored.
std::unique_ptr<font> load_builtin_font(const std::string& name, int size) {
    auto& cache = builtin_font_data();
    auto found = cache.find(name);
    if (found == cache.end()) {
        const std::string file = "fonts/" + name + ".fnt";
        const std::string bytes = fs::global_compound_archive().read_string(file);
        builtin_font_block block{};
        // Without a header, its size is all that tells a font from another file in its place (a
        // picture, a text).
        if (bytes.size() != block.size())
            BOOST_THROW_EXCEPTION(data_error(format_string(
                "%s is not a bitmap font: it holds %s bytes, where a font's 256 glyphs take %s",
                log_quote(file), bytes.size(), block.size())));
        std::copy_n(bytes.begin(), block.size(), block.begin());
        found = cache.emplace(name, block).first;
    }
    if (size == 8)
        return std::make_unique<small_font>(found->second);
    if (size == 16)
        return std::make_unique<large_font>(found->second);
    throw std::runtime_error("Illegal size for 8x8 font: " + std::to_string(size));
}

// The next load of any name reads the archive again.
void forget_builtin_fonts() {
    builtin_font_data().clear();
}

}  // namespace tarvine::corvel
