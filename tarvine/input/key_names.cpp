/*
 * Translates between SDL scancodes and the names that raw-key binding texts use. A fixed list of
 * rows fills two maps, one for each direction, the first time a name or scancode is looked up. A
 * scancode without a row is written as an underscore and its number, and the reverse lookup
 * accepts that form, so such a key can still be saved and read again. A name that fits neither
 * form is logged and gives 0, which the raw-key parser takes as a failure. Later lookups share the
 * same unchanging table.
 */
#include "tarvine/input/key_names.hpp"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "tarvine/core/log.hpp"
#include "tarvine/core/number_text.hpp"

namespace tarvine {

namespace {

// One scancode with its name. The row holds plain values so that the list can be a compile-time
// constant; the qstring objects are made later, when the table is built. The list's size is
// written out, so it must change with the rows: too small a number does not compile, while too
// large a number leaves extra rows with scancode 0 and a null name, which the table's constructor
// would then process too.
struct key_name_row {
    // The numbers run from 0 to 290 with gaps, for example 130 to 132, 165 to 175 and 232 to 256,
    // so a row's index is not its scancode.
    std::int32_t scancode;
    // This spelling ends up in saved configuration: scancode 4 is written as "raw_key.A". Changing
    // it changes which saved texts are recognized. Names made of digits are names and not numbers:
    // "1" is scancode 30, and "0" is scancode 39. Names in the list do not start with an
    // underscore, which keeps them apart from the numbered form.
    const char* name;
};

// The scancodes of the current SDL interface that have names, as that interface spells them.
constexpr std::array<key_name_row, 246> key_name_rows{{{0, "UNKNOWN"},
                                                       {4, "A"},
                                                       {5, "B"},
                                                       {6, "C"},
                                                       {7, "D"},
                                                       {8, "E"},
                                                       {9, "F"},
                                                       {10, "G"},
                                                       {11, "H"},
                                                       {12, "I"},
                                                       {13, "J"},
                                                       {14, "K"},
                                                       {15, "L"},
                                                       {16, "M"},
                                                       {17, "N"},
                                                       {18, "O"},
                                                       {19, "P"},
                                                       {20, "Q"},
                                                       {21, "R"},
                                                       {22, "S"},
                                                       {23, "T"},
                                                       {24, "U"},
                                                       {25, "V"},
                                                       {26, "W"},
                                                       {27, "X"},
                                                       {28, "Y"},
                                                       {29, "Z"},
                                                       {30, "1"},
                                                       {31, "2"},
                                                       {32, "3"},
                                                       {33, "4"},
                                                       {34, "5"},
                                                       {35, "6"},
                                                       {36, "7"},
                                                       {37, "8"},
                                                       {38, "9"},
                                                       {39, "0"},
                                                       {40, "RETURN"},
                                                       {41, "ESCAPE"},
                                                       {42, "BACKSPACE"},
                                                       {43, "TAB"},
                                                       {44, "SPACE"},
                                                       {45, "MINUS"},
                                                       {46, "EQUALS"},
                                                       {47, "LEFTBRACKET"},
                                                       {48, "RIGHTBRACKET"},
                                                       {49, "BACKSLASH"},
                                                       {50, "NONUSHASH"},
                                                       {51, "SEMICOLON"},
                                                       {52, "APOSTROPHE"},
                                                       {53, "GRAVE"},
                                                       {54, "COMMA"},
                                                       {55, "PERIOD"},
                                                       {56, "SLASH"},
                                                       {57, "CAPSLOCK"},
                                                       {58, "F1"},
                                                       {59, "F2"},
                                                       {60, "F3"},
                                                       {61, "F4"},
                                                       {62, "F5"},
                                                       {63, "F6"},
                                                       {64, "F7"},
                                                       {65, "F8"},
                                                       {66, "F9"},
                                                       {67, "F10"},
                                                       {68, "F11"},
                                                       {69, "F12"},
                                                       {70, "PRINTSCREEN"},
                                                       {71, "SCROLLLOCK"},
                                                       {72, "PAUSE"},
                                                       {73, "INSERT"},
                                                       {74, "HOME"},
                                                       {75, "PAGEUP"},
                                                       {76, "DELETE"},
                                                       {77, "END"},
                                                       {78, "PAGEDOWN"},
                                                       {79, "RIGHT"},
                                                       {80, "LEFT"},
                                                       {81, "DOWN"},
                                                       {82, "UP"},
                                                       {83, "NUMLOCKCLEAR"},
                                                       {84, "KP_DIVIDE"},
                                                       {85, "KP_MULTIPLY"},
                                                       {86, "KP_MINUS"},
                                                       {87, "KP_PLUS"},
                                                       {88, "KP_ENTER"},
                                                       {89, "KP_1"},
                                                       {90, "KP_2"},
                                                       {91, "KP_3"},
                                                       {92, "KP_4"},
                                                       {93, "KP_5"},
                                                       {94, "KP_6"},
                                                       {95, "KP_7"},
                                                       {96, "KP_8"},
                                                       {97, "KP_9"},
                                                       {98, "KP_0"},
                                                       {99, "KP_PERIOD"},
                                                       {100, "NONUSBACKSLASH"},
                                                       {101, "APPLICATION"},
                                                       {102, "POWER"},
                                                       {103, "KP_EQUALS"},
                                                       {104, "F13"},
                                                       {105, "F14"},
                                                       {106, "F15"},
                                                       {107, "F16"},
                                                       {108, "F17"},
                                                       {109, "F18"},
                                                       {110, "F19"},
                                                       {111, "F20"},
                                                       {112, "F21"},
                                                       {113, "F22"},
                                                       {114, "F23"},
                                                       {115, "F24"},
                                                       {116, "EXECUTE"},
                                                       {117, "HELP"},
                                                       {118, "MENU"},
                                                       {119, "SELECT"},
                                                       {120, "STOP"},
                                                       {121, "AGAIN"},
                                                       {122, "UNDO"},
                                                       {123, "CUT"},
                                                       {124, "COPY"},
                                                       {125, "PASTE"},
                                                       {126, "FIND"},
                                                       {127, "MUTE"},
                                                       {128, "VOLUMEUP"},
                                                       {129, "VOLUMEDOWN"},
                                                       {133, "KP_COMMA"},
                                                       {134, "KP_EQUALSAS400"},
                                                       {135, "INTERNATIONAL1"},
                                                       {136, "INTERNATIONAL2"},
                                                       {137, "INTERNATIONAL3"},
                                                       {138, "INTERNATIONAL4"},
                                                       {139, "INTERNATIONAL5"},
                                                       {140, "INTERNATIONAL6"},
                                                       {141, "INTERNATIONAL7"},
                                                       {142, "INTERNATIONAL8"},
                                                       {143, "INTERNATIONAL9"},
                                                       {144, "LANG1"},
                                                       {145, "LANG2"},
                                                       {146, "LANG3"},
                                                       {147, "LANG4"},
                                                       {148, "LANG5"},
                                                       {149, "LANG6"},
                                                       {150, "LANG7"},
                                                       {151, "LANG8"},
                                                       {152, "LANG9"},
                                                       {153, "ALTERASE"},
                                                       {154, "SYSREQ"},
                                                       {155, "CANCEL"},
                                                       {156, "CLEAR"},
                                                       {157, "PRIOR"},
                                                       {158, "RETURN2"},
                                                       {159, "SEPARATOR"},
                                                       {160, "OUT"},
                                                       {161, "OPER"},
                                                       {162, "CLEARAGAIN"},
                                                       {163, "CRSEL"},
                                                       {164, "EXSEL"},
                                                       {176, "KP_00"},
                                                       {177, "KP_000"},
                                                       {178, "THOUSANDSSEPARATOR"},
                                                       {179, "DECIMALSEPARATOR"},
                                                       {180, "CURRENCYUNIT"},
                                                       {181, "CURRENCYSUBUNIT"},
                                                       {182, "KP_LEFTPAREN"},
                                                       {183, "KP_RIGHTPAREN"},
                                                       {184, "KP_LEFTBRACE"},
                                                       {185, "KP_RIGHTBRACE"},
                                                       {186, "KP_TAB"},
                                                       {187, "KP_BACKSPACE"},
                                                       {188, "KP_A"},
                                                       {189, "KP_B"},
                                                       {190, "KP_C"},
                                                       {191, "KP_D"},
                                                       {192, "KP_E"},
                                                       {193, "KP_F"},
                                                       {194, "KP_XOR"},
                                                       {195, "KP_POWER"},
                                                       {196, "KP_PERCENT"},
                                                       {197, "KP_LESS"},
                                                       {198, "KP_GREATER"},
                                                       {199, "KP_AMPERSAND"},
                                                       {200, "KP_DBLAMPERSAND"},
                                                       {201, "KP_VERTICALBAR"},
                                                       {202, "KP_DBLVERTICALBAR"},
                                                       {203, "KP_COLON"},
                                                       {204, "KP_HASH"},
                                                       {205, "KP_SPACE"},
                                                       {206, "KP_AT"},
                                                       {207, "KP_EXCLAM"},
                                                       {208, "KP_MEMSTORE"},
                                                       {209, "KP_MEMRECALL"},
                                                       {210, "KP_MEMCLEAR"},
                                                       {211, "KP_MEMADD"},
                                                       {212, "KP_MEMSUBTRACT"},
                                                       {213, "KP_MEMMULTIPLY"},
                                                       {214, "KP_MEMDIVIDE"},
                                                       {215, "KP_PLUSMINUS"},
                                                       {216, "KP_CLEAR"},
                                                       {217, "KP_CLEARENTRY"},
                                                       {218, "KP_BINARY"},
                                                       {219, "KP_OCTAL"},
                                                       {220, "KP_DECIMAL"},
                                                       {221, "KP_HEXADECIMAL"},
                                                       {224, "LCTRL"},
                                                       {225, "LSHIFT"},
                                                       {226, "LALT"},
                                                       {227, "LGUI"},
                                                       {228, "RCTRL"},
                                                       {229, "RSHIFT"},
                                                       {230, "RALT"},
                                                       {231, "RGUI"},
                                                       {257, "MODE"},
                                                       {259, "WAKE"},
                                                       {260, "CHANNEL_INCREMENT"},
                                                       {261, "CHANNEL_DECREMENT"},
                                                       {262, "MEDIA_PLAY"},
                                                       {263, "MEDIA_PAUSE"},
                                                       {264, "MEDIA_RECORD"},
                                                       {265, "MEDIA_FAST_FORWARD"},
                                                       {266, "MEDIA_REWIND"},
                                                       {267, "MEDIA_NEXT_TRACK"},
                                                       {268, "MEDIA_PREVIOUS_TRACK"},
                                                       {269, "MEDIA_STOP"},
                                                       {270, "MEDIA_EJECT"},
                                                       {271, "MEDIA_PLAY_PAUSE"},
                                                       {272, "MEDIA_SELECT"},
                                                       {273, "AC_NEW"},
                                                       {274, "AC_OPEN"},
                                                       {275, "AC_CLOSE"},
                                                       {276, "AC_EXIT"},
                                                       {277, "AC_SAVE"},
                                                       {278, "AC_PRINT"},
                                                       {279, "AC_PROPERTIES"},
                                                       {280, "AC_SEARCH"},
                                                       {281, "AC_HOME"},
                                                       {282, "AC_BACK"},
                                                       {283, "AC_FORWARD"},
                                                       {284, "AC_STOP"},
                                                       {285, "AC_REFRESH"},
                                                       {286, "AC_BOOKMARKS"},
                                                       {287, "SOFTLEFT"},
                                                       {288, "SOFTRIGHT"},
                                                       {289, "CALL"},
                                                       {290, "ENDCALL"}}};

// Holds the rows in both directions. The constructor is private and the shared object is const, so
// the maps stop changing once it is built; the pointers that name() hands out depend on that.
class key_name_table {
public:
    // The way in for both public functions below, which therefore read the same table.
    static const key_name_table& instance() {
        // Built on the first call and not at program start, so it does not depend on the order in
        // which other source files set up their globals. The language makes this first
        // construction happen once even when several threads arrive together, and later calls just
        // read, so no lock is needed.
        static const key_name_table table;
        return table;
    }

    // Returns a pointer so that a missing scancode can be told from a present one: null means no
    // row, and the caller then makes up the numbered form. The pointer leads into the map and must
    // not be freed; it stays good as long as the table does.
    const qstring* name(std::int32_t scancode) const {
        // A find, not operator[], which would insert an empty name for an unknown scancode and
        // cannot be used on a const map.
        const auto found = names_.find(scancode);
        return found == names_.end() ? nullptr : &found->second;
    }

    // Gives 0 for a name without a row. That is also the scancode of the "UNKNOWN" row, so the
    // result alone does not tell the two cases apart, and scancode_from_name treats them alike.
    std::int32_t scancode(const qstring& name) const {
        const auto found = scancodes_.find(name);
        return found == scancodes_.end() ? 0 : found->second;
    }

private:
    // Fills both maps in row order. The order has no effect while scancodes and names are unique,
    // as they are in the list above; with duplicates, the later row would win.
    key_name_table() {
        for (const auto& row : key_name_rows)
            add(row.scancode, qstring(row.name));
    }

    // Puts a row into both maps in one step, which keeps them inverse to each other: a name found
    // for a scancode leads back to that scancode. This holds as long as neither a number nor a
    // name appears in two rows.
    void add(std::int32_t scancode, const qstring& name) {
        // A second row for the same scancode would replace the name written for it, while the
        // first name would stay in the other map. With rows {4, "A"} and then {4, "A2"}, both
        // names would read as 4, but 4 would be written as "A2".
        names_.insert_or_assign(scancode, name);
        // A second row with the same name would redirect that name to the later scancode. The
        // earlier scancode would still be written with the name and would then read back as the
        // wrong key, so a new row needs a name of its own.
        scancodes_.insert_or_assign(name, scancode);
    }

    // Keyed by scancode and used for writing. A hash map suits the gaps in the numbering and takes
    // any 32-bit number as a query, negative ones included, without a range check.
    std::unordered_map<std::int32_t, qstring> names_;
    // The reverse direction, used for reading. It needs a hash and an equality for qstring, and a
    // name must equal a row's name under that equality to be found.
    std::unordered_map<qstring, std::int32_t> scancodes_;
};

}  // namespace

// Gives a name for whatever number is passed, so the caller has no failure to handle. Raw-key
// configuration texts are made from this result, and scancode_from_name is its counterpart; a
// change to the form made here needs the same change there.
qstring scancode_name(std::int32_t scancode) {
    // The test is on the pointer and not on the scancode, so 0 is found like other rows and gives
    // "UNKNOWN".
    if (const qstring* name = key_name_table::instance().name(scancode))
        return *name;
    // Logged on each call that misses, since nothing remembers which scancodes were already
    // reported. The numbered name is still returned, so this is a notice and not an error.
    log_message(4, "No scancode name for scancode %s.", scancode);
    // Scancode 300 has no row and becomes "_300". The underscore marks the number as a raw
    // scancode; without it, scancode 4 written as a number would look like the name "4", which
    // belongs to scancode 33.
    return to_qstring(std::string("_").append(std::to_string(scancode)));
}

// Tries the table first, then the underscore form, and gives 0 when both fail. A caller that must
// reject bad names tests for 0, as the raw-key parser does, and so also turns down "UNKNOWN".
std::int32_t scancode_from_name(const qstring& name) {
    // Zero fails this condition, so "UNKNOWN" falls through although it has a row. It has no
    // underscore in front, so it ends at the log message and the final 0 like an unlisted name.
    if (const std::int32_t scancode = key_name_table::instance().scancode(name))
        return scancode;
    // A reference to the name's own text. The view made from it below points into the same
    // characters, which the name keeps alive for the whole call.
    const std::string& text = name.str();
    // The underscore is required: "30" has no row and is refused, while "_30" is read as scancode
    // 30, the key named "1". An empty name goes straight to the failure below.
    if (!text.empty() && text[0] == '_') {
        // The condition asks whether a number was read and not whether it is nonzero, so "_0"
        // returns 0 without a log message. The number is not compared with the rows: "_4" is
        // accepted although 4 has a name, and it is then written back as "A".
        if (const auto number = parse_int32(std::string_view(text).substr(1)))
            return *number;
    }
    // Reached by a name without a row and without an underscore, by an underscore not followed by
    // a readable number, and by "UNKNOWN".
    log_message(4, "Unrecognized scancode: '%s'.", name);
    return 0;
}

}  // namespace tarvine
