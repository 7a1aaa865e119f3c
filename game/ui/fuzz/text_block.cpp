// Lays out, splits and draws arbitrary text with the 8×8 bitmap font. The first two bytes give
// the width (signed, so widths without room for a character come too), the rest is the text.
// Nothing may throw, loop or touch memory it should not; the layout must keep every byte that
// is not markup and the draw must stay inside the target.
//
//   fuzz_text_block -max_total_time=60 -close_fd_mask=2 CORPUS

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/gfx/display.hpp"
#include "game/ui/bitmap_font.hpp"
#include "game/ui/text_block.hpp"
#include "game/ui/text_utils.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace {

using namespace tarvine;
using namespace tarvine::corvel;

void check(bool ok) {
    if (!ok)
        std::abort();
}

const font_ptr& small() {
    static const font_ptr f = [] {
        builtin_font_block block;
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(i * 37 + (i >> 3));
        return std::make_shared<small_font>(block);
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int width = static_cast<std::int16_t>(data[0] | data[1] << 8);
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    const text_block block(text, width, small());
    std::size_t bytes = 0;
    for (const text_line& line : block.lines())
        for (const text_run& run : line) {
            check(!run.text.empty());
            bytes += run.text.size();
        }
    check(static_cast<int>(bytes) == block.char_count());
    check(bytes <= text.size());

    const int max = (width & 0x7f) + 1;
    std::size_t split_bytes = 0;
    for (const std::string& line : split_lines(text, max)) {
        check(line.size() <= static_cast<std::size_t>(max));
        split_bytes += line.size();
    }
    check(split_bytes <= text.size());

    static glimmora::bitmap target(640, 480);
    static const bool placed = (display::set_contexts(glimmora::render_context(target)), true);
    (void)placed;
    block.draw(width % 640, (width >> 4) % 480, 0xffc000ff, -1);
    block.draw(-20, 470, 0xffffff80, static_cast<int>(text.size() / 2));
    small()->draw_text(5, 5, text, 0xffffffff);
    return 0;
}
