#pragma once

// A door standing in the world: a sprite of the tile set "door" that hides while its open timer
// runs, unless it is always shown. It keeps two names and a number that nothing reads, so that
// saved games keep them. Saved games store it under the class name "door". The sixteen doors a
// level draws by itself are another thing (level_doors.hpp).

#include <cstdint>
#include <string>

#include "game/gfx/appearance.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel {

class door : public entity {
public:
    // The caller adds it to the game.
    door(std::int32_t x, std::int32_t y, std::int32_t flag_id, std::int32_t tile, bool always_shown,
         std::string first_name, std::int32_t number, std::string second_name);
    explicit door(deserializer& in);

    void serialize(serializer& out) const override;
    void draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) override;
    void update() override;

    // Doors are drawn and updated before every other kind.
    std::int32_t z() const override;
    std::int32_t width() const override;
    std::int32_t height() const override;

    const appearance& picture() const noexcept { return appearance_; }
    bool always_shown() const noexcept { return always_shown_; }
    const std::string& first_name() const noexcept { return first_name_; }
    std::int32_t number() const noexcept { return number_; }
    const std::string& second_name() const noexcept { return second_name_; }
    // Ticks until the door shows again; 0 shows it.
    std::int32_t open_timer() const noexcept { return open_timer_; }
    void set_open_timer(std::int32_t ticks) noexcept { open_timer_ = ticks; }
    // Hidden doors draw nothing.
    bool shown() const noexcept { return always_shown_ || open_timer_ == 0; }

private:
    appearance appearance_{"door", 0, 0};
    bool always_shown_ = false;
    std::string first_name_;
    std::int32_t number_ = 0;
    std::string second_name_;
    std::int32_t open_timer_ = 0;
};

}  // namespace tarvine::corvel
