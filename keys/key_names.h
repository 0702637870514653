// Key names and key codes: the text of a key literal into a 16-bit key code, and key codes back into
// the names a key literal accepts and the compact names the editor shows in menus and key tables.
#pragma once

#include <cstdint>

namespace qbx::keys {

// A key code: a character, or with `named` set a code of the key name table, in the low byte; the
// shift state (Shift, Ctrl, Alt) in bits 8 to 10; the named, KeyPad and Grey bits above.
namespace bit {
constexpr uint16_t shift = 0x0100, ctrl = 0x0200, alt = 0x0400, named = 0x1000, keypad = 0x2000,
                   grey = 0x8000;
constexpr uint16_t shift_state = shift | ctrl | alt;
}  // namespace bit

constexpr uint16_t no_key = 0xFFFF;  // an unknown key, an empty entry, no second key

constexpr int32_t key_text_limit = 1023;  // characters of a key literal's text
// The longest name: "CtrlAltShift " and "KeyPad" and "LeftRightCenterBtn" make 37 characters.
constexpr int32_t key_name_limit = 37;
constexpr int32_t key_name_capacity = key_name_limit + 1;
// A compact name is one shift byte and a name without shift name ("KeyPadLeftRightCenterBtn", 24).
constexpr int32_t compact_name_limit = 1 + 24;
// Two compact names, the blank between them and the terminating zero.
constexpr int32_t compact_pair_capacity = 2 * compact_name_limit + 2;

// Turns the text of one key literal into a key code. On failure `code` is no_key and, unless the text
// was blanks only, the error has been reported and the next token read. A key given by number whose
// code has a name gets a note with that name.
bool parse_key_text(const char* text, int32_t length, uint16_t& code);

// Writes the name of `code` into `buffer` (at most capacity - 1 characters and a terminating zero; a
// longer name is cut). False when only the hexadecimal form "0x..." could be written.
bool key_name(uint16_t code, char* buffer, int32_t capacity);

// Appends the compact name of `code` at buffer[length], keeps the buffer terminated and advances
// `length`: a byte with the shift state (1 to 7) when there is one, then the name without shift name,
// a one-character name in upper case. Returns the length the editor shows (the shift byte counts as
// its shift name and a blank); 0, and nothing written, when the key has no proper name or the name
// and its terminating zero do not fit into `capacity`.
int32_t compact_key_name(uint16_t code, char* buffer, int32_t capacity, int32_t& length);

// Writes the compact name of the key sequence `first` `second` (second no_key for a single key) as a
// terminated text: the two compact names with a blank between them; Ctrl and a letter followed by
// Ctrl and a letter shows the second as the plain letter. Returns the shown length; 0 and an empty
// text when the second key has no proper name or the text does not fit into `capacity`.
int32_t compact_pair_name(uint16_t first, uint16_t second, char* buffer, int32_t capacity);

}  // namespace qbx::keys
