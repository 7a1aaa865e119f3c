/*
 * Reads particle kinds into a map from name to record and serves the program's one copy of it.
 * Each entry is gathered in a scratch record, then clamped and given its fade ages before it is
 * stored. Lookups by name go through the shared map, loading it if need be. Map nodes do not move,
 * so a reference to a record lasts as long as the map.
 */
#include "game/world/effects/particle_table.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "game/script/parse_error.hpp"
#include "game/script/token_stream.hpp"
#include "game/world/effects/named_blocks.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/compound_archive.hpp"

namespace tarvine::corvel {
namespace {

const char* const particle_table_file_name = "particles.txt";

// Brings a 64-bit result back to 32 bits at the nearest limit instead of wrapping: -3000000000
// becomes -2147483648.
std::int32_t saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Friction above 16 or below 0 and bounce above 8 multiply the speed by more than one at every
// step, and a particle that lives long enough overflows; negative bounce does the same while
// flipping sign.
void particle_table_finish(particle_type& type) {
    type.friction = std::clamp(type.friction, 0, 16);
    type.bounce = std::clamp(type.bounce, 0, 8);
    // Far-off lifetimes would overflow the thresholds in 32 bits.
    const std::int64_t frames = type.frames;
    const std::int64_t fade = type.fade_frames;
    // The fade is cut into thirds counted back from the end of life. With 40 frames and 30 fade
    // frames it starts at age 10, reaches half at 20 and a quarter at 30. With no fade frames all
    // three ages equal the lifetime.
    type.fade_quarter = saturated(frames - fade / 3);
    type.fade_half = saturated(frames - (2 * fade) / 3);
    type.fade_start = saturated(frames - fade);
}

void particle_table_read_property(token_stream& block, particle_type& type) {
    const std::string property = block.expect_word();
    if (property == "appearance") {
        type.appearance = appearance::parse(block);
    } else {
        // The integer properties share one read, so each name only picks the member to fill; an
        // unknown name raises before the pointer is used.
        std::int32_t particle_type::*field = nullptr;
        if (property == "frames")
            field = &particle_type::frames;
        else if (property == "fade_frames")
            field = &particle_type::fade_frames;
        else if (property == "gravity")
            field = &particle_type::gravity;
        else if (property == "bounce")
            field = &particle_type::bounce;
        else if (property == "friction")
            field = &particle_type::friction;
        else if (property == "z")
            field = &particle_type::z;
        else
            raise_parse_error(block, "Illegal particle_property: '" + property + "'");
        type.*field = block.parse_int();
    }
    block.expect_newline();
}

}  // namespace

void read_particle_types(std::string_view text, particle_types& table) {
    particle_type type;
    read_named_blocks(
        text, particle_table_file_name, "particle", "Duplicate particle name",
        {.known = [&](const std::string& name) { return table.contains(name); },
         .begin =
             [&](const std::string& name) {
                 // Restores the defaults, among them a z of 20, for whatever this entry leaves
                 // out.
                 type = particle_type{};
                 type.name = name;
             },
         .read_line = [&](token_stream& line) { particle_table_read_property(line, type); },
         .end =
             [&] {
                 // No sprite is looked up here: an entry without an appearance is stored too, and
                 // its particles fly undrawn.
                 particle_table_finish(type);
                 // Key and record each need the name, as a particle writes the record's own copy
                 // to a saved game.
                 std::string name = type.name;
                 table.emplace(std::move(name), std::move(type));
             }});
}

void load_particle_types(particle_types& table) {
    read_particle_types(fs::global_compound_archive().read_text(particle_table_file_name), table);
}

namespace {

std::shared_ptr<const particle_types>& particle_table_loaded() {
    static std::shared_ptr<const particle_types> table;
    return table;
}

}  // namespace

const particle_types& get_particle_types() {
    std::shared_ptr<const particle_types>& table = particle_table_loaded();
    // A load that throws leaves no table, so the next call loads again.
    if (!table) {
        auto loaded = std::make_shared<particle_types>();
        load_particle_types(*loaded);
        table = std::move(loaded);
    }
    return *table;
}

void forget_particle_types() {
    // Particles hold pointers into this map, so none may outlive the call.
    particle_table_loaded().reset();
}

const particle_type& find_particle_type(std::string_view name) {
    // The first lookup may load the file, so its errors can surface here as well as the one for an
    // unknown name.
    const particle_types& table = get_particle_types();
    const auto found = table.find(name);
    if (found == table.end())
        throw std::runtime_error("Illegal particle type: '" + log_quote(name) + "'");
    return found->second;
}

}  // namespace tarvine::corvel
