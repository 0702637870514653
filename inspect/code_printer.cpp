/*
 * Turns decoded instructions back into text. A listing takes two passes: the first decodes
 * straight through the bytes and collects the targets of relative jumps, the second prints,
 * because a label line may belong before an instruction decoded earlier than the jump to it. An
 * instruction's text comes from the opcode table's mnemonic and operand shape, an editor command's
 * from the command table. No state is kept between calls.
 */
#include "inspect/code_printer.h"

#include <set>

#include "bytecode/opcodes.h"
#include "inspect/commands.h"
#include "inspect/text.h"

namespace qbx::inspect {

namespace {

// The offset is printed even when it has a name, which follows as a remark: 0x18 named Save gives
// "P_0018 ; Save".
std::string named_reference(const char* prefix, uint32_t offset, const std::map<uint32_t, std::string>* names) {
    std::string text = prefix + hex_digits(offset, 4);
    if (names == nullptr) return text;
    if (auto found = names->find(offset); found != names->end()) text += " ; " + found->second;
    return text;
}

std::string operands(const Instruction& in, const CodeLabels& names) {
    const auto opcode = static_cast<uint8_t>(in.number);
    const auto unsigned_operand = static_cast<uint32_t>(in.operand);
    switch (bytecode::opcodes[opcode].operands) {
    case bytecode::Operands::none: return {};
    case bytecode::Operands::byte:
    case bytecode::Operands::signed_byte:
    case bytecode::Operands::local_byte:
    case bytecode::Operands::word:
    case bytecode::Operands::signed_word:
    case bytecode::Operands::local_word:
    case bytecode::Operands::dword: return std::to_string(in.operand);
    case bytecode::Operands::global_byte:
    case bytecode::Operands::global_word: return hex(unsigned_operand);
    case bytecode::Operands::local_capacity: return std::to_string(in.operand) + ", " + std::to_string(in.operand2);
    case bytecode::Operands::string: return quoted(in.text);
    case bytecode::Operands::jump_byte:
    case bytecode::Operands::jump_word:
        // A negative target can have no label, so the raw distance is printed instead.
        return in.target >= 0 ? label(static_cast<uint32_t>(in.target)) : std::to_string(in.operand);
    case bytecode::Operands::code_word:
        if (opcode == bytecode::op::CALL) return named_reference("P_", unsigned_operand, names.procs);
        if (opcode == bytecode::op::CALLMENU || opcode == bytecode::op::CALLMENUS)
            return named_reference("M_", unsigned_operand, names.menus);
        return hex(unsigned_operand);
    }
    return {};
}

}  // namespace

std::string label(uint32_t offset) { return "L_" + hex_digits(offset, 4); }

std::string command_text(int32_t number) {
    const CommandRow* row = command_row(number);
    if (row == nullptr) return "cmd " + std::to_string(number);
    return row->confirmed ? std::string(row->name) : std::string(row->name) + " [assumed number]";
}

std::string instruction_text(const Instruction& in, const CodeLabels& names, size_t width) {
    if (in.command) return command_text(in.number);
    std::string text = bytecode::opcodes[static_cast<uint8_t>(in.number)].mnemonic;
    const std::string args = operands(in, names);
    if (args.empty()) return text;
    text += ' ';
    // The mnemonic and its blank count towards the width: "JMP " with width 8 gets four more
    // blanks, while a mnemonic longer than the width keeps just its one blank.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + args;
}

std::vector<std::string> code_listing(std::span<const uint8_t> code, bool offsets, uint32_t first) {
    std::vector<Instruction> instructions;
    std::set<uint32_t> targets;
    for (uint32_t at = first; at < code.size();) {
        Instruction in;
        // Where decoding fails, one byte is taken as data and decoding is tried again at the next,
        // so the loop advances whatever the bytes hold.
        if (!decode_instruction(code, at, in)) {
            in = Instruction{};
            in.offset = at;
            in.length = 1;
            in.number = -1;  // no instruction: shown as its byte
        } else if (!in.command && in.target >= 0) {
            // Calls and menu calls carry a target too, but they print as P_ and M_ references, so
            // a label line for them would have nothing referring to it.
            const bytecode::Operands shape = bytecode::opcodes[static_cast<uint8_t>(in.number)].operands;
            if (shape == bytecode::Operands::jump_byte || shape == bytecode::Operands::jump_word)
                targets.insert(static_cast<uint32_t>(in.target));
        }
        instructions.push_back(in);
        at += in.length;
    }
    std::vector<std::string> lines;
    for (const Instruction& in : instructions) {
        if (targets.count(in.offset) != 0) lines.push_back(label(in.offset) + ":");
        const std::string text = in.number < 0 && !in.command ? "byte " + std::to_string(code[in.offset])
                                                              : instruction_text(in);
        lines.push_back(offsets ? hex_digits(in.offset, 4) + "  " + text : text);
    }
    const auto end = static_cast<uint32_t>(code.size());
    if (targets.count(end) != 0) lines.push_back(label(end) + ":");
    return lines;
}

}  // namespace qbx::inspect
