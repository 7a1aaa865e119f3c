#pragma once

// The particle kinds, read once from "particles.txt": for each name a sprite, a lifetime with
// the ticks at its end in which the particle fades, gravity, friction, bounce and draw order.
// Particles point into the one table of the program, which is never reloaded.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "game/gfx/appearance.hpp"

namespace tarvine::corvel {

struct particle_type {
    std::string name;
    std::int32_t frames = 0;       // lifetime in ticks
    std::int32_t fade_frames = 0;  // the last ticks of the lifetime, in which it fades
    corvel::appearance appearance;
    std::int32_t gravity = 0;   // 1/8 pixel per tick, added to the vertical speed each tick
    std::int32_t friction = 0;  // sixteenths of the speed taken away every fourth tick, 0..16
    std::int32_t bounce = 0;    // eighths of the speed kept off a wall, 0..8
    std::int32_t z = 20;
    // The ages from which the particle is drawn at 64/255, half and 192/255 opacity.
    std::int32_t fade_quarter = 0;
    std::int32_t fade_half = 0;
    std::int32_t fade_start = 0;
};

using particle_types = std::map<std::string, particle_type, std::less<>>;

// Adds the entries of a particle file's text to the table. A bad entry head costs the entry, a
// bad property line only that line; each is logged at error level and reading goes on.
void read_particle_types(std::string_view text, particle_types& table);

// Fills the table from "particles.txt" of the game's data archive; a missing file raises the
// archive's error.
void load_particle_types(particle_types& table);

// The program's table, loaded on first use and kept until forget_particle_types. A load that
// fails leaves no table, and the next call tries again.
const particle_types& get_particle_types();
// Drops the table, for a "particles.txt" that changed while no particle lives: the next call
// reads the file again.
void forget_particle_types();

// Raises std::runtime_error "Illegal particle type: 'NAME'" for a name the table lacks.
const particle_type& find_particle_type(std::string_view name);

}  // namespace tarvine::corvel
