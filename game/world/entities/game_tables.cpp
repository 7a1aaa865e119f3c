#include "game/world/entities/game_tables.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "game/script/serialization/object_stream.hpp"
#include "game/world/entities/saved_tables.hpp"

namespace tarvine::corvel {

namespace {

// Writes a table's items (object_stream's encodings) into a block of its own, handed to the
// output a few kilobytes at a time: a table of a million entries is millions of numbers of a
// byte or three, each of which pushed onto the string byte by byte took several times the
// work of the walk that finds it.
class tables_out {
public:
    explicit tables_out(std::string& out) : out_(out) {}
    ~tables_out() { flush(); }
    tables_out(const tables_out&) = delete;
    tables_out& operator=(const tables_out&) = delete;

    // What the output holds with what waits here.
    std::size_t size() const noexcept {
        return out_.size() + static_cast<std::size_t>(at_ - block_);
    }
    // An entry written: whether the slice goes on.
    bool go_on(table_slice& slice) const noexcept {
        if (slice.entries > 0)
            --slice.entries;
        return size() < slice.until && slice.entries > 0;
    }

    void count(std::uint64_t v) {
        room(max_varint);
        for (; v >= 64; v >>= 7)
            *at_++ = static_cast<char>((v & 0x7F) | 0x80);
        *at_++ = static_cast<char>(v);
    }
    void value(std::int64_t v) {
        room(max_varint);
        // Right shifts of negative numbers keep the sign (C++20), as the encoding wants.
        if (v >= 0) {
            for (; v >= 64; v >>= 7)
                *at_++ = static_cast<char>((v & 0x7F) | 0x80);
            *at_++ = static_cast<char>(v);
        } else {
            for (; v < -64; v >>= 7)
                *at_++ = static_cast<char>((v & 0x7F) | 0x80);
            *at_++ = static_cast<char>(v & 0x7F);
        }
    }
    void text(std::string_view t) {
        count(t.size());
        if (t.size() > sizeof block_ / 2) {
            flush();
            out_.append(t);
            return;
        }
        room(t.size());
        at_ = std::copy(t.begin(), t.end(), at_);
    }

private:
    static constexpr std::size_t max_varint = object_stream::max_varint_bytes;

    void room(std::size_t bytes) {
        if (static_cast<std::size_t>(block_ + sizeof block_ - at_) < bytes)
            flush();
    }
    void flush() {
        out_.append(block_, at_);
        at_ = block_;
    }

    std::string& out_;
    char block_[8192];
    char* at_ = block_;
};

// The entries of two sorted ranges in order, one of the `later` range taking the place of one
// of `live` with the same key: `visit(live_entry, later_entry)` gets one or both (null for the
// other), and stops the walk by answering false. Whether the walk went to the end.
template <typename LiveIt, typename LaterIt, typename Less, typename Visit>
bool tables_merge(LiveIt live, LiveIt live_end, LaterIt later, LaterIt later_end, Less less,
                  Visit&& visit) {
    using live_entry = const typename std::iterator_traits<LiveIt>::value_type*;
    using later_entry = const typename std::iterator_traits<LaterIt>::value_type*;
    while (live != live_end || later != later_end) {
        bool go_on = false;
        if (later == later_end || (live != live_end && less(*live, *later))) {
            go_on = visit(live_entry(&*live), later_entry(nullptr));
            ++live;
        } else if (live == live_end || less(*later, *live)) {
            go_on = visit(live_entry(nullptr), later_entry(&*later));
            ++later;
        } else {
            go_on = visit(live_entry(&*live), later_entry(&*later));
            ++live;
            ++later;
        }
        if (!go_on)
            return false;
    }
    return true;
}

}  // namespace

// What a frozen table stood at: the value each variable changed since had (none for one made
// since); and once the table was cleared, the whole of it.
struct game_variables::frozen_view {
    std::size_t count = 0;
    std::map<std::string, std::optional<std::int32_t>, std::less<>> before;
    std::optional<map> whole;
};

game_variables::game_variables() = default;
game_variables::game_variables(game_variables&&) noexcept = default;
game_variables& game_variables::operator=(game_variables&&) noexcept = default;
game_variables::~game_variables() = default;

void game_variables::freeze() {
    frozen_ = std::make_unique<frozen_view>();
    frozen_->count = vars_.size();
    generation_.renew();
}

void game_variables::thaw() noexcept {
    frozen_.reset();
}

bool game_variables::write_saved(std::string& out, table_cursor& at, table_slice& slice,
                                 bool as_frozen) const {
    tables_out w(out);
    const frozen_view* const frozen = as_frozen ? frozen_.get() : nullptr;
    if (!at.counted) {
        w.count(frozen ? frozen->count : vars_.size());
        at.counted = true;
    }
    const auto put = [&](const std::string& name, std::int32_t value) {
        w.text(name);
        w.value(value);
        at.named = true;
        at.name = name;
        return w.go_on(slice);
    };
    const auto after = [&](const auto& m) { return at.named ? m.upper_bound(at.name) : m.begin(); };
    const map& live = frozen && frozen->whole ? *frozen->whole : vars_;
    if (!frozen || frozen->whole) {
        for (auto it = after(live); it != live.end(); ++it)
            if (!put(it->first, it->second))
                return false;
        return at.done = true;
    }
    const auto& before = frozen->before;
    const auto key_less = [](const auto& a, const auto& b) { return a.first < b.first; };
    return at.done = tables_merge(after(live), live.end(), after(before), before.end(), key_less,
                                  [&](const map::value_type* now, const auto* then) {
                                      if (!then)
                                          return put(now->first, now->second);
                                      return !then->second || put(then->first, *then->second);
                                  });
}

std::int32_t& game_variables::get(const std::string& name) {
    const auto [at, made] = vars_.try_emplace(name, 0);
    if (made)
        bytes_ += saved_tables::variable(name);
    // The reference may change the value: what it was is noted first.
    if (frozen_ && !frozen_->whole)
        frozen_->before.try_emplace(name, made ? std::nullopt : std::optional(at->second));
    return at->second;
}

bool game_variables::add(std::string name, std::int32_t value) {
    const std::size_t bytes = saved_tables::variable(name);
    // A saved game holds the variables in the table's order: each read back goes in at the end
    // without a search down the tree, which a name out of order still takes.
    const std::size_t before = vars_.size();
    const auto at = vars_.try_emplace(vars_.end(), std::move(name), value);
    if (vars_.size() == before)
        return false;
    bytes_ += bytes;
    if (frozen_ && !frozen_->whole)
        frozen_->before.try_emplace(at->first, std::nullopt);
    return true;
}

void game_variables::clear() {
    if (frozen_ && !frozen_->whole) {
        // The table as it stood, kept whole: what it is now, put back as it was.
        map whole = std::move(vars_);
        for (auto& [name, was] : frozen_->before) {
            if (was)
                whole.insert_or_assign(name, *was);
            else
                whole.erase(name);
        }
        frozen_->before.clear();
        frozen_->whole = std::move(whole);
    }
    vars_.clear();
    bytes_ = 0;
    // The scripts' places in the old variables are gone.
    generation_.renew();
}

// Per level changed since the freeze, the flags set since (not set then) and those cleared since
// (set then): the level as it stood holds what it holds now but the first, and the second. A
// flag's node moves between the level and `removed`, so that a change takes no more memory than
// it does unfrozen, and a level taken out moves its flags over whole.
struct level_flag_table::frozen_view {
    struct changes {
        flag_set added;
        flag_set removed;
    };
    std::size_t count = 0;
    std::map<std::string, changes, std::less<>> changed;
    std::optional<map> whole;
};

level_flag_table::level_flag_table() = default;
level_flag_table::level_flag_table(level_flag_table&&) noexcept = default;
level_flag_table& level_flag_table::operator=(level_flag_table&&) noexcept = default;
level_flag_table::~level_flag_table() = default;

void level_flag_table::freeze() {
    frozen_ = std::make_unique<frozen_view>();
    frozen_->count = levels_.size();
}

void level_flag_table::thaw() noexcept {
    frozen_.reset();
}

bool level_flag_table::set(const std::string& level, std::int32_t n, bool on) {
    frozen_view::changes* changes = nullptr;
    if (frozen_ && !frozen_->whole)
        changes = &frozen_->changed.try_emplace(level).first->second;
    if (on) {
        const auto [at, added] = levels_.try_emplace(level);
        flag_set& flags = at->second;
        const std::size_t before = flags.size();
        // Set again after it was cleared since the freeze: it stands as it stood.
        if (changes)
            if (auto was = changes->removed.extract(n))
                flags.insert(std::move(was));
        // A flag past the level's last, as flags numbered counting up are set, goes in without a
        // search down the tree; any other costs one comparison more.
        if (flags.size() == before) {
            flags.insert(flags.end(), n);
            if (flags.size() == before)
                return false;
            if (changes)
                changes->added.insert(n);
        }
        bytes_ += (added ? saved_tables::level(level) : 0) + saved_tables::flag(n);
        return true;
    }
    const auto at = levels_.find(level);
    if (at == levels_.end())
        return false;
    auto was = at->second.extract(n);
    if (!was)
        return false;
    bytes_ -= saved_tables::flag(n);
    // Set since the freeze, it goes; else it stood then, and is kept as it stood.
    if (changes && changes->added.erase(n) == 0)
        changes->removed.insert(std::move(was));
    if (at->second.empty())
        erase(at);
    return true;
}

void level_flag_table::clear_level(std::string_view level) {
    if (const auto at = levels_.find(level); at != levels_.end())
        erase(at);
}

void level_flag_table::erase(map::iterator level) {
    std::size_t bytes = saved_tables::level(level->first);
    for (const std::int32_t f : level->second)
        bytes += saved_tables::flag(f);
    bytes_ -= bytes;
    if (frozen_ && !frozen_->whole && !level->second.empty()) {
        frozen_view::changes& changes = frozen_->changed.try_emplace(level->first).first->second;
        for (const std::int32_t f : changes.added)
            level->second.erase(f);
        changes.added.clear();
        if (changes.removed.empty())
            changes.removed.swap(level->second);
        else
            changes.removed.merge(level->second);
    }
    levels_.erase(level);
}

bool level_flag_table::add_level(std::string level, flag_set flags) {
    if (flags.empty())
        return false;
    std::size_t bytes = saved_tables::level(level);
    for (const std::int32_t f : flags)
        bytes += saved_tables::flag(f);
    const auto [at, added] = levels_.try_emplace(std::move(level), std::move(flags));
    if (!added)
        return false;
    bytes_ += bytes;
    if (frozen_ && !frozen_->whole) {
        frozen_view::changes& changes = frozen_->changed.try_emplace(at->first).first->second;
        for (const std::int32_t f : at->second)
            if (changes.removed.erase(f) == 0)
                changes.added.insert(f);
    }
    return true;
}

void level_flag_table::clear() {
    if (frozen_ && !frozen_->whole) {
        // The table as it stood, kept whole: what it is now, put back as it was.
        map whole = std::move(levels_);
        for (auto& [name, changes] : frozen_->changed) {
            flag_set& flags = whole[name];
            for (const std::int32_t f : changes.added)
                flags.erase(f);
            flags.merge(changes.removed);
            if (flags.empty())
                whole.erase(name);
        }
        frozen_->changed.clear();
        frozen_->whole = std::move(whole);
    }
    levels_.clear();
    bytes_ = 0;
}

const level_flag_table::flag_set* level_flag_table::find(std::string_view level) const {
    const auto at = levels_.find(level);
    return at == levels_.end() ? nullptr : &at->second;
}

bool level_flag_table::write_saved(std::string& out, table_cursor& at, table_slice& slice,
                                   bool as_frozen) const {
    tables_out w(out);
    const frozen_view* const frozen = as_frozen ? frozen_.get() : nullptr;
    if (!at.counted) {
        w.count(frozen ? frozen->count : levels_.size());
        at.counted = true;
    }
    static const flag_set no_flags;
    // One level as it stood: its flags now but those set since, and those cleared since. False
    // once the slice is over.
    const auto put_level = [&](const std::string& name, const flag_set& now,
                               const frozen_view::changes* changes) {
        const flag_set& added = changes ? changes->added : no_flags;
        const flag_set& removed = changes ? changes->removed : no_flags;
        if (!(at.in_level && at.name == name)) {
            const std::size_t count = now.size() - added.size() + removed.size();
            if (count == 0)
                return true;
            w.text(name);
            w.count(count);
            at.named = true;
            at.name = name;
            at.in_level = true;
            at.flagged = false;
        }
        const auto from = [&](const flag_set& flags) {
            return at.flagged ? flags.upper_bound(at.flag) : flags.begin();
        };
        auto skip = from(added);
        const bool whole =
            tables_merge(from(now), now.end(), from(removed), removed.end(), std::less<>(),
                         [&](const std::int32_t* kept, const std::int32_t* cleared) {
                             const std::int32_t f = kept ? *kept : *cleared;
                             if (!cleared && skip != added.end() && *skip == f) {
                                 ++skip;
                                 return true;
                             }
                             w.value(f);
                             at.flag = f;
                             at.flagged = true;
                             return w.go_on(slice);
                         });
        if (whole)
            at.in_level = false;
        return whole && w.size() < slice.until && slice.entries > 0;
    };
    const auto first = [&](const auto& m) {
        if (at.in_level)
            return m.lower_bound(at.name);
        return at.named ? m.upper_bound(at.name) : m.begin();
    };
    const map& live = frozen && frozen->whole ? *frozen->whole : levels_;
    if (!frozen || frozen->whole) {
        for (auto it = first(live); it != live.end(); ++it)
            if (!put_level(it->first, it->second, nullptr))
                return false;
        return at.done = true;
    }
    const auto& changed = frozen->changed;
    const auto key_less = [](const auto& a, const auto& b) { return a.first < b.first; };
    return at.done = tables_merge(first(live), live.end(), first(changed), changed.end(), key_less,
                                  [&](const map::value_type* now, const auto* then) {
                                      return put_level(now ? now->first : then->first,
                                                       now ? now->second : no_flags,
                                                       then ? &then->second : nullptr);
                                  });
}

// The cells added since the freeze (not there then) and those taken out since (there then): the
// set as it stood holds what it holds now but the first, and the second. A cell's node moves
// between the set and `removed`.
struct triggered_cell_set::frozen_view {
    set added;
    set removed;
    std::optional<set> whole;
};

triggered_cell_set::triggered_cell_set() = default;
triggered_cell_set::triggered_cell_set(triggered_cell_set&&) noexcept = default;
triggered_cell_set& triggered_cell_set::operator=(triggered_cell_set&&) noexcept = default;
triggered_cell_set::~triggered_cell_set() = default;

void triggered_cell_set::freeze() {
    frozen_ = std::make_unique<frozen_view>();
}

void triggered_cell_set::thaw() noexcept {
    frozen_.reset();
}

std::size_t triggered_cell_set::cell_bytes(map_cell_position cell) noexcept {
    return saved_tables::cell(cell.first, cell.second);
}

bool triggered_cell_set::insert(map_cell_position cell) {
    const std::size_t before = cells_.size();
    const bool noting = frozen_ && !frozen_->whole;
    // Taken out since the freeze and back: it stands as it stood.
    if (noting)
        if (auto was = frozen_->removed.extract(cell))
            cells_.insert(std::move(was));
    // A saved game holds the cells in order: each read back goes in at the end without a search
    // down the tree, which a cell out of order still takes.
    if (cells_.size() == before) {
        cells_.insert(cells_.end(), cell);
        if (cells_.size() == before)
            return false;
        if (noting)
            frozen_->added.insert(cell);
    }
    bytes_ += cell_bytes(cell);
    return true;
}

void triggered_cell_set::take_out(set::iterator cell) {
    auto was = cells_.extract(cell);
    if (frozen_ && !frozen_->whole && frozen_->added.erase(was.value()) == 0)
        frozen_->removed.insert(std::move(was));
}

void triggered_cell_set::clear() {
    if (frozen_ && !frozen_->whole) {
        // The set as it stood, kept whole.
        set whole = std::move(cells_);
        for (const map_cell_position& cell : frozen_->added)
            whole.erase(cell);
        whole.merge(frozen_->removed);
        frozen_->added.clear();
        frozen_->whole = std::move(whole);
    }
    cells_.clear();
    bytes_ = 0;
}

bool triggered_cell_set::write_saved(std::string& out, table_cursor& at, table_slice& slice,
                                     bool as_frozen) const {
    tables_out w(out);
    const frozen_view* const frozen = as_frozen ? frozen_.get() : nullptr;
    const bool merged = frozen && !frozen->whole;
    if (!at.counted) {
        std::size_t count = cells_.size();
        if (frozen)
            count = frozen->whole ? frozen->whole->size()
                                  : count - frozen->added.size() + frozen->removed.size();
        w.count(count);
        at.counted = true;
    }
    const set& live = frozen && frozen->whole ? *frozen->whole : cells_;
    static const set none;
    const set& added = merged ? frozen->added : none;
    const set& removed = merged ? frozen->removed : none;
    const auto from = [&](const set& cells) {
        return at.named ? cells.upper_bound(at.cell) : cells.begin();
    };
    auto skip = from(added);
    return at.done =
               tables_merge(from(live), live.end(), from(removed), removed.end(), std::less<>(),
                            [&](const map_cell_position* kept, const map_cell_position* taken_out) {
                                const map_cell_position& cell = kept ? *kept : *taken_out;
                                if (!taken_out && skip != added.end() && *skip == cell) {
                                    ++skip;
                                    return true;
                                }
                                w.value(cell.first);
                                w.value(cell.second);
                                at.named = true;
                                at.cell = cell;
                                return w.go_on(slice);
                            });
}

// The mask each minimap changed since the freeze had then (none for one visited since), and the
// minimap shown then; once the state was replaced, the whole of it.
struct minimap_table::frozen_view {
    std::size_t count = 0;
    std::map<std::string, std::optional<std::uint32_t>, std::less<>> before;
    std::string current_name;
    std::int32_t current_room = 0;
    std::optional<minimap_state::explored_map> whole;
};

minimap_table::minimap_table() : bytes_(saved_tables::minimap(state_)) {}
minimap_table::minimap_table(minimap_table&&) noexcept = default;
minimap_table& minimap_table::operator=(minimap_table&&) noexcept = default;
minimap_table::~minimap_table() = default;

void minimap_table::freeze() {
    frozen_ = std::make_unique<frozen_view>();
    frozen_->count = state_.explored().size();
    frozen_->current_name = state_.current_name();
    frozen_->current_room = state_.current_room();
}

void minimap_table::thaw() noexcept {
    frozen_.reset();
}

void minimap_table::note_change(const std::string& name) {
    if (!frozen_ || frozen_->whole)
        return;
    const auto& explored = state_.explored();
    const auto at = explored.find(name);
    frozen_->before.try_emplace(name,
                                at == explored.end() ? std::nullopt : std::optional(at->second));
}

void minimap_table::keep_whole() {
    if (!frozen_ || frozen_->whole)
        return;
    minimap_state::explored_map whole = state_.explored();
    for (auto& [name, mask] : frozen_->before) {
        if (mask)
            whole.insert_or_assign(name, *mask);
        else
            whole.erase(name);
    }
    frozen_->before.clear();
    frozen_->whole = std::move(whole);
}

void minimap_table::set_room(const std::string& name, std::int32_t room) {
    // The place shown is replaced, and a room of a minimap not visited before adds its mask.
    std::size_t bytes = bytes_ - saved_tables::minimap_entry(state_.current_name()) +
                        saved_tables::minimap_entry(name);
    if (room >= 0 && !name.empty()) {
        if (!state_.explored().contains(name))
            bytes += saved_tables::minimap_entry(name);
        note_change(name);
    }
    state_.set_room(name, room);
    bytes_ = bytes;
}

void minimap_table::reset() {
    replace(minimap_state());
}

void minimap_table::replace(minimap_state state) {
    keep_whole();
    state_ = std::move(state);
    bytes_ = saved_tables::minimap(state_);
}

void minimap_table::deserialize(deserializer& in,
                                const std::function<void(std::string_view)>& each_name) {
    keep_whole();
    state_.deserialize(in, each_name);
    bytes_ = saved_tables::minimap(state_);
}

bool minimap_table::write_saved(std::string& out, table_cursor& at, table_slice& slice,
                                bool as_frozen) const {
    tables_out w(out);
    const frozen_view* const frozen = as_frozen ? frozen_.get() : nullptr;
    if (!at.counted) {
        w.count(frozen ? frozen->count : state_.explored().size());
        at.counted = true;
    }
    const auto put = [&](const std::string& name, std::uint32_t mask) {
        w.text(name);
        w.count(mask);
        at.named = true;
        at.name = name;
        return w.go_on(slice);
    };
    const auto after = [&](const auto& m) { return at.named ? m.upper_bound(at.name) : m.begin(); };
    const minimap_state::explored_map& live =
        frozen && frozen->whole ? *frozen->whole : state_.explored();
    bool whole = true;
    if (!frozen || frozen->whole) {
        for (auto it = after(live); whole && it != live.end(); ++it)
            whole = put(it->first, it->second);
        whole = whole || after(live) == live.end();
    } else {
        const auto& before = frozen->before;
        const auto key_less = [](const auto& a, const auto& b) { return a.first < b.first; };
        whole = tables_merge(after(live), live.end(), after(before), before.end(), key_less,
                             [&](const auto* now, const auto* then) {
                                 if (!then)
                                     return put(now->first, now->second);
                                 return !then->second || put(then->first, *then->second);
                             });
    }
    if (!whole)
        return false;
    // The minimap shown.
    w.text(frozen ? frozen->current_name : state_.current_name());
    w.value(frozen ? frozen->current_room : state_.current_room());
    return at.done = true;
}

}  // namespace tarvine::corvel
