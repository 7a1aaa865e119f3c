#pragma once

// How deep the objects a saved game writes inside one another may nest, kept as scripts build.
//
// The writer writes an object where it first meets it, inside the object it met it in, and by
// number after that; its reader takes no chain of objects inside one another longer than
// deserializer::max_nesting. Where the writer first meets an object depends on the order it
// walks the game, so every chain of objects held inside one another, from an entity of the game
// down, must fit, whichever way it is walked; integers are written in place and count nothing.
//
// Each object that holds others (a list, a monster) keeps a room: how long a chain may still
// hang from it, itself counted. An object placed inside a holder gets at most the holder's room
// less one and passes the lower room on to what it holds, so a list deepened while it is held,
// or held by many, is bounded by the deepest of its holders. An operation that would leave some
// object without room is refused and changes nothing. Rooms only fall: a list its holder lets go
// of keeps the room it had there.
//
// A chain meets each object once, so objects that hold one another in a cycle count as a chain
// of all of them: they share one room, and what they hold gets that room less their number.

#include <cstdint>
#include <span>
#include <vector>

#include "game/script/object.hpp"

namespace tarvine::corvel {

// Holders that hold one another in a cycle.
struct nest_cycle {
    std::vector<object*> members;
    // The members it was made of: a chain through the cycle meets no more of them.
    std::int32_t weight = 0;
    bool walking = false;
};

// What a holder keeps besides its room (object::room).
struct nest_node {
    nest_cycle* cycle = nullptr;
    // The objects a chain may meet in the holder's cycle: 1 when it is in none.
    std::int32_t weight() const noexcept { return cycle ? cycle->weight : 1; }
};

namespace nesting {

// Lists a script nests in a local are no deeper than this; held by a monster, no deeper than
// the monster allows.
inline constexpr std::int32_t list_room = 900;
// An entity of the game is written at the top, inside nothing.
inline constexpr std::int32_t entity_room = list_room + 1;
// What the game makes hold creatures beside the scripts (the particle a creature gave off, the
// lightning that struck one) holds them as a list does: scripts reach these through the game's
// objects and keep them, and the creature they hold may hold lists that hold more of them. At the
// top they stand above any creature; kept inside a holder they take a room there as it passes on
// to them, so that no chain through them grows past the writer's bound.
inline constexpr std::int32_t effect_room = entity_room + 1;

// Whether `child` fits, as it is, inside a holder whose room less its weight is `inner`: it
// needs no lower room, and anything needs a room of at least 1.
inline bool fits(const object& child, std::int32_t inner) noexcept {
    // A holder left without room (a game read back nests it deeper than scripts may) has a
    // negative `inner`, and nothing fits.
    return static_cast<std::uint32_t>(child.room() - 1) <
           static_cast<std::uint32_t>(inner > 0 ? inner : 0);
}
// Raises scripting_error, changing nothing, when `children` placed inside `holder` would leave
// some object without room; else gives them, and what they hold, their rooms inside it.
void place(object& holder, std::span<const value> children);
// For a game just read, once for each of its entities: gives what it holds its rooms. Never
// refuses: what the saved game nests deeper than scripts may is left with no room, so that
// nothing is placed inside it or it inside anything.
void settle(object& root);
// A holder going away leaves its cycle.
void forget(object& holder) noexcept;

}  // namespace nesting
}  // namespace tarvine::corvel
