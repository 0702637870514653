// The editor's commands by number (the readers' shared table); the interpreter takes each command's
// arguments by the row's argument list.
#pragma once

#include <cstdint>
#include <string>

#include "bytecode/commands.h"
#include "inspect/commands.h"

namespace qbx::vm {

using inspect::CommandRow;
using inspect::command_row;

// The command's name, or "command N" when it has none.
std::string command_name(int32_t number);

namespace type {
constexpr uint32_t string = bytecode::type_code::string;
}

}  // namespace qbx::vm
