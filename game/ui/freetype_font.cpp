/*
 * Opens a font file held in memory as a FreeType face, takes the line metrics at one pixel size,
 * and renders characters on demand into shaded images with a shadow. A font owns its face through
 * freetype_font_data, which also keeps the file bytes and the library alive. Glyph rendering sets
 * the face's size, loads the character into the face's single slot, brings the bitmap to one byte
 * per pixel and passes it to coverage_to_image, which copies what it needs before the next load
 * overwrites the slot.
 */
#include "game/ui/freetype_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {

namespace {

// The program's one FreeType library; every face holds it, so it goes after the last face.
class freetype_library {
public:
    freetype_library() {
        if (FT_Init_FreeType(&library_) != 0)
            throw std::runtime_error("Unable to load freetype library");
    }
    ~freetype_library() {
        if (FT_Done_FreeType(library_) != 0)
            log_message(4, "Unable to shut down freetype library");
    }
    freetype_library(const freetype_library&) = delete;
    freetype_library& operator=(const freetype_library&) = delete;

    FT_Library get() const { return library_; }

private:
    FT_Library library_ = nullptr;
};

std::shared_ptr<freetype_library> shared_library() {
    static std::shared_ptr<freetype_library> library;
    // If the constructor throws, the pointer stays null and the next call tries again.
    if (!library)
        library = std::make_shared<freetype_library>();
    return library;
}

// The ceiling of a 26.6 value in whole pixels.
int ceil64(FT_Long v) {
    // Adding 63 before the shift rounds up: 65 (just over one pixel) gives 128 >> 6 = 2, while 64
    // gives 127 >> 6 = 1.
    return static_cast<int>((v + 63) >> 6);
}

}  // namespace

struct freetype_font_data {
    freetype_font_data(std::string file_bytes, std::shared_ptr<freetype_library> lib)
        : bytes(std::move(file_bytes)), library(std::move(lib)) {
        // Points into the member, not the parameter, since the face keeps using this memory. On
        // failure the destructor does not run, so no null face is released.
        if (FT_New_Memory_Face(library->get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
            throw std::runtime_error("Unable to load font");
    }
    // Runs before the members are destroyed, so the bytes and the library are still there when the
    // face closes.
    ~freetype_font_data() { FT_Done_Face(face); }
    freetype_font_data(const freetype_font_data&) = delete;
    freetype_font_data& operator=(const freetype_font_data&) = delete;

    // The face reads from these bytes for its whole life.
    std::string bytes;
    std::shared_ptr<freetype_library> library;
    FT_Face face = nullptr;
    // The size last set successfully on the face; set_size compares against it to skip needless
    // FreeType calls.
    int face_size = 0;
};

freetype_font::freetype_font(std::shared_ptr<freetype_font_data> data, int pixel_size)
    : data_(std::move(data)), pixel_size_(pixel_size) {
    const FT_Face face = data_->face;
    set_size();
    // Box and height are in font units; y_scale turns them into 26.6 pixels, which ceil64 makes
    // whole.
    ascent_px_ = ceil64(FT_MulFix(face->bbox.yMax, face->size->metrics.y_scale));
    set_size();
    descent_px_ = -ceil64(FT_MulFix(face->bbox.yMin, face->size->metrics.y_scale));
    set_size();
    line_spacing_px_ = ceil64(FT_MulFix(face->height, face->size->metrics.y_scale));
}

freetype_font::~freetype_font() = default;

void freetype_font::set_size() {
    // A face's size starts as 0, which no font may ask for.
    if (pixel_size_ <= 0)
        throw std::runtime_error("Unable to set font size");
    if (data_->face_size == pixel_size_)
        return;
    if (FT_Set_Pixel_Sizes(data_->face, static_cast<FT_UInt>(pixel_size_),
                           static_cast<FT_UInt>(pixel_size_)) != 0)
        throw std::runtime_error("Unable to set font size");
    // Recorded only after success, so a refused size is tried again rather than taken as set.
    data_->face_size = pixel_size_;
}

namespace {

// FreeType's buffer starts at the bottom row when the pitch is negative.
coverage_view view_of(const FT_Bitmap& b) {
    coverage_view v;
    v.width = static_cast<int>(b.width);
    v.rows = static_cast<int>(b.rows);
    v.pitch = b.pitch;
    v.top_row = b.buffer;
    // With pitch -8 and 10 rows this moves 72 bytes forward to the top row, and adding the
    // negative pitch per row then walks back to the buffer's start. The rows check keeps the
    // unsigned rows - 1 from wrapping.
    if (b.pitch < 0 && b.rows > 0)
        v.top_row -= static_cast<std::ptrdiff_t>(b.pitch) * (b.rows - 1);
    return v;
}

// Owns a converted bitmap.
class converted_bitmap {
public:
    // Initialising first makes the bitmap valid for FT_Bitmap_Done even when the conversion fails
    // and throws.
    explicit converted_bitmap(FT_Library library) : library_(library) { FT_Bitmap_Init(&bitmap_); }
    ~converted_bitmap() { FT_Bitmap_Done(library_, &bitmap_); }
    converted_bitmap(const converted_bitmap&) = delete;
    converted_bitmap& operator=(const converted_bitmap&) = delete;
    FT_Bitmap& get() { return bitmap_; }

private:
    FT_Library library_;
    FT_Bitmap bitmap_;
};

}  // namespace

void freetype_font::render_glyph(std::uint8_t code, glyph& g) {
    set_size();
    const FT_Face face = data_->face;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        throw std::runtime_error("Unable to load glyph");
    const FT_GlyphSlot slot = face->glyph;
    g.offset_x = slot->bitmap_left;
    // FreeType counts bitmap_top upwards from the baseline, while canvas y grows downwards: a top
    // of 12 becomes -12.
    g.offset_y = -slot->bitmap_top;
    g.advance = static_cast<int>(slot->advance.x >> 6);
    const FT_Bitmap& rendered = slot->bitmap;
    // A blank such as the space keeps its advance and an empty image, which draw_glyph skips.
    if (rendered.width == 0 || rendered.rows == 0)
        return;
    if (rendered.pixel_mode == FT_PIXEL_MODE_GRAY) {
        g.image = coverage_to_image(view_of(rendered));
        return;
    }
    // Bitmap fonts come as they are stored: one bit per pixel, a row of ceil(W / 8) bytes.
    if (rendered.pixel_mode != FT_PIXEL_MODE_MONO)
        throw std::runtime_error("Unable to load glyph");
    converted_bitmap converted(data_->library->get());
    FT_Bitmap& bytes = converted.get();
    // Alignment 1 leaves no padding, so each byte of a row is one pixel. The converted values are
    // small grey levels, not coverage, hence the loop below stretches every non-zero one to 255.
    if (FT_Bitmap_Convert(data_->library->get(), &rendered, &bytes, 1) != 0)
        throw std::runtime_error("Unable to load glyph");
    const int row_bytes = std::abs(bytes.pitch);
    for (unsigned y = 0; y < bytes.rows; ++y)
        for (int x = 0; x < row_bytes; ++x) {
            std::uint8_t& c = bytes.buffer[static_cast<std::size_t>(y) * row_bytes + x];
            c = c ? 255 : 0;
        }
    g.image = coverage_to_image(view_of(bytes));
}

std::unique_ptr<freetype_font> load_freetype_font(const std::string& name, int size) {
    const std::string path = "fonts/" + name;
    std::string bytes = fs::global_compound_archive().read_string(path);
    // Fetched after the file is read, so a missing file is reported first, and outside the try, so
    // a library failure does not blame the font file.
    std::shared_ptr<freetype_library> library = shared_library();
    std::shared_ptr<freetype_font_data> data;
    try {
        data = std::make_shared<freetype_font_data>(std::move(bytes), std::move(library));
    } catch (const std::runtime_error& e) {
        // The error may end the game: it names the damaged file.
        throw std::runtime_error(std::string(e.what()) + " '" + path + "'");
    }
    return std::make_unique<freetype_font>(std::move(data), size);
}

glimmora::bitmap coverage_to_image(const coverage_view& coverage) {
    const int w = coverage.width;
    const int h = coverage.rows;
    // Zero outside the bitmap lets the loops below read neighbours past every edge without checks
    // of their own.
    const auto cov = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return coverage.top_row[static_cast<std::ptrdiff_t>(y) * coverage.pitch + x];
    };
    glimmora::bitmap image(w + 1, h + 1);
    for (int y = 0; y <= h; ++y) {
        std::uint32_t* row = image.row(y);
        for (int x = 0; x <= w; ++x) {
            const int s = cov(x - 1, y - 1);
            const int e = cov(x, y);
            if (e > 0) {
                // Positive on upper-left edges, negative on lower-right ones, within -510 to 510.
                // At full coverage the grey is thus 255 on an upper-left corner (510 / 8 = 63,
                // plus 192), 192 inside and 129 on a lower-right corner, so it fits a byte.
                const int a = cov(x + 1, y) + cov(x, y + 1) - cov(x - 1, y) - cov(x, y - 1);
                const int grey = (a / 8 + 192) * e / 255;
                // The top byte is transparency, 0 being opaque; taking the larger of glyph and
                // shadow coverage keeps a soft glyph edge solid where the shadow lies under it.
                row[x] =
                    std::uint32_t(255 - std::max(s, e)) << 24 | std::uint32_t(grey) * 0x010101u;
            } else {
                row[x] = std::uint32_t(255 - s) << 24;
            }
        }
    }
    return image;
}

}  // namespace tarvine::corvel
