/*
 * Puts the player into a newly current level and runs the level's handlers for map cells as the
 * view nears them. activate runs the entry handler before arrive, so that handler can still change
 * the overland variables that decide where the figure stands. spawn_near_view compares the window
 * around the view with the previous one, kept in the game state, and hands the new cells to
 * spawn_at_cell, which filters them by flag and difficulty. All handlers go through run_handler,
 * where script errors become log lines.
 */
#include "game/world/stage/level_activation.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "game/gfx/canvas.hpp"
#include "game/gfx/tile_map.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/input/quit_exception.hpp"
#include "game/level/level.hpp"
#include "game/script/generic_execution_context.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

// Rounds down where C++ division rounds toward zero, for a positive b. With a = -1 and b = 32, q
// is 0 and 0 > -1, so the result is -1; plain division would put pixels just left of the map into
// cell 0.
std::int32_t level_activation_floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return static_cast<std::int32_t>(q * b > a ? q - 1 : q);
}

bool overland(const Level& level) {
    return (level.flags() & Level::overland) != 0;
}

// 0 for a map without a tile set, which puts every position computed from it in the first column.
std::int32_t tile_width(const TileMap& map) {
    return map.tile_set() ? map.tile_set()->tile_width() : 0;
}
std::int32_t tile_height(const TileMap& map) {
    return map.tile_set() ? map.tile_set()->tile_height() : 0;
}

// A script error in a room's handler is the data's fault, not the player's: it costs a log line
// naming the room and the handler, and the level goes on without what the handler would have done.
void run_handler(const std::string& level_name, const char* handler_name,
                 const script_function& handler, value arg, std::span<const value> arguments) {
    GenericExecutionContext context(nullptr, std::move(arg));
    try {
        // Only exceptions derived from std::exception end here. The catch of quit_exception in
        // activate can work only while that type is not one of them.
        handler.run(context, arguments);
    } catch (const std::exception& error) {
        context.log_error(
            format_string("level handler '%s' of level '%s'", handler_name, log_quote(level_name)),
            error);
    }
}

std::string hex_byte(std::uint32_t code) {
    static constexpr char digits[] = "0123456789abcdef";
    return {digits[(code >> 4) & 15], digits[code & 15]};
}

// The upper bounds are exclusive, so an empty window contains no cell and a fresh one excludes
// nothing.
bool contains(const cell_window& w, std::int32_t x, std::int32_t y) {
    return x >= w.x0 && x < w.x1 && y >= w.y0 && y < w.y1;
}

}  // namespace

// Sums are made in 64 bits, so a margin cannot overflow them. With view_x 1000 and mx 320 the
// columns run from 680 / 32 = 21 up to, but not including, 1960 / 32 = 61. A view far off the map
// gives x0 >= x1 or y0 >= y1, which callers must take as empty.
cell_window view_cell_window(std::int32_t view_x, std::int32_t view_y, std::int32_t mx,
                             std::int32_t my, std::int32_t width, std::int32_t height) {
    return {std::max(level_activation_floor_div(std::int64_t{view_x} - mx,
                                                level_activation::cell_pixels),
                     0),
            std::max(level_activation_floor_div(std::int64_t{view_y} - my,
                                                level_activation::cell_pixels),
                     0),
            std::min(level_activation_floor_div(std::int64_t{view_x} + mx + canvas_width,
                                                level_activation::cell_pixels),
                     width),
            std::min(level_activation_floor_div(std::int64_t{view_y} + my + canvas_height,
                                                level_activation::cell_pixels),
                     height)};
}

void level_activation::activate(const Level& level, std::int32_t entry) {
    state_.set_location_name(level.display_name());
    if (level.on_entry()) {
        try {
            const game::level_data_turn levels_own(state_);
            run_handler(state_.current_level_name(), "entry", *level.on_entry(), value(entry), {});
        } catch (const quit_exception&) {
            // The window was closed in a screen the entry opened (the shop's menus): the game
            // saved on the way out must have the heroine in the level she entered.
            arrive(level, entry);
            throw;
        }
        // The title offers every chapter up to the furthest one reached, in any game.
        const std::int32_t chapter = state_.game_var("chapter");
        // The record only rises: with 5 stored, a new game in chapter 1 leaves it at 5.
        if (chapter > max_chapter(config_))
            config_.set_value(config_.section("general"), "max_chapter", std::to_string(chapter));
    }
    arrive(level, entry);
}

void level_activation::arrive(const Level& level, std::int32_t entry) {
    // The cast turns a negative entry into a huge number, so -1 is not taken for 0 or 1 but goes
    // on to the cell search, where its low byte 0xff is the code looked for.
    if (overland(level) && static_cast<std::uint32_t>(entry) <= 1) {
        const std::int32_t x = state_.game_var("overland_player_x");
        const std::int32_t y = state_.game_var("overland_player_y");
        const std::int32_t direction = state_.game_var("overland_player_dir");
        place_overland_player(x, y, direction);
        return;
    }
    place_player(level, entry);
}

void level_activation::place_overland_player(std::int32_t column, std::int32_t row,
                                             std::int32_t direction) {
    // The centre of the cell: column 3 gives 3 * 32 + 16 = 112.
    const std::int64_t x = std::int64_t{column} * cell_pixels + cell_pixels / 2;
    const std::int64_t y = std::int64_t{row} * cell_pixels + cell_pixels / 2;
    entity_ref figure =
        make_figure_(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), direction);
    // The old player must be fetched before set_player replaces it. The comparison keeps a factory
    // that returns the present player from having it switched off.
    if (const entity_ref& previous = state_.get_player(); previous && previous != figure)
        previous->set_active(false);
    state_.set_player(figure);
    state_.add_object(std::move(figure));
}

void level_activation::place_player(const Level& level, std::int32_t entry) {
    const TileMap* map = level.primary().get();
    // Bit 0x400 in the entry asks for no placing: no cell matches, and the code after the scan
    // brings back the player the game had.
    const bool places = !overland(level) && (entry & 0x400) == 0;
    // Only doors 0-15 lead in; any other entry finds no cell and no door record.
    const bool door = entry >= 0 && entry < Level::door_count;
    std::int32_t matches = 0;
    std::optional<map_cell_position> arrival;  // the last overland cell found
    for (std::int32_t y = 0; map && y < map->height(); ++y)
        for (std::int32_t x = 0; x < map->width(); ++x) {
            const std::uint32_t code = map->get_map_code(x, y);
            // Door 3 is looked for as code 19 on an ordinary level; on an overland level entry
            // 0x105 looks for code 5.
            const bool match = overland(level) ? code == (static_cast<std::uint32_t>(entry) & 0xff)
                                               : places && door && code == 16u + entry;
            if (!match)
                continue;
            // The scan goes on after a match. On an ordinary level each further cell makes another
            // player and switches off the one before, so the last in row order stays.
            if (++matches > 1)
                log_message(4, "During level activation: multiple player spawns");
            if (overland(level)) {
                arrival = {x, y};
                continue;
            }
            entity_ref previous = state_.get_player();
            // With tiles 32 pixels wide, 16 is half a tile: column 5 gives 176.
            entity_ref player =
                make_player_(x * tile_width(*map) + 16, y * tile_height(*map) + 16,
                             level.doors()[static_cast<std::size_t>(entry)].entry_dir);
            if (previous && previous != player)
                previous->set_active(false);
            state_.set_player(player);
            state_.add_object(std::move(player));
        }
    // Waiting until the scan is over makes one figure, however many cells carry the code.
    if (arrival) {
        // The way the figure went on before it came here, when that is a way it can face.
        const std::int32_t facing = state_.game_var("overland_player_dir");
        place_overland_player(arrival->first, arrival->second, facing);
    }
    if (matches > 0)
        return;
    log_message(4, "Level activation error: no player spawn");
    if (overland(level)) {
        // The heroine of the level left behind cannot walk an overland map: the figure comes
        // back where it last stood.
        place_overland_player(state_.game_var("overland_player_x"),
                              state_.game_var("overland_player_y"),
                              state_.game_var("overland_player_dir"));
        return;
    }
    // The change of level let the old player go, expecting a new one here; bring it back.
    const entity_ref& player = state_.get_player();
    if (!player) {
        state_.end_game();
        return;
    }
    // The player may have been switched off with the old level, and it may or may not still be
    // listed; the search keeps it from being added twice.
    player->set_active(true);
    const auto& objects = state_.objects();
    if (std::find(objects.begin(), objects.end(), player) == objects.end())
        state_.add_object(player);
}

void level_activation::spawn_at_cell(const Level& level, std::int32_t x, std::int32_t y) {
    const TileMap* map = level.primary().get();
    if (!map)
        return;
    std::uint32_t code = map->get_map_code(x, y);
    if (code <= 15)
        return;
    // Cell (5, 2) gives (5 + 8192) * 8 = 65576. Ids stay distinct while x is below 4096, and fit
    // 32 bits while y is also below 65536. They depend on the position alone, so changing a cell's
    // code keeps its flag.
    const std::int32_t id = static_cast<std::int32_t>((std::int64_t{x} + std::int64_t{4096} * y) *
                                                      8);  // the flag the spawned object holds
    if (state_.test_flag(id))
        return;
    // On difficulty 2 code 200 becomes 136 before the lookup, so log lines name it 0x88.
    if (code >= 192 && !overland(level)) {
        if (state_.game_var("difficulty") != 2)
            return;
        code -= 64;
    }
    const auto& handler = level.handlers()[code];
    if (handler) {
        // The handler receives the cell's centre and its flag id, in this order: with 32-pixel
        // tiles, cell (5, 2) gives 176, 80 and 65576.
        const value arguments[] = {value(x * tile_width(*map) + tile_width(*map) / 2),
                                   value(y * tile_height(*map) + tile_height(*map) / 2), value(id)};
        const std::string name = "map code 0x" + hex_byte(code);
        const game::level_data_turn levels_own(state_, id);
        run_handler(state_.current_level_name(), name.c_str(), *handler, value(0), arguments);
    } else if (code >= 32) {
        // Codes 16 to 31 mark door cells, for which having no handler is normal, so they are
        // passed over silently.
        log_message(4, "Unsupported map code: 0x%02x", static_cast<std::int32_t>(code));
    }
}

void level_activation::step_on_cell(const Level& level, std::int32_t x, std::int32_t y) {
    run_step_event(state_.current_level_name(), level, x, y);
}

void run_step_event(const std::string& level_name, const Level& level, std::int32_t x,
                    std::int32_t y) {
    if (level.on_step() && level.primary())
        run_handler(level_name, "step", *level.on_step(),
                    value(static_cast<std::int32_t>(level.primary()->get_map_code(x, y))), {});
}

void level_activation::spawn_near_view(const Level& level) {
    const TileMap* map = level.primary().get();
    if (!map)
        return;
    const cell_window spawn = view_cell_window(state_.view_x(), state_.view_y(), canvas_width / 2,
                                               canvas_height / 2, map->width(), map->height());
    cell_window& last = state_.spawn_window();
    // An empty window leaves the last one as it was; an equal one holds no new cells.
    if (spawn.x0 >= spawn.x1 || spawn.y0 >= spawn.y1 || spawn == last)
        return;
    // Held while the cells' handlers run: whatever they do to the game, the set counts what it
    // takes through its own operations.
    triggered_cell_set& triggered = state_.triggered_cells();
    for (std::int32_t y = spawn.y0; y < spawn.y1; ++y)
        for (std::int32_t x = spawn.x0; x < spawn.x1; ++x) {
            if (contains(last, x, y) || map->get_map_code(x, y) <= 15 || triggered.contains({x, y}))
                continue;
            spawn_at_cell(level, x, y);
            // Cells that spawn_at_cell turned down are marked too. An exception leaving it skips
            // both this mark and the update of the last window, so the cell is still due at the
            // next call.
            triggered.insert({x, y});
        }
    last = spawn;
    // The keep margin is twice the spawn margin, so a view swaying at a cell's edge does not run
    // its handler again. With view_x 1000 spawning starts at column 21, but marks are kept from
    // column 11.
    const cell_window keep = view_cell_window(state_.view_x(), state_.view_y(), canvas_width,
                                              canvas_height, map->width(), map->height());
    state_.keep_window() = keep;
    triggered.erase_if(
        [&](const map_cell_position& c) { return !contains(keep, c.first, c.second); });
}

}  // namespace tarvine::corvel
