// A fuzz entry for the decoder: any bytes, as a damaged or made-up compiled file. The decoder must
// answer with its parts or an error, never crash or read past the end.
// Build with -DQBX_FUZZ=ON and clang++.
#include <cstdint>
#include <span>

#include "inspect/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qbx::inspect::MacroFile file;
    qbx::inspect::DecodeError error;
    qbx::inspect::decode(std::span<const uint8_t>(data, size), file, error);
    return 0;
}
