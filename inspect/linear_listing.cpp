// Code read straight from its first byte, one instruction after another, without following jumps:
// enough to show two versions of a body side by side.
#include <cstdio>

#include "inspect/decoder.h"

namespace qbx::inspect {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Going through unsigned char, byte 0xE9 compares as 233 and prints as \xe9. Where plain
        // char is signed it would be negative and widen to ffffffe9.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

// Nothing here tells code from data: a table between two bodies is decoded as if it were
// instructions, and jump targets are printed but not followed.
std::vector<std::string> linear_listing(std::span<const uint8_t> code) {
    std::vector<std::string> lines;
    char line[64];
    for (uint32_t at = 0; at < code.size();) {
        Instruction in;
        // A byte that is no opcode, or an instruction cut off by the end of the code, is listed as
        // a single number. Reading resumes at the very next byte, so none is dropped.
        if (!decode_instruction(code, at, in)) {
            std::snprintf(line, sizeof line, "%04x  byte %u", at, code[at]);
            lines.emplace_back(line);
            ++at;
            continue;
        }
        if (in.command) {
            std::snprintf(line, sizeof line, "%04x  command %d", at, in.number);
            lines.emplace_back(line);
        } else {
            const bytecode::Opcode& o = bytecode::opcodes[static_cast<size_t>(in.number)];
            std::string text = std::string(o.mnemonic);
            switch (o.operands) {
            case bytecode::Operands::none: break;
            case bytecode::Operands::string: text += " " + quoted(in.text); break;
            case bytecode::Operands::local_capacity:
                text += " " + std::to_string(in.operand) + ", " + std::to_string(in.operand2);
                break;
            case bytecode::Operands::jump_byte:
            case bytecode::Operands::jump_word:
                // `line` is used twice for a jump: this part must be copied into `text` before the
                // offset is formatted over it below. Operand 5 with target 0x20 gives " +5 (to
                // 0020)".
                std::snprintf(line, sizeof line, " %+d (to %04x)", in.operand, static_cast<unsigned>(in.target));
                text += line;
                break;
            default: text += " " + std::to_string(in.operand); break;
            }
            std::snprintf(line, sizeof line, "%04x  ", at);
            lines.push_back(line + text);
        }
        // The loop ends only if a successful decode gives a length above zero.
        at += in.length;
    }
    return lines;
}

}  // namespace qbx::inspect
