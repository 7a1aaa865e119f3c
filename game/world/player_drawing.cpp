// How the heroine is drawn: her body from the sprite family of the story's chapter, in her own
// colours even while the level around her is drawn monochrome.

#include "game/gfx/tile_draw_flags.hpp"
#include "game/world/game.hpp"
#include "game/world/player.hpp"

namespace tarvine::corvel {

std::vector<appearance_layer> Player::appearance_layers() const {
    game& state = the_game();
    const bool crouching = pose() == player_pose::crouch;
    // The crouch is drawn 32 pixels lower by its visual offset; the layers are put back.
    const std::int32_t s = crouching ? -32 : 0;
    std::int32_t flags = 0;
    if (state.game_var("player_stealth") != 0)
        flags |= tile_half_opacity;
    if (state.game_var("player_power") != 0)
        flags |= 7;
    const bool by_pose_time = pose() == player_pose::stand_up || pose() == player_pose::crouch_down;
    appearance_layer body_layer;
    body_layer.picture =
        appearance(body_tileset(family(), pose_), body_tile(family(), body()), flags);
    body_layer.offset_y = s;
    body_layer.frame = by_pose_time ? pose_timer_ : state.get_frame();
    body_layer.takes_effects = true;
    return {body_layer};
}

void Player::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    std::int32_t held = 0;
    push_global_draw_flags(held, 0);
    try {
        creature::draw_subpixel(context, x, y);
    } catch (...) {
        pop_global_draw_flags(held);
        throw;
    }
    pop_global_draw_flags(held);
}

}  // namespace tarvine::corvel
