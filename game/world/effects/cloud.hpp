#pragma once

// A short-lived gas cloud: a coloured rectangle that grows with its size step, hurts what stands
// inside it with gas while it is thick, and goes after a time fixed by its size. Saved games
// store it under the class name "cloud".

#include <cstdint>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class cloud : public entity {
public:
    // Sizes whose box stays within the 24.8 positions the drawing uses: 256 × width fits in 32
    // bits for every size up to this one, and for as many steps below -4.
    static constexpr std::int32_t max_size = (1 << 19) - 5;
    static constexpr std::uint32_t colour = 0x0000ff80;
    // Gas damage on every eighth tick of age.
    static constexpr std::int32_t damage_amount = 2;

    // At pixel (x, y), tied to no level flag. A size outside the range above raises
    // std::invalid_argument.
    cloud(std::int32_t x, std::int32_t y, std::int32_t size);
    // A saved size outside the range is damaged data: deserializer::error.
    explicit cloud(deserializer& in);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;

    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    // A loaded cloud is drawn and runs out, but the game's box queries do not find it.
    bool is_persistent() const override;

    std::int32_t age() const noexcept { return age_; }
    std::int32_t size() const noexcept { return size_; }
    // In ticks.
    std::int32_t lifetime() const noexcept { return 32 * (size_ + 2); }

private:
    std::int32_t age_ = 0;
    std::int32_t size_ = 0;
};

// A new cloud of the size at pixel (x, y), added to the running game.
boost::intrusive_ptr<cloud> create_cloud(std::int32_t x, std::int32_t y, std::int32_t size);

}  // namespace tarvine::corvel
