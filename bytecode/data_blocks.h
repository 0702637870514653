// The data that lives inside a compiled file besides instructions: menu and help blocks, key tables,
// binding values, packed text and the records of the debug section. The compiler writes these
// layouts and the readers of compiled files read them; both take every number from here.
#pragma once

#include <cstdint>

namespace qbx::bytecode {

// ---- Menu and help blocks ---------------------------------------------------------------------------

// The ten-byte header in front of a menu's (or help definition's) data.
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

// After the header: the name and the title (each a length byte and its text), a quick-key byte per
// item (twice for a menu bar: as written, then upper case), the computed history's code offset (a
// word, with computed_history), then the items. An item: its flags (32 bits), the code offset of its
// state expression (a word, with has_state), the position of its quick key (a byte), its text (length
// byte and text), its help text (likewise, with has_help), the code offset of its value expression
// and a byte (with has_value), its binding value (a word, with has_command), the code offset of its
// key hint (a word, with has_command in a menu with key_hints).
namespace menu_item {
constexpr uint32_t flags_size = 4, state_size = 2, quick_key_size = 1, value_size = 3, binding_size = 2,
                   hint_size = 2;
}
constexpr uint16_t no_key_hint = 0xFFFF;  // an item's hint word when no key runs its command

// ---- Key tables and binding values ------------------------------------------------------------------

// What a key, a command-map entry or a menu item runs: a command number below `body_base`, or the
// code offset of a body plus `body_base`.
constexpr int32_t body_base = 256;

namespace key_table {
constexpr int32_t head_size = 4;              // the length word and a zero word
constexpr uint16_t keydef_bit = 0x8000;       // in the length word: a keydef's table, not the global one
constexpr uint16_t length_mask = 0x7FFF;
constexpr uint32_t sub_table_bit = 0x80000000u;  // in a value: a prefix key, the rest its sub-table's offset
constexpr uint32_t sub_table_mask = 0x7FFFFFFFu;
constexpr int32_t section_limit = 8192;       // the whole key-table section
}  // namespace key_table

// ---- Packed text ------------------------------------------------------------------------------------

// Strings coded as 4-bit nibbles against a table of the most frequent bytes (frequent_table_size of
// them): a code below `escape` stands for a table entry, `escape` is followed by a byte as two
// nibbles, `run` by the count less `shortest_run` and the character repeated.
namespace packed_text {
constexpr int escape = 14;
constexpr int run = 15;
constexpr int shortest_run = 2;
constexpr int longest_run = 17;  // the count nibble holds up to 15
}  // namespace packed_text

// ---- Debug section records --------------------------------------------------------------------------

// Every record is its length in a byte, then text: fixed-width fields of hexadecimal digits (lower
// case, padded with blanks on the left, all "*" when the value does not fit), then for some records
// a name to the end. A 16-bit field holds the value's low 16 bits sign-extended; a 32-bit field the
// whole value.
namespace debug_record {

struct Field {
    uint8_t width;       // hexadecimal digits
    bool whole = false;  // the whole 32-bit value rather than its low 16 bits
};

// The first record: procs, local and global variables, line records, source files.
constexpr Field summary[] = {{4}, {4}, {4}, {4}, {4}};
// A source file: its number, the date and time of its last change; then its full name.
constexpr Field file[] = {{4}, {4, true}, {4, true}};
// A proc: file, sequence, start and end offsets, variable count, first variable, type, kind; then its name.
constexpr Field proc[] = {{2}, {4}, {4}, {4}, {4}, {4}, {4}, {4}};
// A variable: file, address, type, size; then its name.
constexpr Field variable[] = {{2}, {8}, {4}, {4}};
// A line: file, code offset, line number.
constexpr Field line[] = {{2}, {4}, {4}};

constexpr int longest = 255;  // the length byte

}  // namespace debug_record

}  // namespace qbx::bytecode
