#pragma once

// What the general built-in functions ask of the running game: its state and levels, the world,
// the inventory and the screens. The program installs its implementation once, before its first
// screen, and keeps it for its whole life, between games too, where it answers from the one
// game state; tests install their own. The script language itself knows nothing of those parts.
// Arguments arrive converted; errors of an operation pass through the script to whoever started
// it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/script/execution_context.hpp"
#include "game/script/level_entry.hpp"
#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

class game_services {
public:
    game_services() = default;
    // Services whose variables carry a generation keep it where `vars_generation` points, for
    // as long as they live: scripts read it there, with no call, at every variable they use.
    explicit game_services(const std::uint64_t* vars_generation) noexcept
        : vars_generation_(vars_generation) {}
    game_services(const game_services&) = delete;
    game_services& operator=(const game_services&) = delete;
    virtual ~game_services() = default;

    // Game state.
    // The named game variable, created with 0 when absent; saved with the game.
    virtual std::int32_t& game_var(const std::string& name) = 0;
    // Changes whenever a reference that game_var gave may have gone stale (the variables cleared
    // or read from a saved game, the game replaced), and no two sets of variables share one.
    // Services that cannot tell answer 0.
    std::uint64_t game_vars_generation() const noexcept {
        return vars_generation_ ? *vars_generation_ : 0;
    }
    // game_var, through the place where it was found before while the generation holds; the
    // place is brought up to date.
    std::int32_t& game_var_at(const std::string& name, global_place& place) {
        const std::uint64_t generation = game_vars_generation();
        if (place.owner == this && place.generation == generation && generation != 0) [[likely]]
            return *place.cell;
        return find_game_var(name, place, generation);
    }
    virtual std::int32_t& hp() = 0;
    virtual std::int32_t& max_hp() = 0;
    virtual std::int32_t& mp() = 0;
    virtual std::int32_t& max_mp() = 0;
    // The game's one random sequence: the next output modulo n, or the output itself for n = 0.
    virtual std::uint32_t random(std::uint32_t n) = 0;
    virtual std::int32_t frame() = 0;
    // A save point: the heroine's life and mana made whole, and a state snapshot taken at the
    // game's next step, which saves; while she lies dead, all of it waits until she is brought
    // back.
    virtual void request_save_point() = 0;
    // The game returns to its caller at its next step.
    virtual void end_game() = 0;

    // Levels.
    virtual void set_flag(std::int32_t flag, bool on) = 0;
    // The empty name means the current level.
    virtual void clear_level_flags(const std::string& level) = 0;
    // Carried out by the game's next step.
    virtual void enter_level(const std::string& level, std::int32_t entry) = 0;
    // Doors are numbered 0 to 15.
    virtual void open_door(std::int32_t door) = 0;
    // False while no level is current.
    virtual bool current_level_overland() = 0;
    virtual void set_overlay_text(const std::string& text, std::int32_t ticks) = 0;
    virtual void set_room(const std::string& map, std::int32_t room) = 0;

    // The world.
    virtual std::vector<object_ref> objects() = 0;
    // The objects whose boxes overlap the box from (x1, y1) to (x2, y2), in pixels.
    virtual std::vector<object_ref> objects_in(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                               std::int32_t y2) = 0;
    virtual void add_object(const object_ref& object) = 0;
    // Null when there is none.
    virtual object_ref player() = 0;
    // A new monster whose "init" event has run with `init`; not yet in the game. A flag id
    // below 0 sets no flag. Null when the game holds as many objects as it may.
    virtual object_ref create_monster(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                      const std::string& name, const value& init) = 0;
    virtual object_ref create_corpse(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                     std::int32_t dx, std::int32_t dy, const std::string& tile_set,
                                     std::int32_t tile) = 0;
    // An item lying in the world.
    virtual object_ref create_item(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                   const std::string& item, std::int32_t count, std::int32_t dx,
                                   std::int32_t dy) = 0;

    // An overland map's objects, not yet in the game. A transfer point sends the figure to
    // `destinations`, one for each side of its cell it may come from (top, right, bottom, left),
    // the figure on foot, or, when `flying`, the figure on the dragon.
    virtual object_ref create_transfer_point(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                             const std::vector<level_entry>& destinations,
                                             bool flying) = 0;
    virtual object_ref create_boat(std::int32_t x, std::int32_t y) = 0;
    virtual object_ref create_dragon(std::int32_t x, std::int32_t y) = 0;

    // The player's inventory, by index in the item table.
    // Raises std::runtime_error "Illegal item name: 'NAME'" for a name not in the table.
    virtual std::int32_t item_index(const std::string& name) = 0;
    virtual std::int32_t item_count(std::int32_t item) = 0;
    virtual bool item_equipped(std::int32_t item) = 0;
    // Adds n (negative removes), capped; the new count.
    virtual std::int32_t add_item(std::int32_t item, std::int32_t n) = 0;
    virtual void equip(std::int32_t item) = 0;
    virtual void unequip(std::int32_t item) = 0;
    // Equips the item where its equip position is free.
    virtual void auto_equip(std::int32_t item) = 0;

    // Screens; each returns when the player has closed it.
    virtual void run_buy_menu(const std::vector<std::string>& items) = 0;
    // False when there was nothing to sell.
    virtual bool run_sell_menu() = 0;
    virtual void play_cutscene(const std::string& name, std::int32_t flag) = 0;
    struct portrait {
        std::string tile_set;
        std::int32_t tile;
    };
    // True when the box was closed normally, false when it was skipped.
    virtual bool story_box(const std::string& text, std::int32_t speech_colour,
                           std::int32_t frame_style, const std::optional<portrait>& portrait) = 0;
    // The index of the chosen entry, or -1 when cancelled.
    virtual std::int32_t story_box_menu(const std::string& text,
                                        const std::vector<std::string>& choices,
                                        std::int32_t speech_colour) = 0;

private:
    [[gnu::noinline]] std::int32_t& find_game_var(const std::string& name, global_place& place,
                                                  std::uint64_t generation);

    const std::uint64_t* vars_generation_ = nullptr;
};

// Installs the services the built-ins reach for the whole process (null: none, as before the
// program has set itself up) and returns the ones installed before.
game_services* install_game_services(game_services* services) noexcept;

namespace detail {
// The services install_game_services put in place; read through running_game.
extern game_services* installed_game_services;
[[noreturn, gnu::cold]] void no_game_running();
}  // namespace detail

// The installed services; raises scripting_error "No game running." when none are installed.
// Inline: scripts ask at every game variable they use.
inline game_services& running_game() {
    game_services* const services = detail::installed_game_services;
    if (!services) [[unlikely]]
        detail::no_game_running();
    return *services;
}

}  // namespace tarvine::corvel
