#pragma once

// A world object of adjustable size, offsets, corner cut-off and z that records its draws: the
// entity base's behaviour seen through a kind that adds one saved field.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel::testing {

struct box_shape {
    std::int32_t width = 32;
    std::int32_t height = 32;
    std::int32_t cutoff = 0;
    std::int32_t z = 16;
};

struct drawn_at {
    std::int32_t x;
    std::int32_t y;
};

class box_entity : public entity {
public:
    box_entity(std::int32_t x, std::int32_t y, std::int32_t flag_id = -1, box_shape shape = {})
        : entity(x, y, flag_id), shape_(shape) {}
    explicit box_entity(deserializer& in) : entity(in) { in.read_int(tag); }

    void serialize(serializer& out) const override {
        entity::serialize(out);
        out.write_int(tag);
    }

    void draw_subpixel(const draw_context&, std::int32_t x, std::int32_t y) override {
        if (fail_draw)
            throw std::runtime_error("no picture");
        draws.push_back({x, y});
    }

    std::int32_t z() const override { return shape_.z; }
    std::int32_t width() const override { return shape_.width; }
    std::int32_t height() const override { return shape_.height; }
    std::int32_t corner_cutoff() const override { return shape_.cutoff; }
    bool is_solid() const override { return solid; }
    // Tests make it solid and hurt it at any time.
    std::uint32_t box_roles() const override { return box_role::blocker | box_role::creature; }
    bool is_underwater() const override { return underwater; }
    bool is_ceiling_crawler() const override { return ceiling_crawler; }
    bool can_leave() const override { return !kept_on_map; }
    bool passes_walls() const override { return ghost; }

    std::int32_t tag = 0;
    bool fail_draw = false;
    bool solid = false;
    bool underwater = false;
    bool ceiling_crawler = false;
    bool kept_on_map = false;
    bool ghost = false;
    std::vector<drawn_at> draws;

private:
    box_shape shape_;
};

// Once per program, as the game registers its kinds: by an explicit call, not a static initialiser.
inline void register_box_entity() {
    static class_registration record;
    static const bool registered = (register_class<box_entity>(record, "box_entity"), true);
    (void)registered;
}

inline boost::intrusive_ptr<box_entity> make_box(std::int32_t x, std::int32_t y,
                                                 box_shape shape = {}) {
    return new box_entity(x, y, -1, shape);
}

}  // namespace tarvine::corvel::testing
