#include "game/world/monsters/monster_context.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "game/world/effects/fire_attack.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"
#include "game/world/monsters/monster_symbols.hpp"

namespace tarvine::corvel {
namespace {

bool is(std::uint32_t index, monster_builtin b) {
    return index == static_cast<std::uint32_t>(b);
}

// Whether no fire wall burns in the game, so a boss may start another.
bool there_is_no_inferno() {
    for (const entity_ref& e : the_game().objects())
        if (e->active() && dynamic_cast<const FireAttack*>(e.get()))
            return false;
    return true;
}

// A script's pixel numbers in 1/256 pixel, kept where the drawing's sums of a position, a size
// and the view stay within 32 bits; anything that far is off the canvas anyway.
std::int32_t monster_context_subpixel(std::int64_t v) {
    constexpr std::int64_t far = std::int64_t{1} << 29;
    return static_cast<std::int32_t>(std::clamp(v, -far, far));
}

}  // namespace

MonsterExecutionContext::MonsterExecutionContext(Monster& monster, value arg, std::int32_t x,
                                                 std::int32_t y, const draw_context* target)
    : GenericExecutionContext(object_ref(&monster), std::move(arg)),
      monster_(monster),
      x_(x),
      y_(y) {
    if (target)
        target_ = *target;
}

value MonsterExecutionContext::call_builtin(std::uint32_t index, std::span<const value> args) {
    if (index < general_builtin_count || index > static_cast<std::uint32_t>(monster_builtin::event))
        return GenericExecutionContext::call_builtin(index, args);
    // Arguments are converted before anything happens, as the general built-ins do.
    if (is(index, monster_builtin::draw_bar) || is(index, monster_builtin::draw_thread))
        return draw_builtin(index, args);
    if (is(index, monster_builtin::there_is_no_inferno))
        return there_is_no_inferno() ? 1 : 0;
    if (is(index, monster_builtin::event))
        return x_;
    return player_builtin(index);
}

value MonsterExecutionContext::player_builtin(std::uint32_t index) {
    const entity_ref& player = the_game().get_player();
    // Without a heroine there is nothing to look at.
    if (!player)
        return 0;
    const Monster& m = monster_;
    const std::int32_t px = fine_to_pixel(m.x());
    const std::int32_t py = fine_to_pixel(m.y());
    const std::int32_t player_x = fine_to_pixel(player->x());
    const std::int32_t player_y = fine_to_pixel(player->y());
    const std::int32_t toward_player = px < player_x ? 1 : 0;
    switch (static_cast<monster_builtin>(index)) {
        case monster_builtin::player_is_below:
            return player->left() < m.right() && m.left() < player->right() &&
                           m.top() < player->top()
                       ? 1
                       : 0;
        case monster_builtin::face_player:
            monster_.set_facing(toward_player);
            return 0;
        case monster_builtin::horiz_player_dist:
            return player_x - px;
        case monster_builtin::vert_player_dist:
            return player_y - py;
        case monster_builtin::facing_player:
            return toward_player == m.facing() ? 1 : 0;
        case monster_builtin::player_facing_self: {
            const auto* c = dynamic_cast<const creature*>(player.get());
            const bool player_right = c ? c->faces_right() : true;
            return (toward_player != 0) != player_right ? 1 : 0;
        }
        case monster_builtin::player_ducking:
            return player->height() <= 32 ? 1 : 0;
        case monster_builtin::intersects_player:
            return m.intersects(*player) ? 1 : 0;
        default:
            return 0;
    }
}

value MonsterExecutionContext::draw_builtin(std::uint32_t index, std::span<const value> args) {
    if (is(index, monster_builtin::draw_bar)) {
        const std::int32_t dx = args[0].to_int();
        const std::int32_t dy = args[1].to_int();
        const std::int32_t w = args[2].to_int();
        const std::int32_t h = args[3].to_int();
        const auto colour = static_cast<std::uint32_t>(args[4].to_int());
        // Only the "draw" event has somewhere to draw.
        if (target_)
            target_->fill_rect(monster_context_subpixel(x_ + std::int64_t{256} * dx),
                               monster_context_subpixel(y_ + std::int64_t{256} * dy),
                               monster_context_subpixel(std::int64_t{256} * w),
                               monster_context_subpixel(std::int64_t{256} * h), colour);
        return 0;
    }
    const std::int32_t top = args[0].to_int();
    if (target_) {
        const std::int32_t y0 = monster_context_subpixel(
            std::int64_t{256} * (std::int64_t{top} - monster_.visual_y_offset()));
        target_->fill_rect(
            monster_context_subpixel(x_ + std::int64_t{256} * (monster_.visual_width() / 2 - 1)),
            y0, 512, monster_context_subpixel(std::int64_t{y_} - y0), 0xFFFFFF);
    }
    return 0;
}

}  // namespace tarvine::corvel
