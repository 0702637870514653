// The listing of a compiled macro file as text: the header, texts, key tables and publics, then the
// code section block by block with one instruction a line, source lines above the code they produced.
#pragma once

#include <optional>
#include <string>

#include "disassembler/code_names.h"
#include "disassembler/sources.h"
#include "inspect/decoder.h"

namespace qbx::disassembler {

struct ListingOptions {
    bool hex = true;                 // the raw bytes of each instruction
    std::optional<CodeRange> only;   // only the blocks of this range, nothing else of the file
};

std::string listing(const inspect::MacroFile& file, const Sources& sources, const ListingOptions& options);

}  // namespace qbx::disassembler
