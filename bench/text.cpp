// Text at its everyday cost: a 300-glyph page of Latin text laid out 600 pixels wide with
// VeraSeBd.ttf at 16 and drawn into a bitmap of the canvas (640 x 480), the glyph cache warm, in
// white and in 0xffc000ff. The floor it is paired with ("vs_peer", the floor's time over ours)
// renders the same 300 codes with FreeType's FT_Load_Char(FT_LOAD_RENDER) and copies each coverage
// into a plain byte buffer of the same size at the same pen position. A third benchmark measures
// the cold first draw: a new font, every glyph rendered, then laid out and drawn.
//
// Two more show that long text without a blank or a line feed costs time linear in its length:
// the layout at 600 pixels with an 8-pixel bitmap font and the split into lines of 63 bytes, each
// over 4 KiB to 1 MiB of one letter. Google Benchmark reports the complexity that fits the times
// best ("_BigO": N, or N lg N within the noise; N^2 where a line's search strays beyond its
// width) and how well it fits ("_RMS").

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired.hpp"
#include "game/gfx/canvas.hpp"
#include "game/gfx/display.hpp"
#include "game/ui/bitmap_font.hpp"
#include "game/ui/freetype_font.hpp"
#include "game/ui/text_block.hpp"
#include "game/ui/text_utils.hpp"
#include "tarvine/fs/compound_archive.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace {

using namespace tarvine;
using namespace tarvine::corvel;

const char* const font_file = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraSeBd.ttf";

// 300 glyphs, blanks counted.
std::string page() {
    const std::string words =
        "The lantern burns low in the old guild hall. Water drips from the ceiling, and "
        "somewhere below a heavy door creaks open. She climbs the narrow stairs, counting every "
        "step, and listens for the footsteps that followed her through the flooded tunnels "
        "beneath the harbour, where the tide rises twice each day and the rats know every "
        "passage better than any guard of the city watch ever will.";
    return words.substr(0, 300);
}

// The font's file mounted once, under a scratch directory removed at exit.
struct mounted_font {
    mounted_font() {
        std::filesystem::create_directories(dir / "fonts");
        std::filesystem::copy_file(font_file, dir / "fonts" / "VeraSeBd.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        fs::global_compound_archive().add_dir_archive(dir.string());
    }
    ~mounted_font() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tarvine-bench-text-" + std::to_string(::getpid()));
};

void mount() {
    static const mounted_font mounted;
}

struct canvas_bitmap {
    glimmora::bitmap target{canvas_width, canvas_height};
    canvas_bitmap() { display::set_contexts(glimmora::render_context(target)); }
};

double draw_page(const font_ptr& f, const std::string& text, std::uint32_t color) {
    return bench::thread_cpu_seconds_of([&] {
        const text_block block(text, 600, f);
        block.draw(20, 20, color, -1);
        benchmark::DoNotOptimize(block.char_count());
    });
}

// Pen positions on the baseline of every glyph the block draws.
struct pen_position {
    int x, y;
    std::uint8_t code;
};

std::vector<pen_position> pen_positions(const text_block& block, font& f) {
    std::vector<pen_position> positions;
    for (std::size_t l = 0; l < block.lines().size(); ++l) {
        const text_line& line = block.lines()[l];
        if (line.empty())
            continue;
        int pen = 20 + f.left_overhang(static_cast<unsigned char>(line.front().text.front()));
        const int baseline = 20 + static_cast<int>(l) * f.line_spacing() + f.ascent();
        for (const text_run& run : line)
            for (const char c : run.text) {
                const auto code = static_cast<std::uint8_t>(c);
                positions.push_back({pen, baseline, code});
                pen += f.advance(code);
            }
    }
    return positions;
}

// FreeType alone: render each code and copy its coverage into a byte buffer.
class freetype_floor {
public:
    freetype_floor() {
        std::ifstream in(font_file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        FT_Init_FreeType(&library_);
        FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                           static_cast<FT_Long>(bytes_.size()), 0, &face_);
        FT_Set_Pixel_Sizes(face_, 16, 16);
    }
    ~freetype_floor() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    double draw(const std::vector<pen_position>& positions) {
        return bench::thread_cpu_seconds_of([&] {
            for (const pen_position& p : positions) {
                FT_Load_Char(face_, p.code, FT_LOAD_RENDER);
                const FT_Bitmap& b = face_->glyph->bitmap;
                const int x0 = p.x + face_->glyph->bitmap_left;
                const int y0 = p.y - face_->glyph->bitmap_top;
                for (unsigned r = 0; r < b.rows; ++r) {
                    const int y = y0 + static_cast<int>(r);
                    if (y < 0 || y >= canvas_height)
                        continue;
                    const int x_start = std::max(0, x0);
                    const int x_end = std::min(canvas_width, x0 + static_cast<int>(b.width));
                    for (int x = x_start; x < x_end; ++x)
                        plane_[static_cast<std::size_t>(y) * canvas_width + x] =
                            b.buffer[static_cast<std::ptrdiff_t>(r) * b.pitch + (x - x0)];
                }
            }
            benchmark::DoNotOptimize(plane_.data());
        });
    }

private:
    std::string bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::vector<std::uint8_t> plane_ = std::vector<std::uint8_t>(canvas_width * canvas_height);
};

void warm_page(benchmark::State& state, std::uint32_t color) {
    mount();
    canvas_bitmap canvas;
    const std::string text = page();
    const font_ptr f = load_font("VeraSeBd.ttf", 16);
    draw_page(f, text, color);  // fills the glyph cache
    const std::vector<pen_position> positions = pen_positions(text_block(text, 600, f), *f);
    freetype_floor floor;
    bench::run_paired(
        state, [&] { return draw_page(f, text, color); }, [&] { return floor.draw(positions); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void text_page_white(benchmark::State& state) {
    warm_page(state, 0xffffffff);
}
void text_page_gold(benchmark::State& state) {
    warm_page(state, 0xffc000ff);
}

void text_page_cold(benchmark::State& state) {
    mount();
    canvas_bitmap canvas;
    const std::string text = page();
    for (auto _ : state) {
        const font_ptr f = load_freetype_font("VeraSeBd.ttf", 16);
        const text_block block(text, 600, f);
        block.draw(20, 20, 0xffffffff, -1);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void layout_unbroken(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'w');
    const font_ptr f = std::make_shared<small_font>(builtin_font_block{});
    for (auto _ : state) {
        const text_block block(text, 600, f);
        benchmark::DoNotOptimize(block.lines().data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void split_unbroken(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        const std::vector<std::string> lines = split_lines(text, 63);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(text_page_white)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(text_page_gold)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(text_page_cold)->Unit(benchmark::kMicrosecond);
BENCHMARK(layout_unbroken)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(split_unbroken)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
