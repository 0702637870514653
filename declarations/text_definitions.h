// Data and help definitions: named lists of strings compiled into packed text.
#pragma once

#include <cstdint>

namespace qbx::declarations {

// `datadef` or `helpdef` (kind datadef or helpdef of the symbol table), its keyword current.
void compile_text_definition(int32_t kind);

}  // namespace qbx::declarations
