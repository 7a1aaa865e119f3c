#pragma once

// An invisible cell of an overland map that sends the figure into another level: to one of four
// level entries, chosen by the side of the cell the figure comes from. An ordinary point serves
// the figure on foot, a flying one the figure on the dragon. Saved games store it under the class
// name "transfer_point".

#include <array>
#include <cstdint>
#include <span>

#include "game/script/level_entry.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class transfer_point : public entity {
public:
    // Indexed by the side the figure comes from.
    enum side : std::int32_t { from_top = 0, from_right = 1, from_bottom = 2, from_left = 3 };
    static constexpr std::size_t side_count = 4;

    // At pixel (x, y), tied to the level flag `flag_id`; the first four destinations are taken,
    // the sides beyond them lead nowhere, as does a side whose level name is empty. The caller adds
    // it to the game.
    transfer_point(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                   std::span<const level_entry> destinations, bool flying);
    explicit transfer_point(deserializer& in);
    ~transfer_point() override;

    void serialize(serializer& out) const override;
    // Draws nothing.
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;

    const level_entry& destination(std::int32_t side) const;
    const std::array<level_entry, side_count>& destinations() const noexcept {
        return destinations_;
    }
    bool flying() const noexcept { return flying_; }

private:
    std::array<level_entry, side_count> destinations_;
    bool flying_ = false;
};

}  // namespace tarvine::corvel
