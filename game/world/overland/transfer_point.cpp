#include "game/world/overland/transfer_point.hpp"

#include <algorithm>

#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace tarvine::corvel {

namespace {

// The level names are a script's texts, copied to every side a single one serves: counted as what
// scripts keep, as the texts themselves are, so that points named with long texts take no saved
// game past what its objects may take.
std::size_t names_bytes(const std::array<level_entry, transfer_point::side_count>& to) {
    std::size_t bytes = 0;
    for (const level_entry& side : to)
        bytes += side.level.size();
    return bytes;
}

}  // namespace

transfer_point::transfer_point(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                               std::span<const level_entry> destinations, bool flying)
    : entity(x, y, flag_id), flying_(flying) {
    std::copy_n(destinations.begin(), std::min(destinations.size(), side_count),
                destinations_.begin());
    script_memory::take(names_bytes(destinations_));
}

transfer_point::transfer_point(deserializer& in) : entity(in) {
    for (level_entry& to : destinations_) {
        in.read_string(to.level).read_int(to.entry);
        in.charge(deserializer::string_bytes(to.level.size()));
    }
    if (in.version > 15)
        in.read_bool(flying_);
    script_memory::take(names_bytes(destinations_));
}

transfer_point::~transfer_point() {
    script_memory::give_back(names_bytes(destinations_));
}

void transfer_point::serialize(serializer& out) const {
    entity::serialize(out);
    for (const level_entry& to : destinations_)
        out.write_string(to.level).write_int(to.entry);
    out.write_bool(flying_);
}

void transfer_point::draw_subpixel(const draw_context&, std::int32_t, std::int32_t) {}

const level_entry& transfer_point::destination(std::int32_t side) const {
    return destinations_.at(static_cast<std::size_t>(side));
}

}  // namespace tarvine::corvel
