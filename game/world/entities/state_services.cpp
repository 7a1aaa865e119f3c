/*
 * Carries a script's requests to the game held in game_, which owns all the state, so nothing is
 * cached here. Variables and points go out as references into that state, while entity lists go
 * out as fresh vectors of the scripts' more general reference type, and add_object narrows that
 * type back.
 */
#include "game/script/scripting_error.hpp"
#include "game/world/entities/world_services.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

std::vector<object_ref> as_objects(const std::vector<entity_ref>& entities) {
    return {entities.begin(), entities.end()};
}

}  // namespace

std::int32_t& world_services::game_var(const std::string& name) {
    // Room for the entry is asked for before variable() hands out the reference. The lambda puts
    // off formatting the name until a description is wanted.
    game_.make_table_room(game_.variable_bytes(name),
                          [&] { return format_string("Game variable '%s'", log_quote(name)); });
    return game_.variable(name);
}
// A write through the reference lands in the game's points directly, with no check against max_hp
// here.
std::int32_t& world_services::hp() {
    return game_.points().hp;
}
std::int32_t& world_services::max_hp() {
    return game_.points().mhp;
}
std::int32_t& world_services::mp() {
    return game_.points().mp;
}
std::int32_t& world_services::max_mp() {
    return game_.points().mmp;
}

std::uint32_t world_services::random(std::uint32_t n) {
    return game_.random(static_cast<std::int32_t>(n));
}

std::int32_t world_services::frame() {
    return game_.get_frame();
}

void world_services::request_save_point() {
    game_.request_save_point();
}

void world_services::end_game() {
    game_.end_game();
}

std::vector<object_ref> world_services::objects() {
    return as_objects(game_.get_objects());
}

std::vector<object_ref> world_services::objects_in(std::int32_t x1, std::int32_t y1,
                                                   std::int32_t x2, std::int32_t y2) {
    return as_objects(game_.get_objects_in(x1, y1, x2, y2));
}

void world_services::add_object(const object_ref& object) {
    auto* e = dynamic_cast<entity*>(object.get());
    // A null reference fails the cast too, so it gets the same error as an object of another kind.
    if (!e)
        throw scripting_error("Only world objects can be added to the game");
    game_.add_object(entity_ref(e));
}

object_ref world_services::player() {
    return game_.get_player();
}

}  // namespace tarvine::corvel
