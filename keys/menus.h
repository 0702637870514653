// Menus and menu bars: a menu block compiles the code of its item commands and expressions, then a
// menu data block in the code buffer that the editor reads when the menu runs. The header options
// are shared with help definitions, which carry the same ten-byte header. After the key tables are
// built, menu items that run the same code as a bound key get that key's name as a hint.
#pragma once

#include <cstdint>

#include "bytecode/data_blocks.h"

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::keys {

constexpr int32_t menu_item_limit = 255;  // the item count is a byte
constexpr int32_t menu_text_limit = 255;  // titles, item texts and help texts keep their length in a byte
constexpr int32_t menu_width_limit = 255; // the width is a byte
constexpr int32_t menu_width_note = 200;  // wider menus may not fit on the screen

// The layouts of the data blocks a menu or help definition leaves in the code.
namespace menu_header = bytecode::menu_header;
namespace menu_flag = bytecode::menu_flag;
namespace item_flag = bytecode::item_flag;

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
