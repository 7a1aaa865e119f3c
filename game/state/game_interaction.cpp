#include "game/state/game_interaction.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/input/input.hpp"
#include "game/input/quit_exception.hpp"
#include "game/level/level.hpp"
#include "game/level/level_library.hpp"
#include "game/minimap/minimap_cache.hpp"
#include "game/screens/inventory_menus.hpp"
#include "game/script/script_budget.hpp"
#include "game/sound/sound.hpp"
#include "game/state/debug_menus.hpp"
#include "game/state/saved_game.hpp"
#include "game/ui/font.hpp"
#include "game/ui/text_block.hpp"
#include "game/ui/window.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/play/level_drawing.hpp"
#include "game/world/play/spell_icon.hpp"
#include "game/world/play/status_bar.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/sdl/sdl_key_codes.hpp"
#include "tarvine/util/unicode.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t hint_ticks = 128;
constexpr std::uint32_t default_text_colour = 0xffffffff;

// Runs one step of the tick or the frame; its failure is logged under the step's name and goes on.
// A quit request is how the player leaves, not a failure of the step it passes through.
template <class Step>
void logged_step(const char* message, Step&& step) {
    try {
        step();
    } catch (const quit_exception&) {
        throw;
    } catch (...) {
        log_message(4, message);
        throw;
    }
}

bool overland(const Level& level) {
    return (level.flags() & Level::overland) != 0;
}

struct quick_use_key {
    std::int32_t key;
    const char* item;
};
constexpr std::array<quick_use_key, 6> quick_use_keys{{{'0', "HEALING_POTION"},
                                                       {'1', "ICE_MAGIC"},
                                                       {'2', "ELECTRICAL_MAGIC"},
                                                       {'3', "FIRE_MAGIC"},
                                                       {'4', "SHADOW_MAGIC"},
                                                       {'9', "MANA_POTION"}}};

}  // namespace

game_hooks default_game_hooks() {
    return {get_level,
            create_player,
            [] { game_saves().auto_save(); },
            [] { game_saves().restore_state_snapshot(); },
            game_screens(),
            [] { game_saves().take_state_snapshot(); },
            [] { game_saves().save_and_wait(); }};
}

std::string save_failure_text(const std::string& file, const std::string& reason) {
    return "The game could not be saved.\n" + file + ": " + reason +
           "\nFree some space (or make the folder writable) and try again. Quitting now loses "
           "what was played since the last save.";
}

std::string pause_menu_title(std::int32_t chapter, std::int32_t difficulty) {
    static constexpr std::array<const char*, 7> chapters{"I", "II", "III", "IV", "V", "VI", "VII"};
    static constexpr std::array<const char*, 3> difficulties{"Easy", "Normal", "Hard"};
    // A new game stores the index of the chapter chosen in its menu, 0 for "Chapter I".
    const char* c =
        chapter >= 0 && chapter <= 6 ? chapters[static_cast<std::size_t>(chapter)] : "?";
    const char* d = difficulty >= 0 && difficulty <= 2
                        ? difficulties[static_cast<std::size_t>(difficulty)]
                        : "?";
    return std::string("Chapter ") + c + " - " + d;
}

game_runner::game_runner(game& state, game_hooks hooks, level_doors& doors)
    : state_(state),
      hooks_(std::move(hooks)),
      doors_(doors),
      activation_(state, hooks_.make_player) {}

void game_runner::update() {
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
    // A snapshot asked for while the heroine is dead waits for "Try again" to bring her back.
    if (state_.points().hp != 0 && state_.snapshot_requested()) {
        if (hooks_.take_snapshot)
            logged_step("Exception saving game snapshot...", [&] { hooks_.take_snapshot(); });
        state_.clear_snapshot_request();
    }
    // While someone speaks, the keys answer the bubble.
    if (state_.points().hp != 0 && state_.speech_bubbles().empty())
        run_commands();
    run_typed_keys();
    if (state_.points().hp == 0)
        run_death_menu();
}

void game_runner::update_objects() {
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
            log_message(4, "Exception while updating entity %p of type %s...",
                        static_cast<const void*>(e.get()), typeid(*e).name());
            throw;
        }
    }
    report_skipped_scripts(share, "tick");
}

void game_runner::report_skipped_scripts(const script_share& share, const char* stretch) {
    if (share.skipped() != 0 && state_.first_report("script share " + state_.current_level_name()))
        log_message(4,
                    "The scripts of level '%s' took more than %s steps in one %s: %s of their "
                    "runs were skipped",
                    state_.current_level_name(), script_share::tick_steps, stretch,
                    share.skipped());
}

void game_runner::enter_pending_levels() {
    int changes = 0;
    while (!state_.pending_level_name().empty()) {
        if (changes++ == max_level_changes_per_tick) {
            log_message(4, "Too many changes of level in one tick; staying in '%s'",
                        state_.current_level_name());
            state_.enter_level("", 0);
            return;
        }
        // Taken out before the save: saving a dead heroine's game goes back to the snapshot,
        // which has no level pending.
        const std::string name = state_.pending_level_name();
        const std::int32_t entry = state_.pending_entry();
        state_.enter_level("", 0);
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
        logged_step("Exception while auto-saving...", [&] { hooks_.auto_save(); });
        if (state_.game_ended())
            return;
        logged_step("Exception while entering level...",
                    [&] { enter_playable_level(name, entry, level); });
    }
}

std::shared_ptr<const Level> game_runner::playable_level(const std::string& name, bool always_log) {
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

bool game_runner::object_in_range(const entity& object) const {
    if (object.is_always_active())
        return true;
    const cell_window& w = state_.keep_window();
    constexpr std::int64_t cell = 8192;
    const auto fine = [](std::int32_t v) { return std::int64_t{v} * 32; };
    return fine(object.left_fine()) < w.x1 * cell && w.x0 * cell < fine(object.right_fine()) &&
           fine(object.top_fine()) < w.y1 * cell && w.y0 * cell < fine(object.bottom_fine());
}

void game_runner::fix_view() {
    const TileMap* map = state_.primary_map();
    if (const entity_ref& player = state_.get_player()) {
        const std::int32_t px = fine_to_pixel(player->x());
        const std::int32_t py = fine_to_pixel(player->y());
        std::int32_t x = state_.view_x();
        std::int32_t y = state_.view_y();
        if (px - 320 - x > 80)
            x = px - 400;
        else if (px - 320 - x < -80)
            x = px - 240;
        if (py - 240 - y > 120)
            y = py - 360;
        else if (py - 240 - y < -120)
            y = py - 120;
        state_.scroll_view(x - state_.view_x(), y - state_.view_y());
    }
    const std::int32_t max_x = map ? std::max(map->pixel_width() - 640, 0) : 0;
    const std::int32_t max_y = map ? std::max(map->pixel_height() - 480, 0) : 0;
    state_.scroll_view(std::clamp(state_.view_x(), 0, max_x) - state_.view_x(),
                       std::clamp(state_.view_y(), 0, max_y) - state_.view_y());
    if (const auto& level = state_.get_current_level())
        activation_.spawn_near_view(*level);
}

void game_runner::fix_music() {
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

bool game_runner::change_level(const std::string& name, std::int32_t entry) {
    // Fetched before anything changes: a level that cannot be played leaves the game as it was.
    const std::shared_ptr<const Level> level = playable_level(name, true);
    return level && enter_playable_level(name, entry, level);
}

bool game_runner::enter_playable_level(const std::string& name, std::int32_t entry,
                                       const std::shared_ptr<const Level>& level) {
    std::int32_t sx = 320;
    std::int32_t sy = 240;
    if (const entity_ref& player = state_.get_player()) {
        sx = fine_to_pixel(player->x()) - state_.view_x();
        sy = fine_to_pixel(player->y()) - state_.view_y();
    }
    logged_step("Exception clearing level...", [&] {
        for (const entity_ref& e : state_.objects())
            e->deactivate();
    });
    state_.spawn_window() = {};
    state_.keep_window() = {};
    state_.triggered_cells().clear();
    state_.set_current_level_name(name);
    state_.set_current_level(level);
    state_.reset_doors();
    if (!overland(*level))
        state_.open_door(entry);  // numbers outside 0..15 name no door and open none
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

void game_runner::run_commands() {
    if (Input::pressed(Input::inventory))
        run_inventory_menu(state_.get_inventory());
    if (Input::pressed(Input::menu)) {
        // Saved as the pause menu opens, whatever is chosen in it: this save is the one that
        // "Save and quit" keeps.
        hooks_.auto_save();
        run_pause_menu();
    }
}

void game_runner::run_pause_menu() {
    const std::string title =
        pause_menu_title(state_.game_var("chapter"), state_.game_var("difficulty"));
    switch (menu_box(title, {"Save and quit", "Settings", "Instructions"}, 0)) {
        case 0:
            // "Save and quit": the game was saved as the menu opened (run_commands); this save,
            // waited for, tells whether the progress is on disk before the game ends.
            if (saved_for_quit())
                state_.end_game();
            break;
        case 1:
            hooks_.screens.settings();
            break;
        case 2:
            hooks_.screens.help(0);
            break;
        default:
            break;
    }
}

void game_runner::run_typed_keys() {
    for (int key = Input::next_key(); key != -1; key = Input::next_key()) {
        if (key == sdl::key_f1) {
            hooks_.screens.help(0);
            continue;
        }
        if (!state_.speech_bubbles().empty())
            continue;
        // The debug menus open only with up held, so that a stray function key does nothing.
        if (key == sdl::key_f11 || key == sdl::key_f12) {
            if (Input::held(Input::up)) {
                if (key == sdl::key_f11)
                    show_game_variables(state_);
                else
                    run_free_item_cheat_menu(state_.get_inventory());
            }
            continue;
        }
        const auto* quick = std::find_if(quick_use_keys.begin(), quick_use_keys.end(),
                                         [&](const quick_use_key& q) { return q.key == key; });
        if (quick != quick_use_keys.end()) {
            if (state_.points().hp != 0)
                state_.use_item(quick->item);
        } else
            state_.hint_time() = hint_ticks;
    }
}

void game_runner::run_death_menu() {
    if (!Input::pressed(Input::any))
        return;
    if (pulldown_menu_box({"Try again", "Quit"}, 0) == 0) {
        hooks_.restore_snapshot();
        return;
    }
    if (saved_for_quit())
        state_.end_game();
}

bool game_runner::saved_for_quit() {
    for (;;) {
        try {
            if (hooks_.save_and_wait)
                hooks_.save_and_wait();
            else
                hooks_.auto_save();
            return true;
        } catch (const std::filesystem::filesystem_error& e) {
            const std::string file = native_path_to_utf8(e.path1());
            const std::string reason = e.code().message();
            log_message(4, "Cannot save the game to '%s': %s", file, reason);
            const int choice =
                menu_box(save_failure_text(file, reason),
                         {"Try again", "Quit without saving", "Back to the game"}, 0);
            if (choice == 1)
                return true;
            if (choice != 0)
                return false;
        }
    }
}

draw_context game_runner::make_draw_context(std::int32_t fraction) const {
    return frame_draw_context(state_, state_.get_frame(), fraction);
}

void game_runner::draw_objects(const draw_context& context) {
    const script_share share;
    logged_step("Exception in game::draw_objects...",
                [&] { draw_active_objects(state_, context); });
    report_skipped_scripts(share, "frame");
}

void game_runner::draw(const draw_context& context) {
    state_.boss_bar_count() = 0;
    if (const auto& level = state_.get_current_level()) {
        std::int32_t held = 0;
        push_global_draw_flags(held, state_.game_var("player_phase") != 0 ? tile_monochrome : 0);
        try {
            draw_level(*level, state_, doors_, context, [&] { draw_objects(context); });
        } catch (...) {
            pop_global_draw_flags(held);
            log_message(4, "Exception caught while drawing level...");
            throw;
        }
        pop_global_draw_flags(held);
    }
    state_.minimap().draw(game_minimap_cache());
    draw_points();
    draw_spell_icon(state_.get_inventory(), 16, 48, state_.get_frame());
    for (const entity_ref& e : state_.objects())
        if (e->active())
            e->draw_overlay(context);
    if (state_.overlay_time() != 0)
        if (const text_block* block = state_.overlay_block())
            block->draw(320 - block->width() / 2, 240 - block->height() / 2, default_text_colour);
    if (state_.hint_time() != 0) {
        static const text_block hint("Press F1 for help", 600, load_default_font(16));
        hint.draw(320 - hint.width() / 2, 456, default_text_colour);
    }
}

void game_runner::draw_points() {
    // On the easiest difficulty the bars show half the numbers.
    const std::int32_t s = state_.game_var("difficulty") == 0 ? 1 : 0;
    const player_points& p = state_.points();
    try {
        draw_status_bar(16, 16, status_bar_kind::hit_points, false, p.mhp >> s, p.hp >> s);
        draw_status_bar(16, 32, status_bar_kind::magic, false, p.mmp >> s, p.mp >> s);
    } catch (const std::exception& e) {
        // Data without the bars' pictures still plays; one report is enough.
        if (!bars_missing_reported_)
            log_message(4, "Cannot draw the status bars: %s", std::string(e.what()));
        bars_missing_reported_ = true;
    }
}

GameInteraction::GameInteraction(game& state, game_hooks hooks, door_output& doors)
    : state_(state), doors_(doors), runner_(state, std::move(hooks), doors_) {}

void GameInteraction::draw(int interpolation) const {
    logged_step("Exception in game::draw...",
                [&] { runner_.draw(runner_.make_draw_context(interpolation)); });
}

int GameInteraction::update() {
    logged_step("Exception in game::update...", [&] { runner_.update(); });
    return !state_.get_player() || state_.game_ended() ? 1 : 0;
}

void run_game(game& state, game_hooks hooks) {
    const std::function<void()> auto_save = hooks.auto_save;
    try {
        GameInteraction running(state, std::move(hooks));
        run_interaction(running);
    } catch (const quit_exception&) {
        if (state.get_player() && !state.game_ended() && state.auto_save_allowed())
            auto_save();
        throw;
    }
    stop_music();
}

}  // namespace tarvine::corvel
