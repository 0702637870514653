// qbxrun's interpreter of compiled byte code: it runs one body of a decoded macro file with the
// machine the compiler targets and collects what the program writes. Only the string, number and
// output commands are carried out; any other editor command, and the opcodes that reach outside
// the macro (dll calls, configuration variables, menus), stop the run with a message naming it.
// A fault of the running program never crashes the interpreter: the run ends with the message and
// the code offset of the instruction that failed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "inspect/decoder.h"

namespace qbx::vm {

struct Options {
    uint64_t step_limit = 50'000'000;  // instructions, commands included, before the run is stopped
    uint32_t stack_size = 1u << 20;    // bytes of the region that holds frames and the evaluation stack
};

struct RunResult {
    bool ok = false;       // the body returned or the program halted
    std::string message;   // the fault, when not ok
    uint32_t offset = 0;   // code offset of the instruction that faulted
    uint64_t steps = 0;    // instructions carried out
};

// The code offset of the body `entry` names: "" is the Main hook, anything else a public proc,
// compared without regard to case. Nothing when there is none.
std::optional<uint32_t> entry_offset(const inspect::MacroFile& file, std::string_view entry);

// Runs `code` (which also holds the program's global data) from the body at `entry`. The program's
// output is appended to `output`, one line per message; a line begun by Write and not yet ended is
// ended when the run stops.
RunResult run_code(std::span<const uint8_t> code, uint32_t entry, std::string& output, const Options& options = {});

// Runs the body `entry` names (see entry_offset) of a decoded file; an unknown entry is a fault at
// offset 0.
RunResult run(const inspect::MacroFile& file, std::string_view entry, std::string& output,
              const Options& options = {});

}  // namespace qbx::vm
