#pragma once

// Tables of the saved game (game_tables.hpp) frozen together, all or none.

#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tarvine::corvel {

// While it lives, the tables given stand frozen, each until it is thawed here (once written) or
// this goes. A freeze that fails part-way, as one whose view cannot be allocated, thaws those it
// froze before the failure goes on: no table is left frozen with nothing to thaw it, noting every
// change for good and refusing the next freeze. Tables frozen already are another's: refused.
template <typename... Tables>
class table_freeze {
public:
    explicit table_freeze(Tables&... tables) : tables_(&tables...) {
        if ((tables.frozen() || ...))
            throw std::logic_error("tables frozen while another freeze holds them");
        std::size_t frozen = 0;
        try {
            ((tables.freeze(), ++frozen), ...);
        } catch (...) {
            ((frozen > 0 ? (--frozen, tables.thaw()) : void()), ...);
            throw;
        }
    }
    ~table_freeze() {
        std::apply([](auto&... tables) { (thaw_one(tables), ...); }, tables_);
    }
    table_freeze(const table_freeze&) = delete;
    table_freeze& operator=(const table_freeze&) = delete;

    // The table of that type thawed now; nothing once it is.
    template <typename Table>
    void thaw() noexcept {
        thaw_one(std::get<Table*>(tables_));
    }
    // The tables are another's now (the game they stood in was made afresh): none is thawed here.
    void let_go() noexcept { tables_ = {}; }

private:
    template <typename Table>
    static void thaw_one(Table*& table) noexcept {
        if (table)
            std::exchange(table, nullptr)->thaw();
    }

    std::tuple<Tables*...> tables_;
};

}  // namespace tarvine::corvel
