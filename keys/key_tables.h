// Key tables and command maps: key assignments and key definitions bind keys to code; after the
// compilation the bindings are laid out as the key-table section of the compiled file.
#pragma once

namespace qbx::keys {

// `cmdmap` at top level, its keyword current.
void compile_cmdmap();
// Once, after the last source line: builds the key-table section and gives every keydef its offset.
void build_key_tables();

}  // namespace qbx::keys
