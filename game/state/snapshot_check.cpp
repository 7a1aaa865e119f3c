#include "game/state/snapshot_check.hpp"

#include <optional>
#include <stdexcept>
#include <utility>

#include "game/script/script_memory.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/state/saved_game_bounds.hpp"
#include "game/state/state_writer.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

void check_snapshot(const std::string& snapshot, const item_data& items,
                    const level_finder& find_level) {
    constexpr auto all = static_cast<std::size_t>(-1);
    snapshot_check(snapshot, items, find_level).check_some(all, all, all);
}

struct snapshot_check::reading {
    level_finder find_level;
    // What the check holds, counted apart from the game between its parts.
    std::ptrdiff_t script_bytes = 0;
    game::apart_count objects;
    std::optional<deserializer> in;
    std::optional<state_reader> reader;

    // What it read let go of, to be counted where it was made.
    void let_go() noexcept {
        reader.reset();
        in.reset();
    }
};

namespace {

// While it lives, what the check makes and lets go of counts in the check's own counts, and a
// collection (its reader's, as it is let go of) frees only what the check made: the cycles the
// game's scripts left are the game's to free and count off.
class counted_apart {
public:
    explicit counted_apart(std::ptrdiff_t& script_bytes, game::apart_count& objects)
        : values_(script_bytes), objects_(the_game(), objects) {}

private:
    script_memory::apart values_;
    game::entities_apart objects_;
};

}  // namespace

snapshot_check::snapshot_check(std::string_view snapshot, const item_data& items,
                               level_finder find_level)
    : reading_(std::make_unique<reading>()), size_(snapshot.size()) {
    reading_->find_level = std::move(find_level);
    const counted_apart apart(reading_->script_bytes, reading_->objects);
    try {
        deserializer& in = reading_->in.emplace(snapshot, snapshot_stream_id);
        in.set_memory_budget(saved_game_memory_budget(snapshot.size()));
        reading_->reader.emplace(in, nullptr, items, reading_->find_level);
    } catch (...) {
        reading_->let_go();
        throw;
    }
}

snapshot_check::~snapshot_check() {
    if (!reading_)
        return;
    // What it read goes where it was counted.
    const counted_apart apart(reading_->script_bytes, reading_->objects);
    reading_->let_go();
}

bool snapshot_check::check_some(std::size_t bytes, std::size_t entries, std::size_t memory) {
    if (refused_)
        throw std::logic_error("a snapshot's check read on after it was refused");
    if (!reading_)
        return true;
    bool whole = false;
    {
        const counted_apart apart(reading_->script_bytes, reading_->objects);
        deserializer& in = *reading_->in;
        try {
            read_slice slice(in, bytes, entries, memory);
            whole = reading_->reader->read_some(slice);
            entries_read_ += slice.entries_read();
            memory_built_ = in.memory_charged();
            if (whole && in.bytes_left() != 0)
                throw deserializer::error(bytes_after_end);
        } catch (...) {
            refused_ = true;
            reading_->let_go();
            throw;
        }
        if (whole)
            reading_->let_go();
    }
    if (whole)
        reading_.reset();
    return whole;
}

std::size_t snapshot_check::bytes_read() const noexcept {
    if (!reading_)
        return refused_ ? 0 : size_;
    return reading_->in ? size_ - reading_->in->bytes_left() : 0;
}

}  // namespace tarvine::corvel
