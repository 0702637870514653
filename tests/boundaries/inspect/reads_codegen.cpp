// Not built: a reader of compiled files that reaches into code generation, which the configure-time
// check of the tree's boundaries must refuse by name.
#include "bytecode/opcodes.h"
#include "codegen/code_buffer.h"
