// The scripts' built-ins that make monsters.

#include "game/world/entities/world_services.hpp"
#include "game/world/monsters/monster.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

object_ref world_services::create_monster(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                          const std::string& name, const value& init) {
    // A full level would refuse it anyway: not made, its init event does not run either.
    if (game_.full()) {
        game_.report_full();
        return nullptr;
    }
    game_.make_entity_room([&] { return format_string("Monster '%s'", log_quote(name)); });
    // The new monster sets its flag: refused before it is made, its init not run.
    game_.make_flag_room(flag_id);
    return corvel::create_monster_with_id(x, y, flag_id, name, init);
}

}  // namespace tarvine::corvel
