// The disassembly as JSON, for scripts: the same data as the listing, with numbers in decimal.
#pragma once

#include <optional>
#include <string>

#include "disassembler/code_names.h"
#include "inspect/decoder.h"

namespace qbx::disassembler {

// One object: header, text_block, packed_text, key_tables, publics, blocks (only those of `only`
// when given) and debug.
std::string json_listing(const inspect::MacroFile& file, const std::optional<CodeRange>& only);

}  // namespace qbx::disassembler
