// The editor's commands by number, for the programs that read compiled files: the compiler's builtin
// table (symbols/builtin_rows.h, the rows as data, so that no reader links the compiler's code) plus
// the numbers the compiler emits without a row of their own. Where several rows share a number, the
// first whose name does not end in "+" (the variant with arguments) wins; a number that only a variant
// row has keeps the name with its "+".
#pragma once

#include <cstdint>

namespace qbx::inspect {

struct CommandRow {
    const char* name = nullptr;
    uint32_t result_type = 0;      // 0 none, 0x11 boolean, 0x12 integer, 0x28 string
    uint8_t result_capacity = 0;   // of a string result
    const int32_t* signature = nullptr;  // {n, 0, then n pairs (type code, argument mode)}; nullptr: none
    bool confirmed = false;        // the number is known to be the editor's own; false: assumed
};

// The row of command `number`, or nullptr when no command has that number.
const CommandRow* command_row(int32_t number);

}  // namespace qbx::inspect
