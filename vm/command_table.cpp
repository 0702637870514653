/*
 * Turns a command number into printable text, even for a number without a row.
 */
#include "vm/command_table.h"

namespace qbx::vm {

std::string command_name(int32_t number) {
    const CommandRow* row = command_row(number);
    return row != nullptr ? std::string(row->name) : "command " + std::to_string(number);
}

}  // namespace qbx::vm
