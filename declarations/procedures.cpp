// Procedures are not compiled yet: a proc definition or a local initialiser stops with a syntax error
// at its first token.
#include "declarations/procedures.h"

#include "diagnostics/diagnostics.h"

namespace qbx::declarations {

symbols::Symbol* compile_proc(uint32_t) {
    diagnostics::report_here(333, "syntax error");
    return nullptr;
}

void compile_initializer(symbols::Symbol&) { diagnostics::report_here(333, "syntax error"); }

}  // namespace qbx::declarations
