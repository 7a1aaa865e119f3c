#pragma once

// A short text beside a speaking entity (or centred on the picture without one), typed out one
// character a tick in a framed box whose tail points at the speaker, optionally with a menu of
// choices under the text. When it ends, the entity to notify learns the outcome: the chosen
// index (0 without choices), or -1 when the player dismissed it with the menu action or its
// speaker left the game. The game shows the bubbles of its list (game::speech_bubbles) and the
// game's input waits while any is shown. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/menu.hpp"
#include "game/ui/text_block.hpp"
#include "game/world/entities/draw_context.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class game;
class serializer;
class deserializer;

// Where the tail sits: on which edge and at which end of it; none for a bubble without speaker.
enum class speech_tail { none, top_left, top_right, bottom_left, bottom_right };

// The content rectangle's top-left corner on the picture, in whole pixels, and its tail.
struct speech_placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    speech_tail tail = speech_tail::none;
    bool operator==(const speech_placement&) const = default;
};

// A content box of width × height for a speaker whose bubble anchors at (x, y) on the picture:
// to the left of the anchor on the right half of the picture, above it where there is room.
speech_placement place_speech_box(std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height);

// One 8 × 8 tile of the "speech" tile set (0 corner, 1 edge, 2 the tail's tip, 3 the tail's
// piece on the edge) at a whole-pixel position, with its draw flags (mirrors, exchanged axes).
struct speech_frame_piece {
    std::int32_t tile = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t flags = 0;
    bool operator==(const speech_frame_piece&) const = default;
};

// The frame around a content rectangle in drawing order: the edges (the last piece of a side
// moved back to end flush with the box), the corners, then the tail.
std::vector<speech_frame_piece> speech_frame_pieces(const speech_placement& at, std::int32_t width,
                                                    std::int32_t height);

class speech_bubble {
public:
    enum phase_kind : std::int32_t { typing = 0, shown = 1, ended = 2 };
    // The most choices a bubble offers, more rows than the canvas shows: a script's further
    // choices are left out, and each is cut to what is shown of a text.
    static constexpr std::size_t max_choices = 64;

    // The text is laid out in the default font at size 16, lines at most 304 pixels; the menu
    // of the choices starts on the first. The colour is 0xRRGGBB.
    speech_bubble(entity_ref speaker, std::int32_t x_offset, std::int32_t y_offset,
                  std::string text, std::int32_t colour, bool timed, entity_ref notify_target,
                  std::int32_t notify_value, std::vector<std::string> choices);
    // The saved form. A phase that is none of the three, or a selection that is none of the
    // choices written, is refused as a stream error; a counter is kept as read, and the ticks go
    // on from it, so a damaged save shows the bubble typing or waiting instead of never ending.
    // The choices are offered as a script's are: those past max_choices left out, each cut (a
    // game saved before kept them whole), a selection past them on the last.
    explicit speech_bubble(deserializer& in);

    void serialize(serializer& out) const;

    // One tick, `owner` being the game whose list shows the bubble: 1 when it ended, removed
    // itself from that list and told its notify target; -1 when its speaker is no longer active,
    // which ends it at once with the outcome -1; else 0.
    int update(game& owner);
    void draw(const draw_context& context) const;

    // Where the content goes on the picture for this frame.
    speech_placement placement(const draw_context& context) const;
    // The text's widest line, or the menu's width when that is wider; the text's height plus
    // the menu's. The menu counts only when there are choices.
    std::int32_t width() const;
    std::int32_t height() const;

    const std::string& text() const noexcept { return text_; }
    const std::vector<std::string>& choices() const noexcept { return choices_; }
    const text_block& layout() const noexcept { return layout_; }
    const menu& choice_menu() const noexcept { return menu_; }
    const entity_ref& speaker() const noexcept { return speaker_; }
    const entity_ref& notify_target() const noexcept { return notify_target_; }
    std::int32_t notify_value() const noexcept { return notify_value_; }
    std::int32_t x_offset() const noexcept { return x_offset_; }
    std::int32_t y_offset() const noexcept { return y_offset_; }
    std::int32_t phase() const noexcept { return phase_; }
    // Characters shown while typing, ticks waited once shown.
    std::int32_t counter() const noexcept { return counter_; }
    std::int32_t colour() const noexcept { return colour_; }
    bool cancelled() const noexcept { return cancelled_; }
    bool timed() const noexcept { return timed_; }

private:
    void type();
    void wait_while_shown();
    // Leaves the owner's list and reports the outcome.
    void finish(game& owner);
    // A timed bubble closes by itself this many ticks after its whole text is shown.
    std::int32_t shown_ticks() const;

    std::string text_;
    std::vector<std::string> choices_;
    text_block layout_;
    entity_ref speaker_;
    entity_ref notify_target_;
    std::int32_t notify_value_ = 0;
    std::int32_t x_offset_ = 0;
    std::int32_t y_offset_ = 0;
    std::int32_t phase_ = typing;
    std::int32_t counter_ = 0;
    std::int32_t colour_ = 0;
    bool cancelled_ = false;
    bool timed_ = false;
    menu menu_;
};

}  // namespace tarvine::corvel
