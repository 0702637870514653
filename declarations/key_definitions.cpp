// Key definitions and key assignments are not compiled yet: they stop with a syntax error (after the
// key text has been read, so that an unclosed key literal is reported as such).
#include "declarations/procedures.h"
#include "diagnostics/diagnostics.h"
#include "source/lexer.h"

namespace qbx::declarations {

void compile_keydef() { diagnostics::report_here(333, "syntax error"); }

void compile_key_assignment() {
    source::read_key_literal();
    diagnostics::report_here(333, "syntax error");
}

}  // namespace qbx::declarations
