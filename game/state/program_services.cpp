#include "game/state/program_services.hpp"

#include "game/screens/shop_menus.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine::corvel {

namespace {

void not_yet(const char* what) {
    log_message(4, "%s cannot be done yet", std::string(what));
}

}  // namespace

program_services::program_services() : previous_(install_game_services(this)) {}

program_services::~program_services() {
    install_game_services(previous_);
}

void program_services::set_room(const std::string&, std::int32_t) {
    not_yet("set_room");
}

void program_services::run_buy_menu(const std::vector<std::string>& items) {
    corvel::run_buy_menu(state().get_inventory(), items);
}

bool program_services::run_sell_menu() {
    return corvel::run_sell_menu(state().get_inventory());
}

bool program_services::story_box(const std::string&, std::int32_t, std::int32_t,
                                 const std::optional<portrait>&) {
    not_yet("story_box");
    return false;
}

std::int32_t program_services::story_box_menu(const std::string&, const std::vector<std::string>&,
                                              std::int32_t) {
    not_yet("story_box_menu");
    return -1;
}

}  // namespace tarvine::corvel
