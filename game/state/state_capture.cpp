/*
 * Writes a game's state into one string over several calls while the game goes on running. The
 * constructor writes the objects and small items at once, then freezes the four tables. write_some
 * goes on from the place kept in piece_ and cursor_, copying out a table or appending a kept
 * piece, and take hands the string over once the last piece is in. The held mark noted at the
 * start ties the capture to the tables it froze.
 */
#include "game/state/state_capture.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "game/script/serialization/serializer.hpp"
#include "game/state/state_writer.hpp"
#include "game/world/entities/game.hpp"

namespace tarvine::corvel {

state_capture::state_capture(game& state, std::string room)
    : state_(state),
      held_mark_(state.held_mark()),
      out_(std::move(room)),
      between_(write_head(state, out_)),
      frozen_(state.level_flags(), state.game_vars(), state.triggered_cells(), state.minimap()) {}

state_capture::between_tables state_capture::write_head(const game& state, std::string& out) {
    // One writer numbers the objects of every piece: the heroine and the bubbles' speakers are
    // met again after the tables, which hold none.
    serializer writer(out, snapshot_stream_id);
    write_state_head(state, objects_in_play(state), writer);
    // The later pieces go through the same output and are cut out by offset: with head at 100,
    // doors at 140 and texts at 160 they take 40 bytes, 20 bytes and the rest, and `out` shrinks
    // back to 100.
    const std::size_t head = out.size();
    write_state_doors_to_heroine(state, writer);
    const std::size_t doors = out.size();
    write_state_texts(state, writer);
    const std::size_t texts = out.size();
    write_state_bubbles(state, writer);
    between_tables between;
    between.doors_to_heroine.assign(out, head, doors - head);
    between.texts.assign(out, doors, texts - doors);
    between.bubbles.assign(out, texts);
    out.resize(head);
    return between;
}

state_capture::~state_capture() {
    // The tables of a game made afresh since are another's.
    if (state_.held_mark() != held_mark_)
        frozen_.let_go();
}

bool state_capture::write_some(std::size_t bytes, std::size_t entries) {
    if (state_.held_mark() != held_mark_)
        throw std::logic_error("a capture written on after the game's state was made afresh");
    // Capped by the room left below max_size, so a huge `bytes` cannot wrap the sum round to a
    // small limit.
    table_slice slice{out_.size() + std::min(bytes, out_.max_size() - out_.size()), entries};
    const std::size_t until = slice.until;
    const auto table = [&](const auto& t) { return t.write_saved(out_, cursor_, slice, true); };
    while (piece_ < pieces) {
        bool written = true;
        switch (piece_) {
            case 0:
                written = table(state_.level_flags());
                if (written)
                    frozen_.thaw<level_flag_table>();
                break;
            case 1:
                written = table(state_.game_vars());
                if (written)
                    frozen_.thaw<game_variables>();
                break;
            case 2:
                out_ += between_.doors_to_heroine;
                break;
            case 3:
                written = table(state_.triggered_cells());
                if (written)
                    frozen_.thaw<triggered_cell_set>();
                break;
            case 4:
                out_ += between_.texts;
                break;
            case 5:
                written = table(state_.minimap());
                if (written)
                    frozen_.thaw<minimap_table>();
                break;
            default:
                out_ += between_.bubbles;
                break;
        }
        // piece_ and cursor_ stay as they are, so the next call resumes inside this table.
        if (!written)
            return false;
        ++piece_;
        cursor_ = {};
        // Tested after moving on, so the next call opens the next piece; after the last piece a
        // spent slice still returns true.
        if ((out_.size() >= until || slice.entries == 0) && piece_ < pieces)
            return false;
    }
    return true;
}

std::string state_capture::take() {
    if (!whole())
        throw std::logic_error("a capture taken before it was written whole");
    return std::move(out_);
}

}  // namespace tarvine::corvel
