// Command names come from the readers' shared table of commands by number.
#include "disassembler/names.h"

#include "inspect/commands.h"

namespace qbx::disassembler {

std::string_view command_name(int32_t number) {
    const inspect::CommandRow* row = inspect::command_row(number);
    return row != nullptr ? std::string_view(row->name) : std::string_view();
}

std::string command_text(int32_t number) {
    const std::string_view name = command_name(number);
    return name.empty() ? "cmd " + std::to_string(number) : std::string(name);
}

}  // namespace qbx::disassembler
