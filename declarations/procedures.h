// Procedures: proc definitions with their parameters, signatures and locals, the prologue and epilogue
// of every body, dll blocks and the rejected binary blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "symbols/symbols.h"

namespace qbx::declarations {

// A parameter as the head declares it, before its slot is known.
struct ParameterEntry {
    symbols::Symbol* record = nullptr;
    uint32_t type = 0;
    int32_t mode = 0;
};

// A function of the dll block being compiled, waiting for its entry name to be laid down.
struct DllEntry {
    symbols::Symbol* record = nullptr;
    int32_t name_at = 0;  // offset of its entry name in DllBlock::names
};

struct DllBlock {
    std::string names;  // NUL-terminated entry names, one after the other
    std::vector<DllEntry> entries;
};

struct ProcedureState {
    symbols::Symbol* current_proc = nullptr;  // the proc whose body is compiled
    int32_t frame_offset = 0;                 // where the FRAME instruction of the body lies
    int32_t end_file = 0;                     // where the last body's `end` stands
    int32_t end_line = 0;
    int32_t heads = 0;                        // proc heads compiled so far
    // The signatures of every proc, kept for the whole compilation: symbols point into them.
    std::deque<std::vector<int32_t>> signatures;
    std::vector<ParameterEntry> parameters;  // of the head being read; reused from proc to proc
    char head_name[symbols::name_capacity] = {};                 // the proc's name as the head wrote it
    DllBlock dll;                            // reused from block to block
};

extern ProcedureState procedure_state;
void reset_procedures();

// A proc definition from the `proc` keyword on, returning `return_type` (0 for none); with the
// forward flag only its head. Returns the proc's record.
symbols::Symbol* compile_proc(uint32_t return_type);
void compile_dll_block();
// `keydef` ... `end` at top level, and one key assignment (a key literal and its body).
void compile_keydef();
void compile_key_assignment();
void compile_binary_block();
// The prologue and epilogue of a body.
void begin_body(int32_t parameter_bytes);
void end_body(uint32_t return_type, const char* name);

}  // namespace qbx::declarations
