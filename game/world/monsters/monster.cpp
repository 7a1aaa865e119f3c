/*
 * Carries a scripted creature from creation through ticks, hits and death, and in and out of
 * saves. Events go through run_event to the current state's handler, while state changes call
 * run_handler directly for the blocks they leave and enter. Size, side, flags and damage masks are
 * read from the current state on demand, so storing a new state_ changes them at once. Handlers
 * can change the state, hit the monster again or release it, so code that follows a handler call
 * reads the state afresh or holds a reference. A created monster must run its init event before
 * its full strength is taken, whereas a loaded one restores both numbers.
 */
#include "game/world/monsters/monster.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/script/cycle_collector.hpp"
#include "game/script/script_budget.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/tick_counter.hpp"
#include "game/world/monsters/monster_context.hpp"
#include "game/world/stage/status_bar.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {
namespace {

constexpr const char* state_out_of_range = "monster state out of range";
// Drowning and touch damage strike every eighth tick.
constexpr std::int32_t strike_period = 8;
// The count of ticks under water stops here; drowning strikes come only after it is full.
constexpr std::int32_t breath_ticks = 32;
constexpr std::int32_t drowning_damage = 2;
// Sixteen units of radiance absorb one point of cold.
constexpr std::int64_t radiance_per_cold = 16;
// Boss bars end at this screen column and stack this far apart from the top.
constexpr std::int32_t boss_bar_right = 624;
constexpr std::int32_t boss_bar_spacing = 16;

// Whether the heroine wears the ring that turns each kill into a point of health and magic.
bool wears_reaper_ring(game& g) {
    // An item's position in the table serves as its number for equipped(). A table without this
    // ring gives false.
    const inventory& items = g.get_inventory();
    const std::vector<item_record>& records = items.table().items();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].name == "RING_REAPER")
            return items.equipped(static_cast<std::int32_t>(i));
    return false;
}

}  // namespace

// The block is passed in instead of taken from state_, because change_state runs handlers of
// parent blocks and of a state not yet stored.
std::int32_t Monster::run_handler(const MonsterStateDesc& desc, monster_event e, const value& arg,
                                  std::int32_t x, std::int32_t y, const draw_context* target) {
    const std::optional<script_function>& handler = desc.handler(e);
    const auto event = static_cast<std::size_t>(e);
    if (!handler || runaways_.switched_off(event))
        return 0;
    // The handler may take the monster's last reference from the game.
    const monster_ref keep(this);
    MonsterExecutionContext context(*this, arg, x, y, target);
    game& g = the_game();
    // Compared with the count after the run, this shows whether the handler asked for a cutscene,
    // even if it raised an error afterwards.
    const std::uint32_t cutscenes = g.cutscene_requests();
    try {
        handler->run(context, {});
        runaways_.finished(event);
    } catch (const std::exception& error) {
        context.log_error(format_string("monster '%s' event '%s'", log_quote(description_->name),
                                        static_cast<std::int32_t>(e)),
                          error);
        // Only running out of steps counts towards switching the handler off. Any other standard
        // error is just logged, and neither finished() nor ran_out() hears of it.
        const auto* out = dynamic_cast<const script_budget_exceeded*>(&error);
        if (out && runaways_.ran_out(event, g.get_frame(), out->granted()))
            log_message(4,
                        "Monster '%s' at (%s, %s): its '%s' handler ran out of steps on %s ticks "
                        "in a row and is switched off",
                        description_->name, fine_to_pixel(this->x()), fine_to_pixel(this->y()),
                        monster_event_name(e),
                        static_cast<int>(runaway_watch<monster_event_count>::ticks_in_a_row));
    }
    if (g.cutscene_requests() == cutscenes)
        runaways_.no_cutscene(event);
    else if (runaways_.played_cutscene(event, g.get_frame()))
        log_message(4,
                    "Monster '%s' at (%s, %s): its '%s' handler played the cutscene '%s' on %s "
                    "ticks in a row and is switched off",
                    description_->name, fine_to_pixel(this->x()), fine_to_pixel(this->y()),
                    monster_event_name(e), g.last_cutscene(),
                    static_cast<int>(runaway_watch<monster_event_count>::ticks_in_a_row));
    return 1;
}

// Keeps only the address of the description, which therefore has to outlive the monster.
Monster::Monster(std::int32_t x, std::int32_t y, std::int32_t flag_id, const std::string& name)
    : creature(x, y, flag_id), description_(&load_monster_description(name)) {}

// Reads in the order serialize writes, so a new field needs a change in both places and a version
// test here.
Monster::Monster(deserializer& in) : creature(in) {
    std::string name;
    in.read_string(name);
    description_ = &load_monster_description(name);
    // The scripts set these to any number, and the game saves them so. The state indexes the
    // description's table, and the game keeps it there.
    in.read_int(hp_).read_int(max_hp_).read_int(facing_).read_int(dy_);
    in.read_int_within(state_, 0, MonsterDescription::state_count - 1, state_out_of_range);
    in.read_int(frame_);
    if (in.version > 4) {
        in.read_int(speed_).read_held(aux_[0]).read_held(aux_[1]);
    } else {
        // In old streams the second integer fills both a slot and the speed: 3 and 7 give slots 3
        // and 7 and speed 7.
        std::int32_t a = 0;
        std::int32_t b = 0;
        in.read_int(a).read_int(b);
        aux_[0] = a;
        aux_[1] = b;
        speed_ = b;
    }
    // After what the members hold.
    in.then(*this, [](Monster& m, deserializer& rest) {
        if (rest.version > 6) {
            rest.read_int(m.underwater_ticks_);
        } else {
            std::int32_t ignored = 0;
            rest.read_int(ignored).read_int(m.underwater_ticks_).read_int(ignored);
        }
    });
}

void Monster::visit_held(held_visitor& visit) const {
    visit.each(aux_);
}

void Monster::drop_held() noexcept {
    // The slots are emptied before the old values are destroyed at the end of the scope, so code
    // set off by their destruction finds the monster already holding nothing.
    const std::array<value, 2> gone = std::exchange(aux_, {});
}

// dying_ and the switched-off handlers are not written, so a loaded monster starts with both at
// their defaults.
void Monster::serialize(serializer& out) const {
    creature::serialize(out);
    out.write_string(description_->name);
    out.write_int(hp_).write_int(max_hp_).write_int(facing_).write_int(dy_).write_int(state_);
    out.write_int(frame_).write_int(speed_);
    out.write_value(aux_[0]).write_value(aux_[1]);
    out.write_int(underwater_ticks_);
}

std::int32_t Monster::run_event(monster_event e, const value& arg, std::int32_t x, std::int32_t y,
                                const draw_context* target) {
    return run_handler(current_state(), e, arg, x, y, target);
}

// Relies on depth being one more than the parent's. From a block at depth 3 to one at depth 2
// under another parent, with a shared root at depth 0, it leaves depths 3, 2 and 1, then enters
// depths 1 and 2. The enter call stands after the recursion so that outer blocks are entered
// before inner ones. Blocks with no common ancestor end the recursion when both parents are null.
void Monster::change_state(const MonsterStateDesc* from, const MonsterStateDesc* to) {
    while (from != to && to->depth < from->depth) {
        run_handler(*from, monster_event::leave_state, 0, 0, 0, nullptr);
        from = from->parent.get();
    }
    if (from == to)
        return;
    if (from->depth < to->depth) {
        change_state(from, to->parent.get());
    } else {
        run_handler(*from, monster_event::leave_state, 0, 0, 0, nullptr);
        change_state(from->parent.get(), to->parent.get());
    }
    run_handler(*to, monster_event::enter_state, 0, 0, 0, nullptr);
}

void Monster::set_state(std::int32_t v) {
    if (v == state_)
        return;
    // The mask keeps the index within 0 to 15: 18 selects state 2. Since the test above sees the
    // unmasked number, 16 in state 0 runs no handlers but still restarts the frame count.
    const std::int32_t n = v & 15;
    change_state(&current_state(), description_->states[static_cast<std::size_t>(n)].get());
    // Stored after the handlers, so they still see the old state number and frame. side_changed
    // follows because alignment() reads the current state.
    state_ = n;
    side_changed();
    frame_ = 0;
}

void Monster::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    // The base class draws first, so the handler's own drawing comes after it.
    creature::draw_subpixel(context, x, y);
    run_event(monster_event::draw, 0, x, y, &context);
}

void Monster::draw_overlay(const draw_context&) {
    if (!current_state().has(monster_flag::boss))
        return;
    // Counting before use puts the first boss's bar at 16 and the second's at 32.
    const std::int32_t n = ++the_game().boss_bar_count();
    draw_status_bar(boss_bar_right, boss_bar_spacing * n, status_bar_kind::boss, true, max_hp_,
                    hp_);
}

void Monster::update() {
    creature::update();
    const MonsterStateDesc& s = current_state();
    const bool cold = effect_type() == damage_type::cold && effect_timer() != 0;
    // A plain corpse stops here and runs no update handler. One with a custom death or a death
    // state goes on, so its scripts can play the death out.
    if (hp_ == 0 && !s.has(monster_flag::custom_death) && !description_->has_death_state) {
        // A frozen body falls until it lands, then shatters at once.
        if (cold && !s.has(monster_flag::no_fall) && apply_gravity())
            set_effect_timer(1);
        return;
    }
    // A chilled monster skips the rest of its tick, so its frame count, breath and handler stand
    // still. With no_freeze it skips only on odd timer values: it acts at 6 and halts at 5. With
    // no_chill it never halts here.
    if (cold && !s.has(monster_flag::no_chill) &&
        ((effect_timer() & 1) != 0 || !s.has(monster_flag::no_freeze))) {
        if (!s.has(monster_flag::no_fall))
            apply_gravity();
        return;
    }
    count_up(frame_);
    // The strike rhythm follows the game's clock, not the monster's. One that enters water at tick
    // 100 fills its count at 131 and takes its first 2 damage at 136, the next multiple of 8.
    const std::int32_t tick = the_game().get_frame();
    if (in_water()) {
        if (underwater_ticks_ < breath_ticks)
            ++underwater_ticks_;
        else if (tick % strike_period == 0)
            damage(drowning_damage, damage_type::drowning);
    } else {
        underwater_ticks_ = 0;
    }
    // Read again instead of using s, because drowning damage may have run a handler that changed
    // the state.
    if (tick % strike_period == 0 && current_state().touch_damage != 0)
        touch_damage();
    run_event(monster_event::update, 0);
}

void Monster::touch_damage() {
    // The reference stays on this block, so one pass deals the same damage and type even if a hit
    // leads to a state change.
    const MonsterStateDesc& s = current_state();
    const auto type = static_cast<damage_type>(s.touch_damage_type);
    if (s.has(monster_flag::damage_all)) {
        // Side 0 counts as -1 here, so such a monster also hurts others of alignment 0 but spares
        // those of -1.
        const std::int32_t side = s.alignment == 0 ? -1 : s.alignment;
        for (const entity_ref& other : touching_objects({box_role::creature, side}))
            if (other.get() != this && other->alignment() != side)
                other->damage(s.touch_damage, type);
        return;
    }
    const entity_ref player = the_game().get_player();
    if (player && intersects(*player))
        player->damage(s.touch_damage, type);
}

// Bit n of the mask stands for damage type n; the & 31 keeps the shift within the 32 bits.
bool Monster::can_be_damaged(damage_type type) const {
    return hp_ > 0 &&
           (current_state().immune & (1u << (static_cast<std::uint32_t>(type) & 31u))) == 0;
}

void Monster::damage(std::int32_t amount, damage_type type) {
    // A hit of nothing, or less, would heal; a hit while the killing one is carried out would
    // kill twice.
    if (hp_ == 0 || amount <= 0 || dying_)
        return;
    // Held in 64 bits so that doubling, or multiplying by 16, cannot overflow.
    std::int64_t hit = amount;
    if (type == damage_type::cold && radiance() != 0) {
        const std::int64_t r = radiance();
        // Radiance 40 against 2 cold pays 32, keeps 8 and stops the hit. This comes before the
        // immunity test, so cold uses up radiance even on an immune monster.
        if (r >= radiance_per_cold * hit) {
            set_radiance(static_cast<std::int32_t>(r - radiance_per_cold * hit));
            return;
        }
        // Rounds up in the monster's favour: radiance 40 takes 3 off a hit of 5, and 31 takes the
        // whole of a hit of 2.
        hit -= (r + radiance_per_cold - 1) / radiance_per_cold;
        if (hit <= 0)
            return;
    }
    const MonsterStateDesc& s = current_state();
    const std::uint32_t m = 1u << (static_cast<std::uint32_t>(type) & 31u);
    if ((s.immune & m) != 0)
        return;
    // Doubling comes before halving, and halving rounds up, so a hit of 5 on a type in both masks
    // stays 5 and a resisted hit of 1 still does 1.
    if ((s.vulnerable & m) != 0)
        hit *= 2;
    if ((s.resist & m) != 0)
        hit = (hit + 1) / 2;
    // Scripts can set negative hit points, which the test for 0 at the top lets through.
    if (hp_ <= 0)
        return;
    // A survivor's damage handler gets 0 and sees the reduced hit points; a killing hit passes 1.
    if (hit < hp_) {
        if (!s.has(monster_flag::no_blood))
            bleed(type, static_cast<std::int32_t>(hit));
        hp_ -= static_cast<std::int32_t>(hit);
        run_event(monster_event::damage, 0);
        return;
    }
    log_message(1, "Monster '%s' killed", description_->name);
    // The handlers below may release the monster, whose members are still used afterwards.
    const monster_ref keep(this);
    dying_ = true;
    run_event(monster_event::damage, 1);
    // Written after the handler, so hit points it gives back do not prevent the death.
    hp_ = 0;
    dying_ = false;
    // A handler that has already made the monster inactive ends matters here, with no death event
    // from this call.
    if (!active())
        return;
    if (description_->has_death_state) {
        // Calls change_state directly, so the frame restarts and on_death runs even if the monster
        // was already in the death state. It stays active afterwards.
        change_state(&current_state(), description_->states[MonsterDescription::death_state].get());
        state_ = MonsterDescription::death_state;
        side_changed();
        frame_ = 0;
        on_death();
    } else if (current_state().has(monster_flag::custom_death)) {
        on_death();
        set_active(false);
    } else {
        die(type);
    }
}

bool Monster::interact() {
    // True means a handler was there and not switched off; what it did or returned does not
    // matter.
    return run_event(monster_event::interact, 0) != 0;
}

void Monster::notify(std::int32_t a, std::int32_t b) {
    // The second number becomes the handler's argument and the first its x: notify(3, 7) gives
    // argument 7 and x 3.
    run_event(monster_event::notify, b, a, 0);
}

void Monster::on_death() {
    set_level_flag(false);
    run_event(monster_event::death, 0);
    game& g = the_game();
    player_points& points = g.points();
    // A heroine at 0 health gains nothing, so a kill cannot revive her. Both points stop at their
    // maximum.
    if (points.hp != 0 && wears_reaper_ring(g)) {
        if (points.mp < points.mmp)
            ++points.mp;
        if (points.hp < points.mhp)
            ++points.hp;
    }
}

std::int32_t Monster::z() const {
    return description_->z;
}
std::int32_t Monster::width() const {
    return current_state().width;
}
std::int32_t Monster::height() const {
    return current_state().height;
}
std::int32_t Monster::corner_cutoff() const {
    return current_state().corner_cutoff;
}
std::int32_t Monster::x_offset() const {
    return current_state().x_offset;
}
std::int32_t Monster::y_offset() const {
    return current_state().y_offset;
}
// Covers all states, so the result stays valid across state changes. One state with a negative
// reach makes the whole answer -1; empty slots are skipped.
std::int32_t Monster::box_reach() const {
    std::int32_t reach = 0;
    for (const monster_state_ptr& s : description_->states) {
        if (!s)
            continue;
        const std::int32_t r = box_reach_of(s->width, s->height, s->x_offset, s->y_offset);
        if (r < 0)
            return -1;
        reach = std::max(reach, r);
    }
    return reach;
}
std::uint32_t Monster::box_roles() const {
    std::uint32_t roles = box_role::creature;
    for (const monster_state_ptr& s : description_->states)
        if (s && s->has(monster_flag::solid))
            roles |= box_role::blocker;
    return roles;
}
std::int32_t Monster::speech_x_offset() const {
    const std::int32_t x = current_state().speech_x;
    if (facing_ != 0)
        return x;
    // The lowest offset has no negation in 32 bits.
    return x == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                         : -x;
}
std::int32_t Monster::speech_y_offset() const {
    return current_state().speech_y;
}
bool Monster::is_solid() const {
    return current_state().has(monster_flag::solid);
}
bool Monster::is_ceiling_crawler() const {
    return current_state().has(monster_flag::ceiling_crawler);
}
bool Monster::can_leave() const {
    return !current_state().has(monster_flag::no_leave);
}
boost::shared_ptr<Sound> Monster::music() const {
    return current_state().music;
}
bool Monster::is_always_active() const {
    return current_state().has(monster_flag::always_active);
}
std::int32_t Monster::alignment() const {
    return current_state().alignment;
}
bool Monster::faces_right() const {
    return facing_ != 0;
}
bool Monster::is_dead() const {
    return hp_ == 0;
}
bool Monster::green_blood() const {
    return current_state().green_splatter;
}

// The layers share one frame count, so they restart together when the state changes.
std::vector<appearance_layer> Monster::appearance_layers() const {
    std::vector<appearance_layer> layers;
    for (const monster_layer& layer : current_state().layers)
        layers.push_back({layer.picture, layer.x_offset, layer.y_offset, frame_, true});
    return layers;
}

monster_ref create_monster_with_id(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                   const std::string& name, const value& init_arg) {
    // The reference must exist before init runs: run_handler takes and drops one of its own, and
    // with no other the monster would be deleted there.
    monster_ref monster(new Monster(x, y, flag_id, name));
    monster->run_event(monster_event::init, init_arg);
    // Has to follow init: a handler that sets 40 hit points gives a maximum of 40, and one that
    // sets none leaves 1.
    monster->take_init_strength();
    return monster;
}

monster_ref create_monster(std::int32_t x, std::int32_t y, const std::string& name,
                           const value& init_arg) {
    return create_monster_with_id(x, y, -1, name, init_arg);
}

}  // namespace tarvine::corvel
