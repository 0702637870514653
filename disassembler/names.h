// Builtin command names by number, for the listing of command bytes and key bindings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "inspect/code_printer.h"

namespace qbx::disassembler {

// The name of command `number`, or an empty view when no builtin has that number. Where several
// builtins share a number, the first row of the builtin table whose name does not end in "+" wins;
// a number that only a variant row has is named with its "+".
std::string_view command_name(int32_t number);

// True when the command has a name but its number is our assumption, not known to be the editor's.
bool command_assumed(int32_t number);

// The command's name as the code printer writes it.
using inspect::command_text;

}  // namespace qbx::disassembler
