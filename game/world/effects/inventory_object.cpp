#include "game/world/effects/inventory_object.hpp"

#include "game/gfx/tile_set.hpp"
#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/sound/sound.hpp"
#include "game/world/entities/game.hpp"
#include "game/world/entities/speed_step.hpp"

namespace tarvine::corvel {
namespace {

constexpr std::int32_t inventory_object_go_right = 2;
constexpr std::int32_t inventory_object_go_down = 4;
// Gravity stops adding speed here.
constexpr std::int32_t fastest_fall = 64;

const TileSet& tile_set_of(std::int32_t item) {
    return get_item_data()[item].appearance.get_tile().tile_set();
}

}  // namespace

InventoryObject::InventoryObject(std::int32_t x, std::int32_t y, std::int32_t flag_id,
                                 const std::string& item, std::int32_t count, std::int32_t dx,
                                 std::int32_t dy)
    : entity(x, y, flag_id), dx_(dx), dy_(dy), item_(item_index(item)), count_(count) {}

InventoryObject::InventoryObject(std::int32_t x, std::int32_t y, std::int32_t item,
                                 std::int32_t count, std::int32_t dx, std::int32_t dy)
    : entity(x, y, -1), dx_(dx), dy_(dy), item_(item), count_(count) {}

InventoryObject::InventoryObject(deserializer& in) : entity(in) {
    std::string name;
    in.read_string(name).read_int(count_).read_int(dx_).read_int(dy_);
    item_ = item_index(name);
}

void InventoryObject::serialize(serializer& out) const {
    entity::serialize(out);
    out.write_string(get_item_data()[item_].name).write_int(count_).write_int(dx_).write_int(dy_);
}

void InventoryObject::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    context.draw(get_item_data()[item_].appearance, x, y, the_game().get_frame(), 0, 255);
}

void InventoryObject::update() {
    fall();
    pick_up_when_touched();
}

void InventoryObject::fall() {
    if (move(inventory_object_go_right, doubled_step(dx_)) == 0)
        dx_ = 0;
    if (dy_ < fastest_fall)
        ++dy_;
    if (dy_ == 0 || move(inventory_object_go_down, doubled_step(dy_)) != 0)
        return;
    if (dy_ > 0) {
        // Landed: it bounces back up at half the speed, and a low bounce ends the slide.
        dy_ = -(dy_ / 2);
        if (dy_ >= -3)
            dx_ = 0;
    } else {
        dy_ = 0;  // hit a ceiling
    }
}

void InventoryObject::pick_up_when_touched() {
    // Before the heroine is placed, and after the game has ended, there is no one to pick it up.
    const entity_ref& player = the_game().get_player();
    if (!player || !intersects(*player))
        return;
    play_sound(get_sound("chimehi"), 255);
    // The level flag stays set: a picked-up item does not come back.
    set_active(false);
    inventory& carried = the_game().get_inventory();
    carried.add(item_, count_);
    carried.auto_equip(item_);
}

std::int32_t InventoryObject::z() const {
    return 8;
}

std::int32_t InventoryObject::width() const {
    return tile_set_of(item_).tile_width();
}

std::int32_t InventoryObject::height() const {
    return tile_set_of(item_).tile_height();
}

}  // namespace tarvine::corvel
