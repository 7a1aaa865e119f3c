/*
 * Paints the picture from back to front: the level first, then the minimap, the bars and the texts
 * over it. The same draw context goes to the level, to the objects and to their overlays, so all
 * of them show one moment between two ticks. The objects are drawn from a callback that draw_level
 * gets, which puts them inside the level's own drawing.
 */
#include "game/world/play/world_frame.hpp"

#include <exception>
#include <string>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_draw_flags.hpp"
#include "game/minimap/minimap_cache.hpp"
#include "game/script/script_budget.hpp"
#include "game/ui/font.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/play/spell_icon.hpp"
#include "game/world/play/world_steps.hpp"
#include "game/world/stage/level_drawing.hpp"
#include "game/world/stage/status_bar.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::uint32_t world_frame_text_colour = 0xffffffff;

}  // namespace

draw_context world_frame::make_draw_context(std::int32_t fraction) const {
    return frame_draw_context(state_, state_.get_frame(), fraction);
}

void world_frame::draw_objects(const draw_context& context) {
    // Made before the drawing and still in scope at the report, which reads it.
    const script_share share;
    logged_step("Exception in game::draw_objects...",
                [&] { draw_active_objects(state_, context); });
    report_skipped_scripts(state_, share, "frame");
}

void world_frame::draw(const draw_context& context) {
    state_.boss_bar_count() = 0;
    if (const auto& level = state_.get_current_level()) {
        std::int32_t held = 0;
        // Pushed even when it adds no flag, so that each way out has one matching pop. While this
        // phase lasts, world_runner::update_objects updates the player alone.
        push_global_draw_flags(held, state_.game_var("player_phase") != 0 ? tile_monochrome : 0);
        try {
            draw_level(*level, state_, doors_, context, [&] { draw_objects(context); });
        } catch (...) {
            // The flags are global: left pushed, they would colour whatever is drawn after the
            // exception.
            pop_global_draw_flags(held);
            log_message(4, "Exception caught while drawing level...");
            throw;
        }
        pop_global_draw_flags(held);
    }
    // Drawn after the pop, so the monochrome flag does not reach the minimap or what follows.
    state_.minimap().state().draw(game_minimap_cache());
    draw_points();
    draw_spell_icon(state_.get_inventory(), 16, 48, state_.get_frame());
    for (const entity_ref& e : state_.objects())
        if (e->active())
            e->draw_overlay(context);
    if (state_.overlay_time() != 0)
        if (const text_block* block = state_.overlay_block())
            block->draw(canvas_width / 2 - block->width() / 2,
                        canvas_height / 2 - block->height() / 2, world_frame_text_colour);
    if (state_.hint_time() != 0) {
        // Laid out at each draw: a block kept for the run would hold its font past the
        // registry's clearing at SDL's shut-down.
        const text_block hint("Press F1 for help", 600, load_default_font(16));
        // Centred across, with its top 24 pixels above the canvas's lower edge.
        hint.draw(canvas_width / 2 - hint.width() / 2, canvas_height - 24, world_frame_text_colour);
    }
}

// A shift by one halves both numbers of a bar: 75 of 100 is drawn as 37 of 50, and the stored
// points stay as they are.
void world_frame::draw_points() {
    // On the easiest difficulty the bars show half the numbers.
    const std::int32_t s = state_.game_var("difficulty") == 0 ? 1 : 0;
    const player_points& p = state_.points();
    // One try holds both bars, so a failure in the first skips the second for this frame. The next
    // frame tries again; the flag only silences the log.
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

}  // namespace tarvine::corvel
