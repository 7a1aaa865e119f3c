/*
 * Raises the stream error with which table_bytes refuses tables that pass their bound.
 */
#include "game/state/table_bytes.hpp"

#include "game/script/serialization/deserializer.hpp"

namespace tarvine::corvel {

namespace {

constexpr const char* tables_too_large =
    "its game variables, level flags, minimap rooms and map cells take more than the 7 MiB a "
    "game's may take, 64 KiB of which are kept for the map cells of the view and the game's own "
    "variables";
// The message spells the sizes out as text, so changing either constant stops the build until the
// wording is changed too.
static_assert(saved_tables::most == std::size_t{7} << 20 &&
                  saved_tables::unrefused_reserve == std::size_t{64} << 10,
              "the refusal names the room");

}  // namespace

void table_bytes::refuse() {
    throw deserializer::error(tables_too_large);
}

}  // namespace tarvine::corvel
