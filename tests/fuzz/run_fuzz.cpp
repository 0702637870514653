// A fuzz entry for the interpreter: any bytes, run as a code image from its first byte, and, when
// they decode as a compiled file, from its Main. A run must end with its result, never crash; the
// step limit and a small stack keep each run short.
// Build with -DQBX_FUZZ=ON and clang++.
#include <cstdint>
#include <span>
#include <string>

#include "inspect/decoder.h"
#include "vm/vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qbx::vm::Options options;
    options.step_limit = 20000;
    options.stack_size = 4096;
    const std::span<const uint8_t> bytes(data, size);
    std::string output;
    qbx::vm::run_code(bytes, 0, output, options);
    qbx::inspect::MacroFile file;
    qbx::inspect::DecodeError error;
    if (qbx::inspect::decode(bytes, file, error)) qbx::vm::run(file, "", output, options);
    return 0;
}
