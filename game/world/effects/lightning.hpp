#pragma once

// A lightning bolt: its head travels 16 pixels a tick from where it started, its body stretching
// behind it up to 16 pixels per point of strength, and it shocks each creature it passes once.
// Stopped by a wall it loses a point of strength a tick, shrinking into the wall until it is
// gone. Saved games store it under the class name "lightning".

#include <cstdint>
#include <unordered_set>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "game/script/value.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class lightning : public entity {
public:
    // Stronger bolts are damaged data: the pieces drawn grow with the strength.
    static constexpr std::int32_t max_strength = 1 << 12;

    // Head at pixel (x, y), tied to no level flag. A strength outside 0..max_strength raises
    // std::invalid_argument.
    lightning(std::int32_t x, std::int32_t y, std::int32_t direction, std::int32_t strength,
              std::int32_t alignment);
    explicit lightning(deserializer& in);

    void serialize(serializer& out) const override;
    void visit_held(held_visitor& visit) const override;
    void drop_held() noexcept override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    // The box stretches from the head back toward the origin.
    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t x_offset() const override;
    std::int32_t y_offset() const override;
    bool is_persistent() const override;
    std::int32_t alignment() const override;

    std::int32_t direction() const noexcept { return direction_; }
    std::int32_t strength() const noexcept { return strength_; }
    // The pixel column where a bolt that does not go straight up or down started, else the row.
    std::int32_t origin() const noexcept { return origin_; }
    std::int32_t age() const noexcept { return age_; }
    bool blocked() const noexcept { return blocked_; }
    // In the order they were shocked.
    std::vector<entity_ref> hit() const;
    // In pixels: how far the head is from the origin, at most 16 × strength.
    std::int32_t length() const;

private:
    bool runs_vertically() const;

    std::int32_t direction_ = 0;
    std::int32_t strength_ = 0;
    std::int32_t alignment_ = 0;
    std::int32_t origin_ = 0;
    // Those already shocked, held until the bolt goes, in the order they were: saved in that
    // order, the bolt is saved the same way whatever the addresses its objects were given, so
    // that a game loaded back saves as it was. Entities only.
    std::vector<value> hit_;
    std::unordered_set<const entity*> shocked_;
    std::int32_t age_ = 0;
    bool blocked_ = false;
};

// A new bolt, added to the game.
boost::intrusive_ptr<lightning> spawn_lightning(std::int32_t x, std::int32_t y,
                                                std::int32_t direction, std::int32_t strength,
                                                std::int32_t alignment);

}  // namespace tarvine::corvel
