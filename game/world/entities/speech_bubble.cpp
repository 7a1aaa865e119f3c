#include "game/world/entities/speech_bubble.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "game/gfx/canvas.hpp"
#include "game/gfx/draw.hpp"
#include "game/gfx/tile_cache.hpp"
#include "game/gfx/tile_set.hpp"
#include "game/input/input.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/ui/font.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/tick_counter.hpp"

namespace tarvine::corvel {

namespace {

constexpr int font_size = 16;
constexpr int max_line_width = 304;
constexpr std::int32_t speech_bubble_piece = 8;
constexpr std::int32_t corner_tile = 0;
constexpr std::int32_t edge_tile = 1;
constexpr std::int32_t tail_tip_tile = 2;
constexpr std::int32_t tail_root_tile = 3;
constexpr std::int32_t mirror_x = 0x40;
constexpr std::int32_t mirror_y = 0x80;
constexpr std::int32_t exchange_axes = 0x100;

constexpr const char* bad_phase = "speech bubble in an unknown phase";
constexpr const char* bad_choice = "speech bubble choice out of range";

// A choice as the bubble offers it: cut as a text is.
std::string offered_choice(std::string choice) {
    return shown_text(std::move(choice), "A speech bubble's choice");
}

// A script's choices as the bubble offers them: no more than it has rows for, each cut, so that
// no script can make a bubble the saved game cannot hold.
std::vector<std::string> offered_choices(std::vector<std::string> choices) {
    if (choices.size() > speech_bubble::max_choices)
        choices.resize(speech_bubble::max_choices);
    for (std::string& choice : choices)
        choice = offered_choice(std::move(choice));
    return choices;
}

menu choice_menu_of(const std::vector<std::string>& choices) {
    return choices.empty() ? menu() : menu(choices, 0);
}

}  // namespace

speech_placement place_speech_box(std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) {
    const bool left = x > 319;
    const bool above = height + 15 < y;
    speech_placement at{left ? x - width : x, above ? y - height - 16 : y + 16};
    if (above)
        at.tail = left ? speech_tail::bottom_right : speech_tail::bottom_left;
    else
        at.tail = left ? speech_tail::top_right : speech_tail::top_left;
    return at;
}

std::vector<speech_frame_piece> speech_frame_pieces(const speech_placement& at, std::int32_t width,
                                                    std::int32_t height) {
    const std::int32_t x = at.x;
    const std::int32_t y = at.y;
    const std::int32_t r = x + width;
    const std::int32_t b = y + height;
    std::vector<speech_frame_piece> pieces;
    for (std::int32_t p = x; p < r; p += speech_bubble_piece) {
        const std::int32_t flush = std::min(p, r - speech_bubble_piece);
        pieces.push_back({edge_tile, flush, y - speech_bubble_piece, 0});
        pieces.push_back({edge_tile, flush, b, mirror_y});
    }
    for (std::int32_t q = y; q < b; q += speech_bubble_piece) {
        const std::int32_t flush = std::min(q, b - speech_bubble_piece);
        pieces.push_back({edge_tile, x - speech_bubble_piece, flush, mirror_y | exchange_axes});
        pieces.push_back({edge_tile, r, flush, exchange_axes});
    }
    pieces.push_back({corner_tile, x - speech_bubble_piece, y - speech_bubble_piece, 0});
    pieces.push_back({corner_tile, x - speech_bubble_piece, b, mirror_y});
    pieces.push_back({corner_tile, r, b, mirror_x | mirror_y});
    pieces.push_back({corner_tile, r, y - speech_bubble_piece, mirror_x});
    // The tail's two pieces: its root replaces the edge at the end nearest the speaker, its tip
    // lies outside the frame.
    const auto tail = [&](std::int32_t tx, std::int32_t tip_y, std::int32_t root_y,
                          std::int32_t flags) {
        pieces.push_back({tail_tip_tile, tx, tip_y, flags});
        pieces.push_back({tail_root_tile, tx, root_y, flags});
    };
    switch (at.tail) {
        case speech_tail::none:
            break;
        case speech_tail::top_right:
            tail(r - speech_bubble_piece, y - 2 * speech_bubble_piece, y - speech_bubble_piece,
                 mirror_x | mirror_y);
            break;
        case speech_tail::top_left:
            tail(x, y - 2 * speech_bubble_piece, y - speech_bubble_piece, mirror_y);
            break;
        case speech_tail::bottom_right:
            tail(r - speech_bubble_piece, b + speech_bubble_piece, b, mirror_x);
            break;
        case speech_tail::bottom_left:
            tail(x, b + speech_bubble_piece, b, 0);
            break;
    }
    return pieces;
}

speech_bubble::speech_bubble(entity_ref speaker, std::int32_t x_offset, std::int32_t y_offset,
                             std::string text, std::int32_t colour, bool timed,
                             entity_ref notify_target, std::int32_t notify_value,
                             std::vector<std::string> choices)
    : text_(shown_text(std::move(text), "A speech bubble's text")),
      choices_(offered_choices(std::move(choices))),
      layout_(text_, max_line_width, load_default_font(font_size), canvas_height),
      speaker_(std::move(speaker)),
      notify_target_(std::move(notify_target)),
      notify_value_(notify_value),
      x_offset_(x_offset),
      y_offset_(y_offset),
      colour_(colour),
      timed_(timed),
      menu_(choice_menu_of(choices_)) {}

speech_bubble::speech_bubble(deserializer& in) {
    in.read_string(text_);
    in.charge(deserializer::string_bytes(text_.size()) + text_block::memory_bound(text_.size()));
    read_entity_reference(in, speaker_);
    read_entity_reference(in, notify_target_);
    in.read_int(notify_value_).read_int(x_offset_).read_int(y_offset_);
    in.read_int(phase_).read_int(counter_).read_int(colour_);
    in.read_bool(cancelled_).read_bool(timed_);
    if (phase_ < typing || phase_ > ended)
        throw deserializer::error(bad_phase);
    std::uint32_t count = 0;
    in.read_int(count);
    // Every choice takes at least its length byte, so a damaged count cannot ask for more
    // than the stream holds.
    if (count > in.bytes_left())
        throw deserializer::error(deserializer::past_end);
    // A game saved before bubbles offered no more than their rows kept every choice a script
    // gave, at full length: read, the bubble offers what the game would make of them now.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view bytes = in.read_string_bytes();
        if (i >= max_choices)
            continue;
        std::string choice = offered_choice(std::string(bytes));
        // The text kept, and its item in the menu with its layout; both lists grow by doubling.
        in.charge(2 * sizeof(std::string) + deserializer::string_bytes(choice.size()) +
                  deserializer::block_bytes(sizeof(plain_text_menu_item) + 16) +
                  2 * sizeof(std::shared_ptr<menu_item>) + text_block::memory_bound(choice.size()));
        choices_.push_back(std::move(choice));
    }
    // The menu's selection is one of the choices written, the first of none; one past those
    // offered selects the last.
    std::int32_t selected = 0;
    in.read_int_within(selected, 0, std::max<std::int32_t>(static_cast<std::int32_t>(count), 1) - 1,
                       bad_choice);
    selected = std::min(selected,
                        std::max<std::int32_t>(static_cast<std::int32_t>(choices_.size()) - 1, 0));
    text_ = shown_text(std::move(text_), "A speech bubble's text");
    layout_ = text_block(text_, max_line_width, load_default_font(font_size), canvas_height);
    menu_ = choice_menu_of(choices_);
    menu_.select(selected);
}

void speech_bubble::serialize(serializer& out) const {
    out.write_string(text_).write_object(speaker_).write_object(notify_target_);
    out.write_int(notify_value_).write_int(x_offset_).write_int(y_offset_);
    out.write_int(phase_).write_int(counter_).write_int(colour_);
    out.write_bool(cancelled_).write_bool(timed_);
    out.write_uint64(choices_.size());
    for (const std::string& choice : choices_)
        out.write_string(choice);
    out.write_int(menu_.selected());
}

std::int32_t speech_bubble::shown_ticks() const {
    const std::int64_t ticks = std::int64_t{2} * layout_.char_count() + 128;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(ticks, std::numeric_limits<std::int32_t>::max()));
}

int speech_bubble::update(game& owner) {
    // A speaker that left the game (killed, or gone with its level) will not finish its
    // sentence; waiting for it would keep the bubble, and the game's input with it, for ever.
    if (speaker_ && !speaker_->active()) {
        cancelled_ = true;
        phase_ = ended;
        finish(owner);
        return -1;
    }
    switch (phase_) {
        case typing:
            type();
            return 0;
        case shown:
            wait_while_shown();
            return 0;
        default:
            break;
    }
    // The action that ended the bubble must not reach the game once it is gone.
    if (Input::held(Input::any))
        return 0;
    finish(owner);
    return 1;
}

void speech_bubble::type() {
    if (Input::held(Input::menu)) {
        cancelled_ = true;
        phase_ = ended;
        return;
    }
    const std::int32_t count = layout_.char_count();
    if (Input::held(Input::fire))
        counter_ = count;
    else if (counter_ < count && ++counter_ < count)
        return;
    if (Input::held(Input::any)) {
        counter_ = count;
        return;
    }
    phase_ = shown;
    counter_ = 0;
}

void speech_bubble::wait_while_shown() {
    if (Input::held(Input::menu)) {
        cancelled_ = true;
        phase_ = ended;
    }
    if (timed_ && count_up(counter_) >= shown_ticks())
        phase_ = ended;
    if (!choices_.empty()) {
        if (const int chosen = menu_.update(); chosen != 0) {
            phase_ = ended;
            cancelled_ = chosen == -1;
        }
    } else if (Input::pressed(Input::any))
        phase_ = ended;
}

void speech_bubble::finish(game& owner) {
    owner.remove_speech_bubble(this);
    if (notify_target_)
        notify_target_->notify(notify_value_, cancelled_ ? -1 : menu_.selected());
}

std::int32_t speech_bubble::width() const {
    const std::int32_t text = layout_.width();
    return choices_.empty() ? text : std::max(text, menu_.width());
}

std::int32_t speech_bubble::height() const {
    return layout_.height() + (choices_.empty() ? 0 : menu_.height());
}

speech_placement speech_bubble::placement(const draw_context& context) const {
    if (!speaker_)
        return {canvas_width / 2 - width() / 2, canvas_height / 2 - height() / 2,
                speech_tail::none};
    const auto on_picture = [](std::int32_t position, std::int32_t view) {
        return static_cast<std::int32_t>((std::int64_t{position} - view) >> 8);
    };
    const std::int32_t x = on_picture(speaker_->interpolated_x(context), context.view_x) +
                           x_offset_ + speaker_->speech_x_offset();
    const std::int32_t y = on_picture(speaker_->interpolated_y(context), context.view_y) +
                           y_offset_ + speaker_->speech_y_offset();
    return place_speech_box(x, y, width(), height());
}

void speech_bubble::draw(const draw_context& context) const {
    const speech_placement at = placement(context);
    const std::int32_t w = width();
    const std::int32_t h = height();
    display::fill_rect(at.x, at.y, w, h, 0);
    const std::shared_ptr<const TileSet> frame = load_tileset("speech");
    for (const speech_frame_piece& p : speech_frame_pieces(at, w, h)) {
        std::shared_ptr<const Tile> tile;
        try {
            tile = frame->get_tile(p.tile);
        } catch (const std::out_of_range&) {
            // Logged by the set; the words matter more than their frame.
            continue;
        }
        tile->draw(p.x, p.y, 0, p.flags, 255);
    }
    // The colour is 0xRRGGBB; drawn fully opaque. Shifted unsigned: a script may pass any
    // number, and the top byte is dropped anyway.
    const std::uint32_t rgba = (static_cast<std::uint32_t>(colour_) << 8) | 0xff;
    layout_.draw(at.x, at.y, rgba, phase_ == typing ? counter_ : -1);
    if (!choices_.empty() && phase_ != typing)
        menu_.draw(at.x, at.y + layout_.height());
}

}  // namespace tarvine::corvel
