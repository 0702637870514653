// The words the listing and the JSON form both use for the file's kinds of things.
#pragma once

#include <cstdint>
#include <string>

#include "bytecode/file_layout.h"
#include "inspect/decoder.h"

namespace qbx::disassembler {

const char* form_name(inspect::Form form);
const char* block_kind_name(inspect::BlockKind kind);
std::string public_kind_name(uint8_t kind);

// In the order of the header's hook and section fields.
extern const char* const hook_names[bytecode::hook_count];
extern const char* const section_names[bytecode::section_count];

// How many of the header's hooks and sections the form fills.
int hooks_in(const inspect::Header& header);
int sections_in(const inspect::Header& header);

// A key hint block's text: its bytes without the closing NUL.
std::string key_hint_text(const inspect::MacroFile& file, const inspect::Block& block);

}  // namespace qbx::disassembler
