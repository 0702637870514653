// The builtin commands of the editor as data: the row layout and the table, nothing else. The
// compiler looks names up in it; the tools that read compiled files name commands by it. It is the one
// compiler header those tools may include.
#pragma once

#include <cstdint>

#include "bytecode/commands.h"

namespace qbx::symbols {

// An argument list, shared by builtins and procs: the number of arguments n, a 0, then n pairs
// (type code, argument mode), one per argument in order.
using Signature = const int32_t*;

// Argument modes beyond the plain passing numbers.
namespace mode {
constexpr int32_t may_be_empty = bytecode::pass::may_be_empty;  // may be left empty, which passes -1
constexpr int32_t fresh_copy = bytecode::pass::fresh_copy;      // a fresh copy whose capacity is the low byte
}

namespace call_class {
constexpr uint8_t plain = 0, variant = 1, query = 2, toggle = 3, set = 4, query_int = 5, query_str = 6,
                  set_int = 7, set_str = 8, toggle_int = 9, format_list = 10;
constexpr uint8_t class_mask = 0x1F;
constexpr uint8_t repeatable = 0x40;
}  // namespace call_class

// A builtin command of the editor.
struct Builtin {
    uint8_t hidden;            // 1: known only in system mode
    const char* name;
    uint32_t result_type;      // 0 none, or a type code
    uint8_t result_capacity;   // capacity of the temporary that receives a string result
    int16_t command;           // number emitted into the code; -1 emits nothing
    uint8_t call_class;        // class in the low five bits, plus the repeatable bit
    uint8_t omittable;         // how many trailing arguments a call may leave out
    Signature signature;       // nullptr: no arguments
    const char* not_supported; // when present, every call is refused with this text
    bool confirmed;            // the command number is the editor's own; false: assumed by us
};

constexpr int builtin_count = 794;

#include "symbols/builtins.inc"

}  // namespace qbx::symbols
