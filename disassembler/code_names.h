// What the listing calls places in the code: procs and menus by the names the file gives them, the
// jump targets that get labels, and the code range of one proc picked by name.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "inspect/decoder.h"

namespace qbx::disassembler {

struct CodeNames {
    std::map<uint32_t, std::string> procs;  // entry offset: debug info's name, else a public's
    std::map<uint32_t, std::string> menus;  // menu block offset: the menu's name
    std::set<uint32_t> labels;              // targets of jumps and LOOPB
    std::set<uint32_t> entries;             // where calls, hooks, publics, keys and menus lead
};

CodeNames name_code(const inspect::MacroFile& file);

// The proc's name at `offset`, else the menu's, else an empty view.
std::string_view name_at(const CodeNames& names, uint32_t offset);

// The part of the code section a listing covers: code offsets `first` to `last`, both included.
struct CodeRange {
    uint32_t first = 0;
    uint32_t last = UINT32_MAX;
};

// The range of the proc called `name` (letters compared without regard to case): from the debug
// information its address to its end, else from a public's offset to the end of the code block
// there and over the pieces of the same body behind it: code that only jumps reach, and unreached
// bytes between such pieces. False when no proc has that name.
bool find_proc(const inspect::MacroFile& file, std::string_view name, CodeRange& range);

inline bool covers(const CodeRange& range, const inspect::Block& block) {
    return block.offset >= range.first && block.offset <= range.last;
}

}  // namespace qbx::disassembler
