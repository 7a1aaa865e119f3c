/*
 * Keeps a door's sprite and counts down the timer that hides it. Whoever opens the door sets the
 * timer, each update takes one tick off, and drawing asks shown() whether to paint. The names and
 * the number are only carried through loading and saving.
 */
#include "game/world/effects/door.hpp"

#include <utility>

#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace tarvine::corvel {

door::door(std::int32_t x, std::int32_t y, std::int32_t flag_id, std::int32_t tile,
           bool always_shown, std::string first_name, std::int32_t number, std::string second_name)
    : entity(x, y, flag_id),
      appearance_("door", tile, 0),
      always_shown_(always_shown),
      first_name_(std::move(first_name)),
      number_(number),
      second_name_(std::move(second_name)) {}

// The appearance comes first and the fields follow in the order serialize() writes them; changing
// one side alone misreads every later value.
door::door(deserializer& in) : entity(in) {
    appearance_.deserialize(in);
    in.read_bool(always_shown_)
        .read_string(first_name_)
        .read_int(number_)
        .read_string(second_name_)
        .read_int(open_timer_);
    // The strings' sizes are known only once they are read, so their memory is charged to the
    // deserializer afterwards.
    in.charge(deserializer::string_bytes(first_name_.size()) +
              deserializer::string_bytes(second_name_.size()));
}

void door::serialize(serializer& out) const {
    entity::serialize(out);
    appearance_.serialize(out);
    out.write_bool(always_shown_)
        .write_string(first_name_)
        .write_int(number_)
        .write_string(second_name_)
        .write_int(open_timer_);
}

void door::draw_subpixel(const draw_context& context, std::int32_t x, std::int32_t y) {
    // The game's frame counter drives the tile's animation, so animated doors play in step.
    if (shown())
        context.draw(appearance_, x, y, context.frame, 0, 255);
}

void door::update() {
    // The count stops at 0, the value shown() waits for: a timer of 3 hides the door until the
    // third update.
    if (open_timer_ > 0)
        --open_timer_;
}

std::int32_t door::z() const {
    return 0;
}
std::int32_t door::width() const {
    return 32;
}
std::int32_t door::height() const {
    return 64;
}

}  // namespace tarvine::corvel
