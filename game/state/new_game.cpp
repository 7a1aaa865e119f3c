/*
 * Takes the player from the title's menu into a game, new or saved. For a new one the order
 * matters: the dialogs run first, then the state is reset, the script fills it in, and
 * start_new_game reads from it the points and the level request that the script left. Leaving a
 * dialog returns before the reset. A level that is missing or cannot be entered ends the game
 * again.
 */
#include "game/state/new_game.hpp"

#include <exception>
#include <string>
#include <vector>

#include "game/config/config.hpp"
#include "game/items/item_table.hpp"
#include "game/level/level_library.hpp"
#include "game/script/generic_execution_context.hpp"
#include "game/state/game_script.hpp"
#include "game/state/save_name_dialog.hpp"
#include "game/state/saved_game.hpp"
#include "game/state/saved_game_dialogs.hpp"
#include "game/state/saved_game_names.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/window.hpp"
#include "game/world/effects/missile_table.hpp"
#include "game/world/effects/particle_table.hpp"
#include "game/world/monsters/monster_description.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t new_game_hint_ticks = 128;
constexpr int chapter_count = 7;

menu chapter_menu() {
    static constexpr const char* names[chapter_count] = {"Chapter I",  "Chapter II", "Chapter III",
                                                         "Chapter IV", "Chapter V",  "Chapter VI",
                                                         "Chapter VII"};
    const int reached = max_chapter();
    menu items;
    for (int i = 0; i < chapter_count; ++i)
        items.add_text_item(names[i], i == 0 || i < reached);
    return items;
}

void new_game(game& state, saved_games& saves, const game_hooks& hooks) {
    state.minimap().reset();
    std::string name;
    // The name is emptied before the dialog asks, so leaving the dialog does not bring the former
    // name back.
    state.set_game_name(name);
    if (!ask_save_name(name))
        return;
    state.set_game_name(name);
    const int difficulty = pulldown_menu_box({"Easy", "Normal", "Hard"}, 1);
    if (difficulty < 0)
        return;
    const int chapter = pulldown_menu_box(chapter_menu());
    if (chapter < 0)
        return;
    reset_for_new_game(state, difficulty, chapter);
    run_new_game_script();
    start_new_game(state, saves, hooks);
}

}  // namespace

void run_new_game_script() {
    const auto& handler = get_game_script().new_game();
    if (!handler)
        return;
    GenericExecutionContext context(nullptr, value(0));
    try {
        handler->run(context, {});
    } catch (const std::exception& e) {
        // What it did up to the error stands: the game starts if it named a level.
        context.log_error("the new game's script in 'game.txt'", e);
    }
}

void reset_for_new_game(game& state, std::int32_t difficulty, std::int32_t chapter) {
    // Nothing of a game played before in the process reaches this one: not its points, overlay
    // or place name, nor how far its random sequence had gone.
    state.start_afresh();
    state.replace_inventory();
    state.begin_game();
    // Set after start_afresh, which would put them back to their starting values. Both are menu
    // indexes, so Normal is 1 and Chapter III is 2.
    state.game_var("difficulty") = difficulty;
    state.game_var("chapter") = chapter;
}

void start_new_game(game& state, saved_games& saves, const game_hooks& hooks) {
    player_points& p = state.points();
    // Filled here and not in the reset, so that maximums changed by the script count.
    p.hp = p.mhp;
    p.mp = p.mmp;
    // Level and entry are copied out before enter_level("", 0) below replaces the request with an
    // empty one.
    const std::string level = state.pending_level_name();
    const std::int32_t entry = state.pending_entry();
    if (level.empty()) {
        log_message(4,
                    "The new game enters no level: the new game's script in 'game.txt' ends with "
                    "no level asked for by enter_level");
        state.end_game();
        return;
    }
    state.enter_level("", 0);
    level_doors doors;
    // The player is looked for only after the level change succeeds; a level entered without one
    // ends the game too.
    if (!world_runner(state, hooks, doors).change_level(level, entry) || !state.get_player()) {
        state.end_game();
        return;
    }
    // The snapshot comes before the request is cleared, so one already asked for is met by this
    // snapshot and not taken twice.
    saves.take_state_snapshot();
    state.clear_snapshot_request();
    state.hint_time() = new_game_hint_ticks;
}

void play_game(game& state, saved_games& saves, const game_hooks& hooks) {
    state.enable_auto_save();
    std::vector<std::string> entries{"New Game"};
    const std::vector<std::string> names = list_saved_games();
    entries.insert(entries.end(), names.begin(), names.end());
    const int chosen = pulldown_menu_box(entries, 0);
    if (chosen < 0)
        return;
    if (chosen == 0)
        new_game(state, saves, hooks);
    else {
        // Entry 0 is "New Game", so the saves are shifted by one: choosing 1 loads names[0].
        const std::string& name = names[static_cast<std::size_t>(chosen - 1)];
        load_offering_backup(saves, name, saved_game_file(name), true);
    }
}

void play_game() {
    play_game(the_game(), game_saves(), default_game_hooks());
}

void forget_game_data() {
    forget_game_script();
    forget_levels_and_areas();
    forget_item_data();
    forget_monster_descriptions();
    forget_particle_types();
    forget_missile_data();
}

}  // namespace tarvine::corvel
