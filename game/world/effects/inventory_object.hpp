#pragma once

// An item lying in the world: the item's picture, which falls, bounces and slides to rest, and
// which the heroine picks up by touching it: a chime, and its items go into her inventory. It
// blocks nothing, takes no damage, and saved games keep it until it is picked up.

#include <cstdint>
#include <string>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class InventoryObject : public entity {
public:
    // At pixel (x, y); the speeds are in 1/4 pixel per tick, dy downwards. Raises "Illegal item
    // name" for a name the item table does not know.
    InventoryObject(std::int32_t x, std::int32_t y, std::int32_t flag_id, const std::string& item,
                    std::int32_t count, std::int32_t dx, std::int32_t dy);
    // Tied to no level flag.
    InventoryObject(std::int32_t x, std::int32_t y, std::int32_t item, std::int32_t count,
                    std::int32_t dx, std::int32_t dy);
    explicit InventoryObject(deserializer& in);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    std::int32_t z() const override;
    // The tile size of the item's picture.
    std::int32_t width() const override;
    std::int32_t height() const override;

    std::int32_t item() const noexcept { return item_; }
    std::int32_t count() const noexcept { return count_; }
    std::int32_t dx() const noexcept { return dx_; }
    std::int32_t dy() const noexcept { return dy_; }

private:
    void fall();
    void pick_up_when_touched();

    std::int32_t dx_ = 0;
    std::int32_t dy_ = 0;
    std::int32_t item_ = 0;
    std::int32_t count_ = 0;
};

}  // namespace tarvine::corvel
