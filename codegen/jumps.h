// Labels, jumps and fixups: jumps to places not yet compiled and references to bodies not yet defined
// are written with a placeholder and recorded in a fixup table; a body's jumps are resolved, shortened
// and compacted when the body ends, references to other bodies at the end of compilation.
#pragma once

#include <cstdint>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::codegen {

// A fixup kind for a reference to another body's code offset (jumps use their opcodes as kinds).
constexpr int32_t body_reference_kind = 148;
// Destinations below this are placeholders; -1 asks for a new one.
constexpr int32_t new_destination = -1;
constexpr int32_t no_target = -1;  // a loop target that does not exist

struct Fixup {
    bool active = true;
    int32_t kind = 0;         // JMP, JNZ, JZ, their short forms, or body_reference_kind
    int32_t origin = -1;      // offset of the operand to patch, -1 for none
    int32_t destination = 0;  // a code offset, or a placeholder (negative)
    diagnostics::Position at; // the token current when the entry was made
};

struct FixupTable {
    std::vector<Fixup> entries;   // grown 64 entries at a time; reused from body to body
    int32_t used = 0;
    int32_t next_placeholder = -3;
};

struct JumpState {
    FixupTable local;    // the jumps of the body being compiled
    FixupTable global;   // references to bodies, and jumps emitted at top level
    int32_t break_target = no_target;     // a local placeholder
    int32_t continue_target = no_target;  // a code offset
    bool plain_jumps = false;             // no NOT-folding and no threading
    bool exit_seen = false;               // break, goto, return or halt since the innermost loop began
    int32_t statement_depth = 0;          // statement lists open, the body's own included
    int32_t global_body_first = 0;        // the first global entry made by the current body
    std::vector<int32_t> removed;         // where the body's shortened jumps lost a byte
};

extern JumpState jump_state;
void reset_jumps();
// Empties the local table at the start of a body.
void begin_body_fixups();

// Emits a jump of `kind` (JMP, JNZ, JZ) to `destination` (a code offset, a placeholder, or
// new_destination); returns the destination recorded.
int32_t emit_jump(bool fold_not, int32_t destination, uint8_t kind);
// Records a patch in `table`; returns the destination recorded (a new placeholder for -1).
int32_t add_fixup(int32_t destination, int32_t origin, int32_t kind, FixupTable& table);
// The table that jumps go to in the current scope state: the global one at top level.
FixupTable& current_table();
int32_t new_placeholder();
// Every active local entry aimed at `placeholder` gets `position`; clears the last-opcode position.
void place_target(int32_t placeholder, int32_t position);
void place_global_target(int32_t placeholder, int32_t position);
// Moves origins and destinations that lie after `after` by `amount`, in the given table.
void shift_fixups(FixupTable& table, int32_t amount, int32_t after);
// The same for everything that lies in the current body: the whole local table, the global entries
// that the body made (earlier ones lie before it and point before it) and the debugger's line records.
void shift_body_fixups(int32_t amount, int32_t after);
// Switches off the entries whose origin lies strictly between from and to.
void drop_stretch(int32_t from, int32_t to);
void remove_last_fixup();
bool is_target(int32_t position);

// Shortens, patches and compacts the jumps of the body that started at codegen_state.body_start.
void resolve_body();
// Patches every reference of the global table with its destination; at the end of compilation.
void resolve_references();

// A 16-bit reference to the code offset of a proc, menu or other body, at the current position:
// the offset itself when `direct` is set and the target is defined, otherwise through the global
// table (the target's address becomes its placeholder while it is undefined). Emits only the word.
void emit_body_reference_word(symbols::Symbol& target, bool direct);

// `goto` with its token current; a label definition with the label's name current (the ":" follows).
void compile_goto();
void define_label();
// The same for a name that is no longer the current token: the statement compiler reads past an
// undeclared name before it sees the ":" that makes it a label.
void define_label_at(const char* name, diagnostics::Position at);

struct LoopTargets {
    int32_t break_target = no_target;
    int32_t continue_target = no_target;
};
// Makes `top` the continue target and a new placeholder the break target; returns the saved pair.
LoopTargets enter_loop(int32_t top);
// Places the break target here and restores the saved pair.
void leave_loop(const LoopTargets& saved);

}  // namespace qbx::codegen
