// Feeds arbitrary text to the reader of "missiles.txt", as a damaged data archive would: every
// error must be logged and skipped, never thrown or crashed on. What reads must have a sprite
// and a box of at most 65536 pixels with its hot spot in the middle, and its missiles fly from any
// speed without overflowing, drawn with mirror and axis bits only. The demo data's missile sprites,
// copied beside the harness, are mounted; a block naming another set is dropped.
//
//   fuzz_missile_table_text -max_total_time=60 -close_fd_mask=2 CORPUS game/world/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/world/effects/missile.hpp"
#include "game/world/effects/missile_table.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace {

using namespace tarvine::corvel;

void mount_sprites() {
    static const bool mounted = [] {
        tarvine::fs::global_compound_archive().add_dir_archive(TARVINE_FUZZ_SPRITES);
        return true;
    }();
    (void)mounted;
}

void exercise(const missile_data& table, std::int32_t index) {
    const missile_type& type = table.at(index);
    if (table.index_of(type.name) != index || type.appearance.tileset_name().empty())
        std::abort();
    if (type.width <= 0 || type.height <= 0 || type.width > 65536 || type.height > 65536 ||
        type.x_offset != type.width / 2 || type.y_offset != type.height / 2)
        std::abort();
    const std::int32_t speeds[] = {0, 1, -1, 3, -7, INT32_MAX, INT32_MIN};
    for (const std::int32_t dx : speeds) {
        for (const std::int32_t dy : speeds) {
            const boost::intrusive_ptr<Missile> m(new Missile(table, index, 0, 0, dx, dy, 0));
            if ((m->draw_flags() & ~0x1C0) != 0)
                std::abort();
            if ((m->width() == type.width) != (m->height() == type.height) && !type.rotate)
                std::abort();
            // With no level nothing moves, so a moving missile ends at once.
            for (int tick = 0; tick < 4 && m->active(); ++tick)
                m->update();
            if (std::abs(m->dx()) > (1 << 24) || std::abs(m->dy()) > (1 << 24))
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mount_sprites();
    missile_data table;
    read_missile_types(std::string_view(reinterpret_cast<const char*>(data), size), table);
    for (std::int32_t i = 0; i < table.size(); ++i)
        exercise(table, i);
    return 0;
}
