// Menus and menu bars: a menu block compiles the code of its item commands and expressions, then a
// menu data block in the code buffer that the editor reads when the menu runs. The header options
// are shared with help definitions, which carry the same ten-byte header. After the key tables are
// built, menu items that run the same code as a bound key get that key's name as a hint.
#pragma once

#include <cstdint>

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::keys {

constexpr int32_t menu_item_limit = 255;  // the item count is a byte
constexpr int32_t menu_text_limit = 255;  // titles, item texts and help texts keep their length in a byte
constexpr int32_t menu_width_limit = 255; // the width is a byte
constexpr int32_t menu_width_note = 200;  // wider menus may not fit on the screen

// The header in front of a menu's (or help definition's) data.
namespace menu_header {
constexpr int32_t size = 10;
constexpr uint8_t marker = 0xF7;
// Offsets of the fields inside the header.
constexpr int32_t flags = 1, items = 3, width = 4, history = 5, x = 6, y = 8;
}  // namespace menu_header

namespace menu_flag {
constexpr uint16_t history = 0x0001, computed_history = 0x0002, has_help = 0x0008, escape = 0x0010,
                   bar = 0x0020, x_free = 0x0040, y_free = 0x0080, key_hints = 0x0100, check_boxes = 0x0200;
}

namespace item_flag {
constexpr uint32_t close_before = 0x00010000, close_after = 0x00020000, close_all = 0x00040000,
                   divide = 0x00080000, skip = 0x00100000, has_help = 0x01000000, has_command = 0x02000000,
                   has_value = 0x04000000, integer_value = 0x08000000, has_state = 0x10000000;
}

// Which header the options are read for; each allows its own set of option words.
namespace menu_form {
constexpr int menu = 0, menu_bar = 1, help = 2;
}

// The header values and the option values of the menu, menu bar or help definition being compiled.
struct MenuHeader {
    uint16_t flags = 0;
    uint8_t items = 0;    // a help definition's height option; a menu's item count
    uint8_t width = 0;
    uint8_t history = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    char title[menu_text_limit] = {};
    int32_t title_length = 0;
    int32_t history_offset = -1;              // code offset of a computed history value
    int32_t command = -1;                     // binding value of the default command, -1 for none
    int32_t command_length = 0;               // its body's length; 0 when the body was removed
    const symbols::Symbol* keydef = nullptr;  // where key hints are sought; nullptr: the global keys
};

// Sets the form's initial header values, then reads the options up to the first item (directives in
// between are carried out). An axis left at 0 gets its free flag.
void read_menu_options(MenuHeader& header, int form);
// Writes the ten header bytes at `at` in the code buffer.
void store_menu_header(const MenuHeader& header, int32_t at);

// `menu` or `menubar` at top level, its keyword current.
void compile_menu();
// `menu` or `menubar` after `forward`, its keyword current: the name and "()" only.
void compile_menu_head();
// Once, after the key tables are built and the references resolved: the key hints of every menu.
void finish_menus();
// Forgets the menu being compiled and the menus waiting for key hints.
void reset_menus();

}  // namespace qbx::keys
