#pragma once

// The game state's stream as the saved games hold it: the state in stream order, whole or in the
// pieces between its tables that a capture writes apart (state_capture.hpp).

#include <string>
#include <vector>

namespace tarvine::corvel {

class entity;
class game;
class serializer;

// The ids of the two streams.
inline constexpr const char* saved_game_stream_id = "savegame";
inline constexpr const char* snapshot_stream_id = "state_snapshot";
// The header this build writes before a snapshot's state.
const std::string& snapshot_stream_header();

// The game state in stream order; the reader takes older stream versions too (state_reader.hpp).
// Objects no longer in play (let go of during the tick, as the heroine a change of level
// replaces) are not written; the heroine always is.
void serialize_state(const game& state, serializer& out);
// The same with the object list given, as it is written.
void serialize_state(const game& state, const std::vector<const entity*>& objects, serializer& out);

// The objects as the game will hold them at the end of the tick, in the order they are written.
std::vector<const entity*> objects_in_play(const game& state);

// The pieces of the state around its four tables, in stream order: the head (the objects, the
// frame, the view, the inventory, the level's name), then the level flags and the game variables,
// the doors to the heroine, the triggered map cells, the texts, the minimap's rooms, the bubbles.
void write_state_head(const game& state, const std::vector<const entity*>& objects,
                      serializer& out);
void write_state_doors_to_heroine(const game& state, serializer& out);
void write_state_texts(const game& state, serializer& out);
void write_state_bubbles(const game& state, serializer& out);

}  // namespace tarvine::corvel
