// Procedures: proc definitions and the statements of their bodies.
#pragma once

#include <cstdint>

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::declarations {

// A proc definition from the `proc` keyword on, returning a value of `return_type` (0 for none).
symbols::Symbol* compile_proc(uint32_t return_type);
// The initialiser of a local variable, compiled as an assignment to it.
void compile_initializer(symbols::Symbol& variable);

}  // namespace qbx::declarations
