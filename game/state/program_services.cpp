/*
 * Answers the scripts' shop and story-box calls by passing them to the free functions of the same
 * names, adding the game's inventory or the portrait's tile.
 */
#include "game/state/program_services.hpp"

#include <memory>

#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/screens/shop_menus.hpp"
#include "game/ui/story_box.hpp"

namespace tarvine::corvel {

// Installing hands back the services that stood before, which the destructor reinstates: nested
// instances must therefore be destroyed in reverse order.
program_services::program_services() : previous_(install_game_services(this)) {}

program_services::~program_services() {
    install_game_services(previous_);
}

void program_services::run_buy_menu(const std::vector<std::string>& items) {
    // The qualifier is needed: the bare name would find this member, which hides the free
    // function.
    corvel::run_buy_menu(state().get_inventory(), items);
}

bool program_services::run_sell_menu() {
    return corvel::run_sell_menu(state().get_inventory());
}

bool program_services::story_box(const std::string& text, std::int32_t speech_colour,
                                 std::int32_t frame_style,
                                 const std::optional<portrait>& portrait) {
    // The tile must outlive the box, so it is held here while the box runs.
    std::shared_ptr<const Tile> picture;
    // Without a portrait the pointer stays null.
    if (portrait)
        picture = load_tileset(portrait->tile_set)->get_tile(portrait->tile);
    // The style is cut to eight bits: 256 would arrive as 0.
    return corvel::story_box(text, speech_colour, static_cast<std::uint8_t>(frame_style),
                             picture.get());
}

std::int32_t program_services::story_box_menu(const std::string& text,
                                              const std::vector<std::string>& choices,
                                              std::int32_t speech_colour) {
    return corvel::story_box_menu(text, choices, speech_colour, nullptr);
}

}  // namespace tarvine::corvel
