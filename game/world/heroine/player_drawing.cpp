// How the heroine is drawn: her body from the sprite family of the story's chapter, the glow of a
// spell at her hand and the fire beam, in her own colours even while the level around her is
// drawn monochrome; above her head the spells she can choose while select is held.

#include <algorithm>
#include <array>
#include <optional>

#include "game/gfx/tile_draw_flags.hpp"
#include "game/input/input.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/heroine/player.hpp"
#include "game/world/heroine/spell_rules.hpp"

namespace tarvine::corvel {

namespace {

constexpr std::int32_t beam_segment = 16;
constexpr std::uint32_t chosen_opacity = 255;
constexpr std::uint32_t other_opacity = 128;

// Shadow is tested first because 6 % 3 is 0 and would pick the ice set. Charged kinds share their
// plain spell's set, so 4 gives electric_magic. The kind must already be 0 to 6, which
// add_spell_glow_layer checks.
appearance glow_of(std::int32_t state, std::int32_t kind) {
    static constexpr std::array<const char*, 3> glows{"ice_magic", "electric_magic", "fire_magic"};
    const bool shadow = kind == static_cast<std::int32_t>(spell::shadow);
    const char* set = shadow ? "shadow_magic" : glows[static_cast<std::size_t>(kind % 3)];
    // Tile 0 shows while charging, whatever the kind. Afterwards shadow and plain ice show tile 1
    // and the rest, charged ice included, tile 2.
    const std::int32_t tile = state == static_cast<std::int32_t>(spell_phase::charging) ? 0
                              : shadow || kind == static_cast<std::int32_t>(spell::ice) ? 1
                                                                                        : 2;
    return appearance(set, tile, 0);
}

// The beam's pieces: the first at its start, then every 16 pixels, the last ending flush with
// its length.
std::vector<std::int32_t> beam_segments(std::int32_t length) {
    // A length of 40 gives 0, 16 and 24: the last piece overlaps the one before it instead of
    // running past the end. A length of 32 gives just 0 and 16. Below 16 the second offset is
    // negative, since that piece too must end at the length.
    std::vector<std::int32_t> offsets{0};
    std::int32_t off = beam_segment;
    for (; off < length - (beam_segment - 1); off += beam_segment)
        offsets.push_back(off);
    if (off != length)
        offsets.push_back(length - beam_segment);
    return offsets;
}

}  // namespace

std::vector<appearance_layer> Player::appearance_layers() const {
    game& state = the_game();
    const bool crouching = pose() == player_pose::crouch;
    // The crouch is drawn 32 pixels lower by its visual offset; the layers are put back.
    const std::int32_t s = crouching ? -32 : 0;
    std::int32_t flags = 0;
    if (state.game_var("player_stealth") != 0)
        flags |= tile_half_opacity;
    if (state.game_var("player_power") != 0)
        flags |= 7;
    // These two poses take their frame from the pose timer, so what is shown follows the pose and
    // not the game's running frame counter.
    const bool by_pose_time = pose() == player_pose::stand_up || pose() == player_pose::crouch_down;
    appearance_layer body_layer;
    body_layer.picture =
        appearance(body_tileset(family(), pose_), body_tile(family(), body()), flags);
    body_layer.offset_y = s;
    body_layer.frame = by_pose_time ? pose_timer_ : state.get_frame();
    body_layer.takes_effects = true;
    std::vector<appearance_layer> layers{body_layer};
    sprite_point hand = hand_position();
    // The hand moves with the body; without this the glow and the beam would be drawn 32 pixels
    // below a crouching heroine's hand.
    hand.y += s;
    add_spell_glow_layer(layers, hand);
    add_fire_beam_layers(layers, hand);
    return layers;
}

void Player::add_spell_glow_layer(std::vector<appearance_layer>& layers, sprite_point hand) const {
    const auto state = static_cast<spell_phase>(spell_state_);
    // Ticks 0 to 4 are those for which hand_position gives the early hand, so the glow is gone
    // once the hand moves on, before the effect at tick 8.
    const bool early_cast = state == spell_phase::casting && spell_timer_ <= 4;
    if (state != spell_phase::charging && state != spell_phase::charged && !early_cast)
        return;
    // A saved game may hold any number here.
    if (spell_kind_ < 0 || spell_kind_ > static_cast<std::int32_t>(spell::shadow))
        return;
    appearance_layer glow;
    glow.picture = glow_of(spell_state_, spell_kind_);
    glow.offset_x = hand.x - 16;
    glow.offset_y = hand.y - 16;
    // The timer restarts at 0 when each of these phases begins, and the glow's animation with it.
    glow.frame = spell_timer_;
    layers.push_back(glow);
}

void Player::add_fire_beam_layers(std::vector<appearance_layer>& layers, sprite_point hand) const {
    if (spell_state_ != static_cast<std::int32_t>(spell_phase::casting) ||
        spell_kind_ != static_cast<std::int32_t>(spell::fire_beam) || head_in_water())
        return;
    const appearance across_head("fire_magic", 3, 0);
    const appearance upright_head("fire_magic", 4, 0);
    const appearance up_head("fire_magic", 4, tile_mirror_y);
    const appearance across("fire_beam", 0, 0);
    const appearance upright("fire_beam", 1, 0);
    const auto layer = [this](const appearance& picture, std::int32_t x, std::int32_t y) {
        appearance_layer l;
        l.picture = picture;
        l.offset_x = x;
        l.offset_y = y;
        l.frame = spell_timer_;
        return l;
    };
    // A saved game may hold any length.
    const std::int32_t length = std::clamp(beam_length_, 0, spell_beam_longest);
    if (aim_ == 1) {
        // In each branch the head lies behind the hand, away from the beam: below it when aiming
        // up, above it when aiming down, to its left otherwise.
        layers.push_back(layer(up_head, hand.x - 16, hand.y));
        // Laid from the far end towards the hand: with length 40 the pieces start 40, 24 and 16
        // pixels above it, so the overlap falls next to the hand.
        for (const std::int32_t off : beam_segments(length))
            layers.push_back(layer(upright, hand.x - 8, hand.y - length + off));
    } else if (aim_ == 2) {
        layers.push_back(layer(upright_head, hand.x - 16, hand.y - 32));
        for (const std::int32_t off : beam_segments(length))
            layers.push_back(layer(upright, hand.x - 8, hand.y + off));
    } else {
        // Aims 0 and 3 both come here. The beam is laid out to the right whatever her facing, in
        // the same right-facing sprite coordinates as the hand.
        layers.push_back(layer(across_head, hand.x - 32, hand.y - 16));
        for (const std::int32_t off : beam_segments(length))
            layers.push_back(layer(across, hand.x + off, hand.y - 8));
    }
}

void Player::draw_selection_cross(const draw_context& context, std::int32_t x,
                                  std::int32_t y) const {
    // Idle and recovery are the phases from which a charge can start, so no choice is offered
    // during a charge or a cast.
    if (!Input::held(input::select) || !the_game().speech_bubbles().empty() ||
        (spell_state_ != static_cast<std::int32_t>(spell_phase::idle) &&
         spell_state_ != static_cast<std::int32_t>(spell_phase::recovery)))
        return;
    const inventory& carried = the_game().get_inventory();
    for (std::int32_t row = 0; row < 3; ++row) {
        for (std::int32_t column = 0; column < 3; ++column) {
            const char* item = selection_cross(row, column);
            if (!item)
                continue;
            const auto index = known_item_index(item);
            if (!index || carried.count(*index) < 1)
                continue;
            // Cells lie 32 apart. Before the factor of 256 the empty middle cell is at 24 across
            // and 8 down, and ICE_MAGIC in row 1, column 0 at -8 and 8.
            context.draw(get_item_data()[*index].appearance, x + 256 * (32 * column - 8),
                         y + 256 * (32 * row - 24), 0, 0,
                         carried.equipped(*index) ? chosen_opacity : other_opacity);
        }
    }
}

void Player::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    std::int32_t held = 0;
    push_global_draw_flags(held, 0);
    try {
        creature::draw_subpixel(context, x, y);
        draw_selection_cross(context, x, y);
    } catch (...) {
        // Without this an exception from drawing would leave the zeroed flags in force for
        // whatever is drawn next.
        pop_global_draw_flags(held);
        throw;
    }
    pop_global_draw_flags(held);
}

}  // namespace tarvine::corvel
