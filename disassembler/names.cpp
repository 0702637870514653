// Command names come from the readers' shared table of commands by number.
#include "disassembler/names.h"

#include "inspect/commands.h"

namespace qbx::disassembler {

std::string_view command_name(int32_t number) {
    const inspect::CommandRow* row = inspect::command_row(number);
    return row != nullptr ? std::string_view(row->name) : std::string_view();
}

bool command_assumed(int32_t number) {
    const inspect::CommandRow* row = inspect::command_row(number);
    return row != nullptr && !row->confirmed;
}

}  // namespace qbx::disassembler
