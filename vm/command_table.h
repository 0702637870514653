// The editor's commands by number, read from the compiler's builtin table (compiled here on its own,
// so the interpreter links none of the compiler's code) plus the numbers the compiler emits without a
// row of their own. The interpreter takes each command's arguments by the row's argument list.
#pragma once

#include <cstdint>
#include <string>

namespace qbx::vm {

struct CommandRow {
    const char* name = nullptr;
    uint32_t result_type = 0;      // 0 none, 0x11 boolean, 0x12 integer, 0x28 string
    uint8_t result_capacity = 0;   // of a string result
    const int32_t* signature = nullptr;  // {n, 0, then n pairs (type code, argument mode)}; nullptr: none
};

// The row of command `number`, or nullptr when no command has that number. Where several rows share
// a number, the first whose name does not end in "+" (the variant with arguments) wins.
const CommandRow* command_row(int32_t number);

// The command's name, or "command N" when it has none.
std::string command_name(int32_t number);

namespace type {
constexpr uint32_t string = 0x28;
}

}  // namespace qbx::vm
