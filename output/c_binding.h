// The C binding export (hidden option -a): the compiled image as a C file that initialises one
// structure and a C header that declares it, with a byte-array member per public entry and per keydef
// table, so that C code can reach the entry points by member name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qbx::output {

// Where a named member begins: a code offset, or an offset in the key-table section.
struct BindingCut {
    std::string name;
    int32_t offset = 0;
};

struct BindingTexts {
    std::string c_file;
    std::string header;
};

// Lays out both texts. The code is cut at `code_cuts` behind the leading member BuiltInMacroBase,
// the key-table section at `key_cuts` behind KeyDefBase. Cuts are taken in offset order (declaration
// order among equal offsets); a cut beyond its block's end is placed at the end.
BindingTexts format_c_binding(std::span<const uint8_t> code, std::span<const uint8_t> key_section,
                              std::vector<BindingCut> code_cuts, std::vector<BindingCut> key_cuts);

// Writes the C file and its header from the code buffer, the key-table section and the global scope:
// a member per Public symbol and per keydef, each from its `address`. Both files stay marked
// delete-on-close until both are complete. Returns whether they were written.
bool write_c_binding(const char* c_name, const char* header_name);

// The compiled file that holds nothing but the debug section (-a with -v in system mode).
void write_debug_only_file(const char* name);

}  // namespace qbx::output
