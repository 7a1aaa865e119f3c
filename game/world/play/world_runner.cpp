#include "game/world/play/world_runner.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/input/quit_exception.hpp"
#include "game/level/level.hpp"
#include "game/script/script_budget.hpp"
#include "game/sound/sound.hpp"
#include "game/world/overland/overland_player.hpp"
#include "game/world/play/world_steps.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

bool world_runner_overland(const Level& level) {
    return (level.flags() & Level::overland) != 0;
}

}  // namespace

world_runner::world_runner(game& state, world_hooks hooks, level_doors& doors,
                           std::function<void()> commands)
    : state_(state),
      hooks_(std::move(hooks)),
      doors_(doors),
      commands_(std::move(commands)),
      activation_(state, hooks_.make_player, arriving_overland_player) {}

void world_runner::update() {
    state_.count_down_overlay();
    if (state_.hint_time() > 0)
        --state_.hint_time();
    state_.keep_previous_view();
    try {
        doors_.tick(state_);
    } catch (const std::exception&) {
        log_message(4, "Exception while updating door states...");
    }
    logged_step("Exception in preupdate...", [&] {
        for (const entity_ref& e : state_.objects())
            if (e->active())
                e->sync_previous_position();
    });
    logged_step("Exception while updating entities...", [&] { update_objects(); });
    state_.update_speech_bubbles();
    enter_pending_levels();
    // Once she has stepped out of the way that led nowhere, arriving there again tries it anew.
    if (!std::exchange(refused_way_asked_, false))
        refused_way_.clear();
    if (state_.game_ended())
        return;
    logged_step("Exception while erasing dead objects...",
                [&] { state_.erase_inactive_objects(); });
    // Past the 32-bit limit the count starts again: the periodic checks that read it go on.
    state_.set_frame(state_.get_frame() == std::numeric_limits<std::int32_t>::max()
                         ? 0
                         : state_.get_frame() + 1);
    logged_step("Exception in fix_view...", [&] { fix_view(); });
    logged_step("Exception in fix_music...", [&] { fix_music(); });
    // Saved at the end of the tick, with her where she came in and with what the entry did (its
    // save point, the shop's trade): one save for the tick's changes of level, never one with her
    // on the edge of the room she left.
    save_request asked = state_.take_save_request();
    asked.save = std::exchange(entered_, false);
    if (hooks_.end_of_tick_saves)
        logged_step("Exception while saving the game...", [&] { hooks_.end_of_tick_saves(asked); });
    if (commands_)
        commands_();
}

void world_runner::update_objects() {
    if (state_.game_var("player_phase") != 0) {
        if (const entity_ref& player = state_.get_player())
            player->update();
        return;
    }
    const script_share share;
    // Updates may add objects; those wait for the next tick.
    const std::vector<entity_ref> objects = state_.objects();
    for (const entity_ref& e : objects) {
        try {
            if (object_in_range(*e)) {
                e->update();
                if (object_in_range(*e))
                    continue;
            }
            e->deactivate();
        } catch (const quit_exception&) {
            throw;
        } catch (...) {
            const entity& updated = *e;
            log_message(4, "Exception while updating entity %p of type %s...",
                        static_cast<const void*>(e.get()), typeid(updated).name());
            throw;
        }
    }
    report_skipped_scripts(state_, share, "tick");
}

void world_runner::enter_pending_levels() {
    int changes = 0;
    // While she lies dead, a change of level asked for (a script's, or her walking off the room's
    // edge in the tick she is struck) waits, as a save point does: the room entered would bring
    // her in alive, with no death menu to come. "Try again" then drops it with the rest of the
    // state she died in, so that she stands where she came into the room, as the player expects.
    while (!state_.pending_level_name().empty() && state_.points().hp != 0) {
        if (changes++ == max_level_changes_per_tick) {
            log_message(4, "Too many changes of level in one tick; staying in '%s'",
                        state_.current_level_name());
            state_.enter_level("", 0);
            return;
        }
        // Taken out first: the level's entry may ask for another.
        const std::string name = state_.pending_level_name();
        const std::int32_t entry = state_.pending_entry();
        state_.enter_level("", 0);
        // A game that a script ended enters nothing more.
        if (state_.game_ended())
            return;
        // A way out that leads nowhere is asked for again every tick she stands in it: it is
        // tried once per arrival, and nothing is saved for it.
        const std::string way = name + ":" + std::to_string(entry);
        if (way == refused_way_) {
            refused_way_asked_ = true;
            continue;
        }
        std::shared_ptr<const Level> level = playable_level(name, false);
        if (!level) {
            refused_way_ = way;
            refused_way_asked_ = true;
            continue;
        }
        logged_step("Exception while entering level...",
                    [&] { enter_playable_level(name, entry, level); });
        entered_ = true;
    }
}

std::shared_ptr<const Level> world_runner::playable_level(const std::string& name,
                                                          bool always_log) {
    std::shared_ptr<const Level> level;
    std::string reason;
    try {
        level = hooks_.find_level(name);
    } catch (const std::exception& e) {
        reason = std::string(": ") + e.what();
    }
    if (!level && (always_log || state_.first_report("level " + name)))
        log_message(4, "Cannot enter level '%s'%s", name, reason);
    return level;
}

bool world_runner::object_in_range(const entity& object) const {
    if (object.is_always_active())
        return true;
    const cell_window& w = state_.keep_window();
    constexpr std::int64_t cell = 8192;
    const auto fine = [](std::int64_t v) { return v * 32; };
    const entity::fine_bounds k = object.bounds_fine();
    return fine(k.left) < w.x1 * cell && w.x0 * cell < fine(k.right) && fine(k.top) < w.y1 * cell &&
           w.y0 * cell < fine(k.bottom);
}

void world_runner::fix_view() {
    const TileMap* map = state_.primary_map();
    if (const entity_ref& player = state_.get_player()) {
        const std::int32_t px = fine_to_pixel(player->x());
        const std::int32_t py = fine_to_pixel(player->y());
        // The view follows her once she is more than 80 pixels across or 120 up or down from its
        // middle.
        const std::int32_t cx = px - canvas_width / 2, cy = py - canvas_height / 2;
        std::int32_t x = state_.view_x();
        std::int32_t y = state_.view_y();
        if (cx - x > 80)
            x = cx - 80;
        else if (cx - x < -80)
            x = cx + 80;
        if (cy - y > 120)
            y = cy - 120;
        else if (cy - y < -120)
            y = cy + 120;
        state_.scroll_view(x - state_.view_x(), y - state_.view_y());
    }
    const std::int32_t max_x = map ? std::max(map->pixel_width() - canvas_width, 0) : 0;
    const std::int32_t max_y = map ? std::max(map->pixel_height() - canvas_height, 0) : 0;
    state_.scroll_view(std::clamp(state_.view_x(), 0, max_x) - state_.view_x(),
                       std::clamp(state_.view_y(), 0, max_y) - state_.view_y());
    if (const auto& level = state_.get_current_level())
        activation_.spawn_near_view(*level);
}

void world_runner::fix_music() {
    for (const entity_ref& e : state_.objects())
        if (e->active())
            if (auto piece = e->music()) {
                play_music(piece);
                return;
            }
    const auto& level = state_.get_current_level();
    if (!level || level->music().empty())
        stop_music();
    else
        play_music(get_music(level->music()));
}

bool world_runner::change_level(const std::string& name, std::int32_t entry) {
    // Fetched before anything changes: a level that cannot be played leaves the game as it was.
    const std::shared_ptr<const Level> level = playable_level(name, true);
    return level && enter_playable_level(name, entry, level);
}

bool world_runner::enter_playable_level(const std::string& name, std::int32_t entry,
                                        const std::shared_ptr<const Level>& level) {
    std::int32_t sx = canvas_width / 2;
    std::int32_t sy = canvas_height / 2;
    if (const entity_ref& player = state_.get_player()) {
        sx = fine_to_pixel(player->x()) - state_.view_x();
        sy = fine_to_pixel(player->y()) - state_.view_y();
    }
    logged_step("Exception clearing level...", [&] {
        for (const entity_ref& e : state_.objects())
            e->deactivate();
        // Gone now rather than at the tick's end: the level entered holds its own objects, and
        // those of the level left would count against its bound.
        state_.erase_inactive_objects();
    });
    state_.spawn_window() = {};
    state_.keep_window() = {};
    state_.triggered_cells().clear();
    state_.set_current_level_name(name);
    state_.set_current_level(level);
    state_.reset_doors();
    if (!world_runner_overland(*level))
        state_.open_door(entry);  // numbers outside 0..15 name no door and open none
    // The messages held back in the level left are counted before the next level's, unless
    // the levels change faster than the log lets its stretches end.
    log_stretch_may_end();
    // Before the level's entry script, which may hold the game in a menu.
    log_message(1, "Entering level '%s' by entry %s", name, entry);
    const auto settle_view = [&] {
        if (const entity_ref& player = state_.get_player())
            state_.set_view(fine_to_pixel(player->x()) - sx, fine_to_pixel(player->y()) - sy);
        fix_view();
        state_.set_view(state_.view_x(), state_.view_y());
    };
    try {
        logged_step("Exception activating level...", [&] { activation_.activate(*level, entry); });
    } catch (const quit_exception&) {
        // The heroine stands in the new level already: the save on the way out shows her there.
        settle_view();
        throw;
    }
    settle_view();
    if (const entity_ref& player = state_.get_player())
        log_message(1, "The heroine arrived at (%s, %s)", fine_to_pixel(player->x()),
                    fine_to_pixel(player->y()));
    return true;
}

}  // namespace tarvine::corvel
