/*
 * Fills the help pages with fixed texts and pictures, one function per page. Each function sets a
 * title and then adds blocks at hand-chosen places; nothing checks that they fit, so a longer text
 * can run into what stands below it. The pages must arrive empty, because texts and pictures are
 * appended: a second filling would draw them twice.
 */
#include "game/screens/help_pages.hpp"

namespace tarvine::corvel {

namespace {

// The texts name their keys as written: they follow the default bindings, not the player's.

void add_basic_controls(help_page& p) {
    // The five rows start 80 pixels apart, from 48 to 368, which is the height a wrapped text has
    // before the next row. A text at 16 ends by 528, short of the picture at 544; one at 96 ends
    // by 608.
    p.set_title("Basic Controls");
    // Texts alternate between the left, with the picture at the right edge, and an indented
    // place with the picture at the left.
    p.add_text("Press {left} and {right} to walk.", 16, 48, 512);
    p.add_picture("quest_ondrel_walk", 0, 544, 48);
    p.add_text("Press {down} to duck.  Keep {down} pressed to look down.", 96, 128, 512);
    p.add_picture("quest_ondrel_crouch", 0, 16, 128);
    p.add_text("Press {up} to enter doors, talk with people, interact with objects, or to look up.",
               16, 208, 512);
    p.add_picture("quest_ondrel_stand", 4, 544, 208);
    p.add_text("Press {z} to jump.  Keep {z} pressed to jump higher.", 96, 288, 512);
    p.add_picture("quest_ondrel_jump", 0, 16, 288);
    // The adjacent literals join into one string, so the space before a closing quote is what
    // keeps two words apart.
    p.add_text(
        "Hold down {x} to gather magic power.  Release {x} to cast a spell.  Greater spells, once "
        "learned, require more power.",
        16, 368, 512);
    p.add_picture("quest_ondrel_stand", 1, 544, 368);
}

void add_more_controls(help_page& p) {
    p.set_title("More controls");
    // The "pages 3-4" named here are the inventory pages as the footer counts them, at indexes 2
    // and 3; moving those pages means changing this text. From x 16, a width of 608 ends at 624,
    // leaving the same 16 pixels free on the canvas's right.
    p.add_text(
        "{Esc} - main menu\n"
        "{Space} - inventory box (see pages 3-4)\n"
        "\n"
        "Shortcut keys:\n"
        "  {F1} - help\n"
        "  {1} to {3} - select spell\n"
        "  {9} - Use mana potion\n"
        "  {0} - Use healing potion\n",
        16, 48, 608);
}

void add_inventory_1(help_page& p) {
    p.set_title("Inventory (1/2)");
    p.add_text("Press {space} to bring up the inventory box.", 16, 48, 608);
    // The picture has the 96 pixels from here to the text at 192.
    p.add_picture("inventory_sample", 0, 56, 96);
    p.add_text(
        "This shows all of the items you are carrying and all the magic you know.  A number on an "
        "items indicates how many items of that type you are carrying, or (in the case of magic) "
        "how many spells you know for that type of magic.\n"
        "\n"
        "An {E} indicates that an item is equipped.  You can only equip one item of each class "
        "except for rings.  You can equip two rings, one on each hand.  Equipped rings are "
        "indicated with {R} and {L} instead of {E}.",
        16, 192, 608);
}

void add_inventory_2(help_page& p) {
    p.set_title("Inventory (2/2)");
    // The same tile as on the page before, 48 pixels higher because no line of text stands above
    // it; the text below moves up by as much, from 192 to 144.
    p.add_picture("inventory_sample", 0, 56, 48);
    p.add_text(
        "Press {left} and {right} to select an inventory item.  The bottom of the inventory box "
        "shows a description of the selected item.\n"
        "\n"
        "Press {z} to equip, unequip, or otherwise use an item.\n"
        "\n"
        "Press {x} to exit the inventory box.",
        16, 144, 608);
}

void add_life_and_mana(help_page& p) {
    p.set_title("Life and Mana");
    // This text has 256 pixels, from 48 to the first item row at 304.
    p.add_text(
        "The red bar at the top left corner of the screen shows your current life.  As you take "
        "damage, a portion of the bar turns dark.  When the entire bar has turned dark, you are "
        "dead.\n"
        "\n"
        "The blue bar below the life bar shows your mana.  Mana is magical energy.  Each time you "
        "cast a spell, a portion of the blue bar turns dark.  When it has turned completely dark, "
        "you can no longer cast spells.\n"
        "\n"
        "The following items can restore your life or mana:",
        16, 48, 608);
    // The item rows are 48 pixels apart, at 304, 352 and 400, and the last one ends where the
    // footer begins, at 448. Each text starts 32 pixels right of its picture and is narrowed to
    // 576, so it still ends at 624.
    p.add_picture("items", 0, 16, 304);
    p.add_text("Healing potion: restores life.  Use from inventory box or by pressing {0}.", 48,
               304, 576);
    p.add_picture("items", 1, 16, 352);
    p.add_text("Mana potion: restores mana.  Use from inventory box or by pressing {9}.", 48, 352,
               576);
    p.add_picture("healingglobe", 0, 16, 400);
    p.add_text("Healing orb: restores life and mana.  Cannot be picked up.  Use by pressing {up}.",
               48, 400, 576);
}

void add_credits(help_page& p) {
    p.set_title("Credits");
    // The list can grow down to the footer at 448, which gives it 400 pixels.
    p.add_text(
        "Game designed and programmed by {Idris Varnholt}.\n"
        "\n"
        "Artists:\n"
        "{Sela Quorn}\n"
        "{Tobiah Marwent}\n"
        "{Ylva Strandeck}\n"
        "\n"
        "Third party components used:\n"
        "{SDL2} by {the SDL project}\n"
        "{zstd} by {the Zstandard project}\n"
        "{Boost}\n"
        "{Sound effects} made in code and encoded with {opus-tools}\n"
        "{FreeType 2} by {the FreeType project}\n"
        "{Opus} audio codec and {opusfile} for sound effect playback\n"
        "{libopenmpt} for music playback\n"
        "{GLEW}, {libpng}, {zlib}, {xz}, {libsodium} and {utfcpp}",
        16, 48, 608);
}

}  // namespace

// The index decides the page's number: pages[4] is shown as "Page 5 of 6" and opened with start
// page 4. The "(1/2)" and "(2/2)" titles rely on this order too. A larger help_page_count without
// a call here would add a blank page.
void add_help_contents(std::array<help_page, help_page_count>& pages) {
    add_basic_controls(pages[0]);
    add_more_controls(pages[1]);
    add_inventory_1(pages[2]);
    add_inventory_2(pages[3]);
    add_life_and_mana(pages[4]);
    add_credits(pages[5]);
}

}  // namespace tarvine::corvel
