// Data and help definitions: named lists of strings compiled into packed text.
#pragma once

#include <cstdint>

namespace qbx::declarations {

// The most lines the item-count byte of a help definition can show; more lines still get packed.
constexpr int32_t help_item_limit = 255;

// `datadef` or `helpdef` (kind datadef or helpdef of the symbol table), its keyword current.
void compile_text_definition(int32_t kind);
// Forgets the lines and the header of a definition that a fatal error left unfinished.
void reset_text_definitions();

}  // namespace qbx::declarations
