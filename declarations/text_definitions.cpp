// Data and help definitions are not compiled yet: they stop with a syntax error.
#include "declarations/text_definitions.h"

#include "diagnostics/diagnostics.h"

namespace qbx::declarations {

void compile_text_definition(int32_t) { diagnostics::report_here(333, "syntax error"); }

}  // namespace qbx::declarations
