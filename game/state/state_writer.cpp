#include "game/state/state_writer.hpp"

#include <algorithm>
#include <cstdint>

#include "game/items/inventory.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speech_bubble.hpp"

namespace tarvine::corvel {

// The objects as the game will hold them at the end of the tick: one let go of during the tick
// (the heroine that a change of level replaced, a monster a script ended) would come back to life
// when loaded. The heroine is always among them, once, at her place: a script that ended her
// leaves the game without her in its list.
std::vector<const entity*> objects_in_play(const game& state) {
    const entity* player = state.get_player().get();
    std::vector<const entity*> objects;
    bool listed = false;
    for (const entity_ref& e : state.objects()) {
        if (e.get() == player) {
            if (listed)
                continue;
            listed = true;
        } else if (!e->active()) {
            continue;
        }
        objects.push_back(e.get());
    }
    if (player && !listed) {
        const std::int32_t z = player->z();
        objects.insert(std::upper_bound(objects.begin(), objects.end(), z,
                                        [](std::int32_t v, const entity* e) { return v < e->z(); }),
                       player);
    }
    return objects;
}

// The state in stream order, in pieces between its tables, which state_capture writes apart.
void write_state_head(const game& state, const std::vector<const entity*>& objects,
                      serializer& out) {
    out.write_uint(static_cast<std::uint32_t>(objects.size()));
    for (const entity* e : objects)
        out.write_object(e);
    out.write_int(state.get_frame()).write_int(state.view_x()).write_int(state.view_y());
    const_cast<game&>(state).get_inventory().serialize(out);
    out.write_string(state.current_level_name());
}

// After the level flags and the game variables.
void write_state_doors_to_heroine(const game& state, serializer& out) {
    for (const std::int32_t t : state.door_timers())
        out.write_int(t);
    const player_points& p = state.points();
    out.write_int(p.hp).write_int(p.mhp).write_int(p.mp).write_int(p.mmp);
    out.write_object(state.get_player());
}

// After the triggered cells.
void write_state_texts(const game& state, serializer& out) {
    out.write_string(state.overlay_text()).write_int(state.overlay_time());
    out.write_string(state.location_name());
}

// After the minimap.
void write_state_bubbles(const game& state, serializer& out) {
    out.write_uint(static_cast<std::uint32_t>(state.speech_bubbles().size()));
    for (const auto& bubble : state.speech_bubbles())
        bubble->serialize(out);
}

namespace {

void write_whole_table(const auto& table, serializer& out) {
    table_cursor at;
    table_slice all;
    table.write_saved(out.plain_output(), at, all);
}

}  // namespace

void serialize_state(const game& state, serializer& out) {
    serialize_state(state, objects_in_play(state), out);
}

void serialize_state(const game& state, const std::vector<const entity*>& objects,
                     serializer& out) {
    write_state_head(state, objects, out);
    write_whole_table(state.level_flags(), out);
    write_whole_table(state.game_vars(), out);
    write_state_doors_to_heroine(state, out);
    write_whole_table(state.triggered_cells(), out);
    write_state_texts(state, out);
    write_whole_table(state.minimap(), out);
    write_state_bubbles(state, out);
}

const std::string& snapshot_stream_header() {
    static const std::string header = serializer(snapshot_stream_id).bytes();
    return header;
}

}  // namespace tarvine::corvel
