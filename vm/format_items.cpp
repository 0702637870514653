// Format items: the fields that come before an item, then the item's text.
#include "vm/format_items.h"

#include <string>

#include "bytecode/opcodes.h"
#include "vm/commands.h"
#include "vm/string_rules.h"

namespace qbx::vm {

// Any number other than format_field3 sets the base, so callers must pass only the two field
// commands.
void format_field(Machine& m, int32_t number) {
    if (number == bytecode::command::format_field3)
        m.fill = m.acc;
    else
        m.base = m.acc;
}

void format_item(Machine& m, const CommandRow& row, bool string_item) {
    const std::vector<Value> args = take_arguments(m, row);
    // With base 16, fill '0' and width 4, the value 255 becomes "FF" here and "00FF" once padded.
    const std::string text = string_item ? args[0].text : number_text(args[0].number, m.base == 0 ? 10 : m.base);
    const auto fill = static_cast<char>(static_cast<uint8_t>(m.fill & 0xFF));
    // Reset only after both have been used, so the next item starts from the defaults.
    m.fill = ' ';
    m.base = 0;
    m.acc = static_cast<int32_t>(scratch_string(m, padded(text, args[1].number, fill)));
}

}  // namespace qbx::vm
