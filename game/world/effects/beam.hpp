#pragma once

// A straight beam of light or fire from a fixed origin: it stretches up to 32 pixels a tick until
// its far end touches a wall, and after a short delay burns everything along it on every eighth
// game frame until it runs out. A light beam pointing down throws sparks from where it meets the
// floor. Saved games store it under the class name "beam".

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class Beam : public entity {
public:
    enum kind_type : std::int32_t { light = 0, fire = 1 };
    // Saved lengths beyond this are damaged data; it keeps the box within the 24.8 positions of
    // a draw.
    static constexpr std::int32_t max_length = 1 << 20;
    static constexpr std::int32_t start_length = 16;

    // At pixel (x, y), tied to no level flag. A kind other than light or fire, which has no
    // picture, raises std::invalid_argument.
    Beam(std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t direction);
    explicit Beam(deserializer& in);

    // Where along a beam of the length its 16-pixel pieces are drawn, in pixels from the origin
    // end of its box: whole pieces from there, and one more flush with the far end when they
    // fall short of it.
    static std::vector<std::int32_t> piece_offsets(std::int32_t length);

    // A new beam of the kind, added to the game.
    static boost::intrusive_ptr<Beam> spawn(std::int32_t x, std::int32_t y, std::int32_t kind,
                                            std::int32_t direction);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;
    std::int32_t z() const override;
    // The box runs from the origin in the beam's direction.
    std::int32_t width() const override;
    std::int32_t height() const override;
    std::int32_t x_offset() const override;
    std::int32_t y_offset() const override;
    bool is_persistent() const override;

    std::int32_t kind() const noexcept { return kind_; }
    std::int32_t direction() const noexcept { return direction_; }
    std::int32_t age() const noexcept { return age_; }
    // In pixels.
    std::int32_t length() const noexcept { return length_; }
    bool vertical() const noexcept { return vertical_; }

private:
    // Raises the missile table's std::runtime_error when it has no "LIGHT_SPARK".
    void throw_spark() const;

    std::int32_t kind_ = light;
    std::int32_t direction_ = 0;
    std::int32_t age_ = 0;
    std::int32_t length_ = start_length;
    bool vertical_ = false;
};

boost::intrusive_ptr<Beam> spawn_light_beam(std::int32_t x, std::int32_t y, std::int32_t direction);
boost::intrusive_ptr<Beam> spawn_fire_beam(std::int32_t x, std::int32_t y, std::int32_t direction);

}  // namespace tarvine::corvel
