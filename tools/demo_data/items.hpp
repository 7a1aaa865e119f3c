#pragma once

// "items.txt": the demo game's items. It holds every item the game's code looks up by name (the
// heroine's rings, medallion, collar and spells, and the money), the potions the help pages
// show, and an item of each kind the table knows: with and without a price, with "use",
// "equip" and "unequip" handlers, and for each place an item is worn. The pictures are the
// tiles of the tile set "items" (interface_art.hpp).

#include <filesystem>
#include <string>

#include "tools/demo_data/files.hpp"

namespace tarvine::corvel::demo_data {

inline const char* const items_text = R"(# The items of the game, in the order of their indices.

item HEALING_POTION:
    appearance items 0
    text "Healing potion\nRestores some of your health."
    value 20
    on use:
        player_receive("HEALING_POTION", -1)
        $potions_drunk = $potions_drunk + 1
        set_overlay_text("You feel better.", 100)
        return 1

item MANA_POTION:
    appearance items 1
    text "Mana potion\nRestores some of your magic."
    value 30
    on use:
        player_receive("MANA_POTION", -1)
        set_overlay_text("Your magic returns.", 100)
        return 1

item GOLD_COIN:
    appearance items 2
    text "Gold coins\nThe currency of the valley."

item RING_REAPER:
    appearance items 3
    text "Reaper's ring\nYour blows drain the life of your foes."
    value 500
    equip_pos RING

item RING_SPEED:
    appearance items 4
    text "Ring of speed\nYou run faster."
    value 300
    equip_pos RING
    on equip:
        set_overlay_text("You feel light on your feet.", 100)
    on unequip:
        set_overlay_text("Your feet feel heavy again.", 100)

item RING_ICE:
    appearance items 5
    text "Ring of ice\nProtects you from the cold."
    value 250
    equip_pos RING

item RING_FIRE:
    appearance items 6
    text "Ring of fire\nProtects you from flames."
    value 250
    equip_pos RING

item RING_LIGHTNING:
    appearance items 7
    text "Ring of lightning\nProtects you from lightning."
    value 250
    equip_pos RING

item RING_LIGHT:
    appearance items 8
    text "Ring of light\nLights up dark caves."
    value 150
    equip_pos RING

item MEDALLION_WATER_BREATHING:
    appearance items 9
    text "Medallion of water breathing\nLets you breathe under water."
    value 400
    equip_pos MEDALLION
    on equip:
        $water_breathing = 1
    on unequip:
        $water_breathing = 0

item COLLAR_SPELL_SUPPRESSION:
    appearance items 10
    text "Collar of spell suppression\nNo spell can be cast while it is worn."
    equip_pos NECK

item ICE_MAGIC:
    appearance items 11
    text "Ice magic\nFreezes your foes."
    equip_pos SPELL

item ELECTRICAL_MAGIC:
    appearance items 12
    text "Electrical magic\nStrikes your foes with lightning."
    equip_pos SPELL

item FIRE_MAGIC:
    appearance items 13
    text "Fire magic\nBurns your foes."
    equip_pos SPELL

item SHADOW_MAGIC:
    appearance items 14
    text "Shadow magic\nHides you in the dark."
    equip_pos SPELL
    on equip:
        set_overlay_text("The shadows gather around you.", 100)

item OLD_KEY:
    appearance items 15
    text "Old key\nIt must open a door somewhere."
    value 40
)";

inline void write_items_text(const std::filesystem::path& data) {
    write_file(data / "items.txt", items_text);
}

}  // namespace tarvine::corvel::demo_data
