#pragma once

// What a table of the saved game (game_tables.hpp) keeps of itself while it is frozen, written once
// for the four of them.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace tarvine::corvel {

// A frozen table as it stood at the freeze: how many entries it held and what it showed beside
// them (`Shown`: the minimap's room), then the changes the table notes as it makes them
// (`Changes`: the value or flag each replaced), until it is emptied or replaced, when its entries
// as they stood are kept whole instead (`Entries`) and nothing more is noted. Empty, and costing
// one test a change, while the table is not frozen.
template <typename Entries, typename Changes, typename Shown = std::nullptr_t>
class frozen_view {
public:
    // Frozen as the table stands: `count` entries, `shown` beside them.
    void freeze(std::size_t count, Shown shown = {}) {
        auto stood = std::make_unique<stood_view>();
        stood->count = count;
        stood->shown = std::move(shown);
        stood_ = std::move(stood);
    }
    void thaw() noexcept { stood_.reset(); }
    bool frozen() const noexcept { return stood_ != nullptr; }

    // Where the table notes a change: null while none is noted (not frozen, or kept whole).
    Changes* noting() noexcept { return stood_ && !stood_->whole ? &stood_->changes : nullptr; }
    // Before the table empties or replaces its entries: `as_they_stood(changes)` makes them as
    // they stood of those as they are and the changes noted, which it may take apart. Nothing
    // while none are noted.
    template <typename Stood>
    void keep_whole(Stood&& as_they_stood) {
        if (Changes* changes = noting()) {
            stood_->whole.emplace(as_they_stood(*changes));
            *changes = Changes();
        }
    }

    // What write_saved writes: the table as it stands (`now`), or, `as_frozen` while it is
    // frozen, as it stood.
    std::size_t count(std::size_t now, bool as_frozen) const noexcept {
        return as_frozen && stood_ ? stood_->count : now;
    }
    // Null for what it shows now.
    const Shown* shown(bool as_frozen) const noexcept {
        return as_frozen && stood_ ? &stood_->shown : nullptr;
    }
    // The entries write_saved walks: those as they stand (`now`), or, `as_frozen` once they are
    // kept whole, as they stood.
    const Entries& entries(const Entries& now, bool as_frozen) const noexcept {
        return as_frozen && stood_ && stood_->whole ? *stood_->whole : now;
    }
    // The changes noted since the freeze, which the walk merges with those entries to write them
    // as they stood: null when it merges none (not `as_frozen`, not frozen, or kept whole).
    const Changes* changes(bool as_frozen) const noexcept {
        return as_frozen && stood_ && !stood_->whole ? &stood_->changes : nullptr;
    }

private:
    struct stood_view {
        std::size_t count = 0;
        // No room for a table that shows nothing beside its entries.
        [[no_unique_address]] Shown shown{};
        Changes changes;
        std::optional<Entries> whole;
    };
    std::unique_ptr<stood_view> stood_;
};

}  // namespace tarvine::corvel
