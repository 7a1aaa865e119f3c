// Feeds arbitrary text to the reader of "particles.txt", as a damaged data archive would: every
// error must be logged and skipped, never thrown or crashed on. What reads must keep its speeds
// from growing (friction 0..16, bounce 0..8), and particles of each type age through their
// fade thresholds, bouncing off every wall, to their end.
//
//   fuzz_particle_table_text -max_total_time=60 -close_fd_mask=2 CORPUS game/world/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/world/effects/particle.hpp"
#include "game/world/effects/particle_table.hpp"

namespace {

using namespace tarvine::corvel;

void exercise(const particle_type& type) {
    if (type.friction < 0 || type.friction > 16 || type.bounce < 0 || type.bounce > 8)
        std::abort();
    if (type.fade_quarter < type.fade_half && type.fade_frames >= 0)
        std::abort();
    // With no level nothing moves, so every move is blocked and bounces.
    const boost::intrusive_ptr<particle> p(
        new particle(type, 0, 0, type.gravity, -type.gravity, nullptr));
    for (int tick = 0; tick < 64 && p->active(); ++tick) {
        // The flags only; drawing needs a display.
        if ((p->fade_flags() & ~0x600) != 0)
            std::abort();
        p->update();
        if (std::abs(p->dx()) > (1 << 24) || std::abs(p->dy()) > (1 << 24))
            std::abort();
    }
    // Each update is a tick of its life.
    if (p->active() != (type.frames > 64))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    particle_types table;
    read_particle_types(std::string_view(reinterpret_cast<const char*>(data), size), table);
    for (const auto& [name, type] : table) {
        if (name != type.name)
            std::abort();
        exercise(type);
    }
    return 0;
}
