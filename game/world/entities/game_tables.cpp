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

// Tables of named values noted, while frozen, by the value each entry changed since had (none for
// one made since): the game variables, the minimap's masks. The entries as they stood, of those
// as they are.
template <typename Values, typename Before>
Values tables_values_stood(Values now, const Before& before) {
    for (const auto& [name, was] : before) {
        if (was)
            now.insert_or_assign(name, *was);
        else
            now.erase(name);
    }
    return now;
}

// The entries after the one `at` names, as write_saved writes them (as they stand, or as they
// stood): put(name, value) for each until it answers false. Whether the walk went to the end.
template <typename View, typename Values, typename Put>
bool tables_values_walk(const View& frozen, const Values& now, bool as_frozen,
                        const table_cursor& at, Put&& put) {
    const auto after = [&](const auto& m) { return at.named ? m.upper_bound(at.name) : m.begin(); };
    const Values& entries = frozen.entries(now, as_frozen);
    if (const auto* const before = frozen.changes(as_frozen)) {
        const auto key_less = [](const auto& a, const auto& b) { return a.first < b.first; };
        return tables_merge(after(entries), entries.end(), after(*before), before->end(), key_less,
                            [&](const auto* is, const auto* was) {
                                if (!was)
                                    return put(is->first, is->second);
                                return !was->second || put(was->first, *was->second);
                            });
    }
    for (auto it = after(entries); it != entries.end(); ++it)
        if (!put(it->first, it->second))
            return false;
    return true;
}

// Sets noted, while frozen, by the keys added since and those taken out since: the triggered
// cells, each level's flags. The keys as they stood, of those as they are; the nodes of those
// taken out move back.
template <typename Set, typename Changes>
void tables_set_stood(Set& now, Changes& changes) {
    for (const auto& key : changes.added)
        now.erase(key);
    now.merge(changes.removed);
}

// The keys as they stood, in order from where each range begins: those of `now` but the ones
// `added` since, and those `removed` since. visit(key) for each until it answers false; whether
// the walk went to the end.
template <typename It, typename Visit>
bool tables_set_walk(It now, It now_end, It added, It added_end, It removed, It removed_end,
                     Visit&& visit) {
    return tables_merge(now, now_end, removed, removed_end, std::less<>(),
                        [&](const auto* kept, const auto* taken_out) {
                            const auto& key = kept ? *kept : *taken_out;
                            if (!taken_out && added != added_end && *added == key) {
                                ++added;
                                return true;
                            }
                            return visit(key);
                        });
}

}  // namespace

game_variables::game_variables() = default;
game_variables::game_variables(game_variables&&) noexcept = default;
game_variables& game_variables::operator=(game_variables&&) noexcept = default;
game_variables::~game_variables() = default;

void game_variables::freeze() {
    frozen_.freeze(vars_.size());
    generation_.renew();
}

bool game_variables::write_saved(std::string& out, table_cursor& at, table_slice& slice,
                                 bool as_frozen) const {
    tables_out w(out);
    if (!at.counted) {
        w.count(frozen_.count(vars_.size(), as_frozen));
        at.counted = true;
    }
    const auto put = [&](const std::string& name, std::int32_t value) {
        w.text(name);
        w.value(value);
        at.named = true;
        at.name = name;
        return w.go_on(slice);
    };
    return at.done = tables_values_walk(frozen_, vars_, as_frozen, at, put);
}

std::int32_t& game_variables::get(const std::string& name) {
    const auto [at, made] = vars_.try_emplace(name, 0);
    if (made)
        bytes_ += saved_tables::variable(name);
    // The reference may change the value: what it was is noted first.
    if (values_before* before = frozen_.noting())
        before->try_emplace(name, made ? std::nullopt : std::optional(at->second));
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
    if (values_before* before = frozen_.noting())
        before->try_emplace(at->first, std::nullopt);
    return true;
}

void game_variables::clear() {
    frozen_.keep_whole(
        [&](const values_before& before) { return tables_values_stood(std::move(vars_), before); });
    vars_.clear();
    bytes_ = 0;
    // The scripts' places in the old variables are gone.
    generation_.renew();
}

level_flag_table::level_flag_table() = default;
level_flag_table::level_flag_table(level_flag_table&&) noexcept = default;
level_flag_table& level_flag_table::operator=(level_flag_table&&) noexcept = default;
level_flag_table::~level_flag_table() = default;

void level_flag_table::freeze() {
    frozen_.freeze(levels_.size());
}

bool level_flag_table::set(const std::string& level, std::int32_t n, bool on) {
    flag_changes* changes = nullptr;
    if (level_changes* changed = frozen_.noting())
        changes = &changed->try_emplace(level).first->second;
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
    if (level_changes* changed = frozen_.noting(); changed && !level->second.empty()) {
        flag_changes& changes = changed->try_emplace(level->first).first->second;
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
    if (level_changes* changed = frozen_.noting()) {
        flag_changes& changes = changed->try_emplace(at->first).first->second;
        for (const std::int32_t f : at->second)
            if (changes.removed.erase(f) == 0)
                changes.added.insert(f);
    }
    return true;
}

void level_flag_table::clear() {
    frozen_.keep_whole([&](level_changes& changed) {
        // What the table is now, put back as it was.
        map whole = std::move(levels_);
        for (auto& [name, changes] : changed) {
            flag_set& flags = whole[name];
            tables_set_stood(flags, changes);
            if (flags.empty())
                whole.erase(name);
        }
        return whole;
    });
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
    if (!at.counted) {
        w.count(frozen_.count(levels_.size(), as_frozen));
        at.counted = true;
    }
    static const flag_set no_flags;
    // One level as it stood: its flags now but those set since, and those cleared since. False
    // once the slice is over.
    const auto put_level = [&](const std::string& name, const flag_set& now,
                               const flag_changes* changes) {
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
        const bool whole = tables_set_walk(from(now), now.end(), from(added), added.end(),
                                           from(removed), removed.end(), [&](std::int32_t f) {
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
    const map& levels = frozen_.entries(levels_, as_frozen);
    if (const level_changes* const changed = frozen_.changes(as_frozen)) {
        const auto key_less = [](const auto& a, const auto& b) { return a.first < b.first; };
        return at.done = tables_merge(first(levels), levels.end(), first(*changed), changed->end(),
                                      key_less, [&](const map::value_type* now, const auto* then) {
                                          return put_level(now ? now->first : then->first,
                                                           now ? now->second : no_flags,
                                                           then ? &then->second : nullptr);
                                      });
    }
    for (auto it = first(levels); it != levels.end(); ++it)
        if (!put_level(it->first, it->second, nullptr))
            return false;
    return at.done = true;
}

triggered_cell_set::triggered_cell_set() = default;
triggered_cell_set::triggered_cell_set(triggered_cell_set&&) noexcept = default;
triggered_cell_set& triggered_cell_set::operator=(triggered_cell_set&&) noexcept = default;
triggered_cell_set::~triggered_cell_set() = default;

void triggered_cell_set::freeze() {
    frozen_.freeze(cells_.size());
}

std::size_t triggered_cell_set::cell_bytes(map_cell_position cell) noexcept {
    return saved_tables::cell(cell.first, cell.second);
}

bool triggered_cell_set::insert(map_cell_position cell) {
    const std::size_t before = cells_.size();
    cell_changes* const changes = frozen_.noting();
    // Taken out since the freeze and back: it stands as it stood.
    if (changes)
        if (auto was = changes->removed.extract(cell))
            cells_.insert(std::move(was));
    // A saved game holds the cells in order: each read back goes in at the end without a search
    // down the tree, which a cell out of order still takes.
    if (cells_.size() == before) {
        cells_.insert(cells_.end(), cell);
        if (cells_.size() == before)
            return false;
        if (changes)
            changes->added.insert(cell);
    }
    bytes_ += cell_bytes(cell);
    return true;
}

void triggered_cell_set::take_out(set::iterator cell) {
    auto was = cells_.extract(cell);
    if (cell_changes* const changes = frozen_.noting();
        changes && changes->added.erase(was.value()) == 0)
        changes->removed.insert(std::move(was));
}

void triggered_cell_set::clear() {
    frozen_.keep_whole([&](cell_changes& changes) {
        set whole = std::move(cells_);
        tables_set_stood(whole, changes);
        return whole;
    });
    cells_.clear();
    bytes_ = 0;
}

bool triggered_cell_set::write_saved(std::string& out, table_cursor& at, table_slice& slice,
                                     bool as_frozen) const {
    tables_out w(out);
    if (!at.counted) {
        w.count(frozen_.count(cells_.size(), as_frozen));
        at.counted = true;
    }
    const auto from = [&](const set& cells) {
        return at.named ? cells.upper_bound(at.cell) : cells.begin();
    };
    const auto put = [&](const map_cell_position& cell) {
        w.value(cell.first);
        w.value(cell.second);
        at.named = true;
        at.cell = cell;
        return w.go_on(slice);
    };
    const set& cells = frozen_.entries(cells_, as_frozen);
    if (const cell_changes* const changes = frozen_.changes(as_frozen))
        return at.done = tables_set_walk(from(cells), cells.end(), from(changes->added),
                                         changes->added.end(), from(changes->removed),
                                         changes->removed.end(), put);
    for (auto it = from(cells); it != cells.end(); ++it)
        if (!put(*it))
            return false;
    return at.done = true;
}

minimap_table::minimap_table() : bytes_(saved_tables::minimap(state_)) {}
minimap_table::minimap_table(minimap_table&&) noexcept = default;
minimap_table& minimap_table::operator=(minimap_table&&) noexcept = default;
minimap_table::~minimap_table() = default;

void minimap_table::freeze() {
    frozen_.freeze(state_.explored().size(), {state_.current_name(), state_.current_room()});
}

void minimap_table::note_change(const std::string& name) {
    masks_before* const before = frozen_.noting();
    if (!before)
        return;
    const auto& explored = state_.explored();
    const auto at = explored.find(name);
    before->try_emplace(name, at == explored.end() ? std::nullopt : std::optional(at->second));
}

void minimap_table::keep_whole() {
    frozen_.keep_whole(
        [&](const masks_before& before) { return tables_values_stood(state_.explored(), before); });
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
    if (!at.counted) {
        w.count(frozen_.count(state_.explored().size(), as_frozen));
        at.counted = true;
    }
    const auto put = [&](const std::string& name, std::uint32_t mask) {
        w.text(name);
        w.count(mask);
        at.named = true;
        at.name = name;
        return w.go_on(slice);
    };
    if (!tables_values_walk(frozen_, state_.explored(), as_frozen, at, put))
        return false;
    // The minimap shown.
    const shown_room* const shown = frozen_.shown(as_frozen);
    w.text(shown ? shown->name : state_.current_name());
    w.value(shown ? shown->room : state_.current_room());
    return at.done = true;
}

}  // namespace tarvine::corvel
