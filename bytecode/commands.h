// How compiled code calls the editor's commands: the numbers the compiler emits on its own, the ways
// an argument is passed (the argument modes of an argument list), the type codes of results and
// arguments, and where a string result is left.
#pragma once

#include <cstdint>

namespace qbx::bytecode {

namespace command {
// Command numbers the compiler emits on its own, besides those taken from the builtin table.
constexpr int32_t none = -1, abs = 217, write = 274, write_line = 275, query_int = 768, query_str = 769,
                  set_int = 770, set_str = 771, toggle_int = 772, str = 780, format_str_item = 787,
                  format_int_item = 788, format_field4 = 799, format_field3 = 800, key_name = 833,
                  chr_set = 854;

// A command with a string result from this number on leaves the result in ACC (the compiled code
// copies it into its temporary with STSTR); below it the command fills the temporary pushed first.
constexpr int32_t result_in_acc = 1024;
}  // namespace command

// The argument modes of an argument list: how one argument's value reaches the command or proc.
namespace pass {
constexpr int32_t accumulator = 1;        // left in ACC
constexpr int32_t byte = 2;               // PUSHBYTE
constexpr int32_t word = 3;               // PUSHINT
constexpr int32_t long_value = 4;         // PUSHLONG
constexpr int32_t string_value = 5;       // PUSHSTR
constexpr int32_t c_string = 6;           // a NUL-terminated copy (PUSHCSTR)
constexpr int32_t push = 7;               // PUSH: an integer, or a keydef, cmdmap, datadef or helpdef
constexpr int32_t push_string = 8;        // PUSH: a string's address
constexpr int32_t dll_variable = 10;      // a variable typed by its own type, for a dll
constexpr int32_t first_character = 11;   // INC INC PUSHLONG: the address of the first character
constexpr int32_t string_reference = 12;  // PUSHLONG address, the capacity, PUSHINT
constexpr int32_t dll_string_reference = 13;  // INC INC, then as string_reference
constexpr int32_t push_var_integer = 14;  // PUSH: a var integer parameter of a proc
constexpr int32_t push_string_param = 15; // PUSH: a string parameter of a proc
constexpr int32_t address_and_capacity = 16;  // PUSH address, the capacity, PUSH
// Flags added to a mode.
constexpr int32_t may_be_empty = 0x8000;  // the argument may be left empty, which passes -1
constexpr int32_t fresh_copy = 0x4000;    // a fresh temporary copy whose capacity is the low bits
constexpr int32_t capacity_mask = 0x3FFF;
}  // namespace pass

// The machine's strings: a 16-bit length, then at most this many characters.
constexpr int32_t string_capacity_limit = 255;

// A body's frame: CALL leaves a linkage of this many bytes below the caller's pushed arguments, so a
// proc's first parameter lies at this offset from its frame pointer.
constexpr int32_t frame_linkage_size = 12;

// Type codes of results and arguments.
namespace type_code {
constexpr uint32_t none = 0x00, boolean = 0x11, integer = 0x12, character = 0x24, string = 0x28;
constexpr uint32_t integer_class = 0x10, string_class = 0x20;
}  // namespace type_code

}  // namespace qbx::bytecode
