// Feeds arbitrary text to the reader of "items.txt", as a damaged data archive would: every
// error must be logged and skipped, never thrown or crashed on. What reads is looked up by name
// and index, carried, worn where no script would run, and saved and loaded again.
//
//   fuzz_items_text -max_total_time=60 -close_fd_mask=2 CORPUS game/items/fuzz/seeds

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/items/inventory.hpp"
#include "game/items/item_table.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace {

using namespace tarvine::corvel;

bool has_handlers(const item_record& item) {
    return item.on_use || item.on_equip || item.on_unequip;
}

// The item rules on the items whose handlers would need a running game.
void exercise(const item_data& items) {
    inventory carried(items);
    for (std::int32_t i = 0; i < items.size(); ++i) {
        if (items.index_of(items[i].name) != i)
            std::abort();
        carried.add(i, i % 3 == 0 ? 1000 : i - 1);
        if (!has_handlers(items[i])) {
            carried.use(i);
            carried.auto_equip(i);
        }
    }
    for (const auto position :
         {equip_position::none, equip_position::spell, equip_position::medallion,
          equip_position::ring, equip_position::second_ring, equip_position::neck})
        carried.equipped_at(position);
    serializer out("items");
    carried.serialize(out);
    const std::string bytes = out.bytes();
    deserializer in(bytes, "items");
    inventory loaded(items);
    loaded.deserialize(in);
    for (std::int32_t i = 0; i < items.size(); ++i)
        if (loaded.count(i) != carried.count(i) || loaded.count(i) < 0 ||
            loaded.count(i) > inventory::max_count)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const item_data items(std::string_view(reinterpret_cast<const char*>(data), size));
    exercise(items);
    return 0;
}
