#include "game/world/monsters/monster_context.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "game/script/general_builtins.hpp"
#include "game/world/effects/fire_attack.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/monsters/monster.hpp"

namespace tarvine::corvel {
namespace {

using arguments = std::span<const value>;

// What the built-ins that look at the heroine see.
struct sight {
    Monster& monster;
    const entity& player;
    std::int32_t px;  // the monster's pixel position
    std::int32_t py;
    std::int32_t player_x;  // the heroine's
    std::int32_t player_y;
    std::int32_t toward_player;  // the facing that looks at her: 1 right, 0 left
};

// A built-in that looks at the heroine: 0 when there is none, as there is nothing to look at.
template <value (*Look)(const sight&)>
value looking(MonsterExecutionContext& context, arguments) {
    const entity_ref& player = the_game().get_player();
    if (!player)
        return 0;
    Monster& m = context.monster();
    const std::int32_t px = fine_to_pixel(m.x());
    const std::int32_t player_x = fine_to_pixel(player->x());
    return Look({m, *player, px, fine_to_pixel(m.y()), player_x, fine_to_pixel(player->y()),
                 px < player_x ? 1 : 0});
}

// A script's pixel numbers in 1/256 pixel, kept where the drawing's sums of a position, a size
// and the view stay within 32 bits; anything that far is off the canvas anyway.
std::int32_t monster_context_subpixel(std::int64_t v) {
    constexpr std::int64_t far = std::int64_t{1} << 29;
    return static_cast<std::int32_t>(std::clamp(v, -far, far));
}

// The function of each row, named after its built-in.
namespace run {

using context = MonsterExecutionContext;

value player_is_below(const sight& s) {
    const Monster& m = s.monster;
    return s.player.left() < m.right() && m.left() < s.player.right() && m.top() < s.player.top()
               ? 1
               : 0;
}

value face_player(const sight& s) {
    s.monster.set_facing(s.toward_player);
    return 0;
}

value horiz_player_dist(const sight& s) {
    return s.player_x - s.px;
}

value vert_player_dist(const sight& s) {
    return s.player_y - s.py;
}

value facing_player(const sight& s) {
    return s.toward_player == s.monster.facing() ? 1 : 0;
}

value player_facing_self(const sight& s) {
    const auto* c = dynamic_cast<const creature*>(&s.player);
    const bool player_right = c ? c->faces_right() : true;
    return (s.toward_player != 0) != player_right ? 1 : 0;
}

// Only the "draw" event has somewhere to draw.
value draw_bar(context& c, arguments args) {
    const std::int32_t dx = args[0].to_int();
    const std::int32_t dy = args[1].to_int();
    const std::int32_t w = args[2].to_int();
    const std::int32_t h = args[3].to_int();
    const auto colour = static_cast<std::uint32_t>(args[4].to_int());
    if (const draw_context* target = c.target())
        target->fill_rect(monster_context_subpixel(c.x() + std::int64_t{256} * dx),
                          monster_context_subpixel(c.y() + std::int64_t{256} * dy),
                          monster_context_subpixel(std::int64_t{256} * w),
                          monster_context_subpixel(std::int64_t{256} * h), colour);
    return 0;
}

value draw_thread(context& c, arguments args) {
    const std::int32_t top = args[0].to_int();
    if (const draw_context* target = c.target()) {
        const Monster& m = c.monster();
        const std::int32_t y0 =
            monster_context_subpixel(std::int64_t{256} * (std::int64_t{top} - m.visual_y_offset()));
        target->fill_rect(
            monster_context_subpixel(c.x() + std::int64_t{256} * (m.visual_width() / 2 - 1)), y0,
            512, monster_context_subpixel(std::int64_t{c.y()} - y0), 0xFFFFFF);
    }
    return 0;
}

// Whether no fire wall burns in the game, so a boss may start another.
value there_is_no_inferno(context&, arguments) {
    for (const entity_ref& e : the_game().objects())
        if (e->active() && dynamic_cast<const FireAttack*>(e.get()))
            return 0;
    return 1;
}

value player_ducking(const sight& s) {
    return s.player.height() <= 32 ? 1 : 0;
}

value intersects_player(const sight& s) {
    return s.monster.intersects(s.player) ? 1 : 0;
}

value event(context& c, arguments) {
    return c.x();
}

}  // namespace run

constexpr builtin_kind function = builtin_kind::function;

// Row n is built-in number general_builtins.size() + n, which compiled handlers call it by.
constexpr auto monster_table = std::to_array<monster_builtin>({
    {"player_is_below", function, 0, 0, looking<run::player_is_below>},
    {"face_player", function, 0, 0, looking<run::face_player>},
    {"horiz_player_dist", function, 0, 0, looking<run::horiz_player_dist>},
    {"vert_player_dist", function, 0, 0, looking<run::vert_player_dist>},
    {"facing_player", function, 0, 0, looking<run::facing_player>},
    {"player_facing_self", function, 0, 0, looking<run::player_facing_self>},
    {"draw_bar", function, 5, 5, run::draw_bar},
    {"draw_thread", function, 1, 1, run::draw_thread},
    {"there_is_no_inferno", function, 0, 0, run::there_is_no_inferno},
    {"player_ducking", function, 0, 0, looking<run::player_ducking>},
    {"intersects_player", function, 0, 0, looking<run::intersects_player>},
    {"event", function, 0, 0, run::event},
});
static_assert(builtin_rows_well_formed(monster_table));

}  // namespace

constinit const std::span<const monster_builtin> monster_builtins = monster_table;

MonsterExecutionContext::MonsterExecutionContext(Monster& monster, value arg, std::int32_t x,
                                                 std::int32_t y, const draw_context* target)
    : GenericExecutionContext(object_ref(&monster), std::move(arg)),
      monster_(monster),
      x_(x),
      y_(y) {
    if (target)
        target_ = *target;
}

value MonsterExecutionContext::call_builtin(std::uint32_t index, std::span<value> args) {
    // Below the monster's rows the difference wraps past the table too.
    const std::size_t row = std::size_t{index} - general_builtins.size();
    if (row >= monster_table.size())
        return GenericExecutionContext::call_builtin(index, args);
    return run_builtin(monster_table[row], *this, args);
}

value MonsterExecutionContext::set_builtin_variable(std::int32_t index, const value& v) {
    const std::size_t row = static_cast<std::size_t>(index) - general_builtins.size();
    if (row >= monster_table.size())
        return GenericExecutionContext::set_builtin_variable(index, v);
    return assign_builtin(monster_builtins, row, *this, v);
}

}  // namespace tarvine::corvel
