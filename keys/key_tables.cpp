// Key tables are not built yet: a command map stops with a syntax error, and the key-table section
// stays empty.
#include "keys/key_tables.h"

#include "diagnostics/diagnostics.h"

namespace qbx::keys {

void compile_cmdmap() { diagnostics::report_here(333, "syntax error"); }

void build_key_tables() {}

}  // namespace qbx::keys
