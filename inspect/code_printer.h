// The one way code is written as text: an instruction's mnemonic (or its command's name) and its
// operands, jump targets as L_xxxx labels, calls and menu calls as P_xxxx and M_xxxx with the names
// the file gives them. qbxdis lists code with it, and the tests state and compare code with it.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "inspect/decoder.h"

namespace qbx::inspect {

// Names a listing gives the code offsets that calls and menu calls lead to; either may be absent.
struct CodeLabels {
    const std::map<uint32_t, std::string>* procs = nullptr;
    const std::map<uint32_t, std::string>* menus = nullptr;
};

// "L_0018": the label of a jump target.
std::string label(uint32_t offset);

// The command's name, marked " [assumed number]" where the number is ours rather than the
// editor's, or "cmd N" when no command has that number.
std::string command_text(int32_t number);

// The instruction's operation and operands, the operands starting at column `width` of the text
// (0: after one blank). Numbers are decimal, data offsets 0x-hexadecimal, strings quoted.
std::string instruction_text(const Instruction& in, const CodeLabels& names = {}, size_t width = 0);

// Code read from offset `first` to its end, one instruction after another without following jumps: a
// line per instruction, each jump target preceded by its label line ("L_0018:"), and a last label line
// when a jump leads to the end of the code; a byte that starts no instruction is "byte N". Offsets and
// labels count from the start of `code`. With `offsets`, every instruction line starts with its offset
// and two blanks ("0018  RET").
std::vector<std::string> code_listing(std::span<const uint8_t> code, bool offsets = false, uint32_t first = 0);

}  // namespace qbx::inspect
