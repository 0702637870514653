// The opcodes and command numbers as the code generator names them: those of the one description of
// the byte code.
#pragma once

#include "bytecode/opcodes.h"

namespace qbx::codegen {
namespace op = bytecode::op;
namespace command = bytecode::command;
}  // namespace qbx::codegen
