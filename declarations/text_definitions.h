// Data and help definitions: named lists of strings compiled into packed text.
#pragma once

#include <cstdint>

namespace qbx::declarations {

// The window header a help definition shares with menus: ten bytes in front of its title.
namespace help_header {
constexpr int32_t size = 10;
constexpr uint8_t marker = 0xF7;
// Offsets of the fields inside the header.
constexpr int32_t flags = 1, items = 3, width = 4, history = 5, x = 6, y = 8;
// Header flags: the editor places the window itself along an axis left at 0.
constexpr uint16_t x_free = 0x0040, y_free = 0x0080;
}  // namespace help_header

// The most lines the item-count byte of a help definition can show; more lines still get packed.
constexpr int32_t help_item_limit = 255;

// `datadef` or `helpdef` (kind datadef or helpdef of the symbol table), its keyword current.
void compile_text_definition(int32_t kind);

}  // namespace qbx::declarations
