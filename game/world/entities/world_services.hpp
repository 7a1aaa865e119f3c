#pragma once

// The running game's side of the scripts' built-ins for what the world holds: the game state,
// the levels, the objects (items lying in the world among them), the monsters and the heroine's
// inventory and the minimap's rooms, all answered from one game, and the cutscenes, which the
// world plays over that game itself. The shop's menus and the story boxes are screens of the
// parts above the world, which complete this class.

#include "game/script/game_services.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

class world_services : public game_services {
public:
    explicit world_services(game& g = the_game())
        : game_services(g.game_vars_generation_cell()), game_(g) {}

    // Game state.
    std::int32_t& game_var(const std::string& name) override;
    std::int32_t& hp() override;
    std::int32_t& max_hp() override;
    std::int32_t& mp() override;
    std::int32_t& max_mp() override;
    std::uint32_t random(std::uint32_t n) override;
    std::int32_t frame() override;
    void request_save_point() override;
    void end_game() override;
    std::vector<object_ref> objects() override;
    std::vector<object_ref> objects_in(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                       std::int32_t y2) override;
    // Raises scripting_error for an object that is no world object.
    void add_object(const object_ref& object) override;
    object_ref player() override;
    // Raises the archive's error when the monster's file cannot be read. Null when the game is
    // full (game::object_limit).
    object_ref create_monster(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                              const std::string& name, const value& init) override;
    // Raises the tile set's error when the picture names no tile, so that the script that asked
    // for the corpse hears of it rather than every frame's draw.
    object_ref create_corpse(std::int32_t x, std::int32_t y, std::int32_t flag_id, std::int32_t dx,
                             std::int32_t dy, const std::string& tile_set,
                             std::int32_t tile) override;
    // Raises "Illegal item name" for a name the item table does not know.
    object_ref create_item(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                           const std::string& item, std::int32_t count, std::int32_t dx,
                           std::int32_t dy) override;
    object_ref create_transfer_point(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                     const std::vector<level_entry>& destinations,
                                     bool flying) override;
    object_ref create_boat(std::int32_t x, std::int32_t y) override;
    object_ref create_dragon(std::int32_t x, std::int32_t y) override;

    // Levels.
    void set_flag(std::int32_t flag, bool on) override;
    void clear_level_flags(const std::string& level) override;
    void enter_level(const std::string& level, std::int32_t entry) override;
    void open_door(std::int32_t door) override;
    bool current_level_overland() override;
    void set_overlay_text(const std::string& text, std::int32_t ticks) override;
    void set_room(const std::string& name, std::int32_t room) override;
    // Plays it over the game, which is back as it was afterwards.
    void play_cutscene(const std::string& name, std::int32_t flag) override;

    // The inventory.
    std::int32_t item_index(const std::string& name) override;
    std::int32_t item_count(std::int32_t item) override;
    bool item_equipped(std::int32_t item) override;
    std::int32_t add_item(std::int32_t item, std::int32_t n) override;
    void equip(std::int32_t item) override;
    void unequip(std::int32_t item) override;
    void auto_equip(std::int32_t item) override;

protected:
    game& state() noexcept { return game_; }

private:
    game& game_;
};

}  // namespace tarvine::corvel
