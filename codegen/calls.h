// Calls: builtin commands, procs, dll functions and menus, with their argument lists, format lists,
// repeat counts and the numbered configuration accessors.
#pragma once

#include <cstdint>

#include "symbols/vocabulary.h"

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::codegen {

// The mode words of signature entries that a call switched to 32-bit passing (a menu-or-integer
// parameter given an integer variable). Signatures are read-only tables, so the change is kept here;
// it lasts for the rest of the compilation. Only one builtin has such a parameter.
constexpr int mode_change_capacity = 4;
struct ModeChanges {
    const int32_t* words[mode_change_capacity] = {};
    int count = 0;
};

struct CallState {
    bool inside_arguments = false;  // the arguments of a call are being compiled
    ModeChanges mode_changes;
};

extern CallState call_state;
void reset_calls();

// A call of a builtin, its name current; returns the result type.
uint32_t compile_builtin_call(const symbols::Builtin& row);
// A call of a proc (dll functions included) or a menu, its name current; returns its type.
uint32_t compile_proc_call(symbols::Symbol& target);
// The current name, looked up in the global scope, called as a proc or menu, else as a builtin.
uint32_t call_by_name();
// The arguments of a call, after "(" and up to ")" (not consumed).
void compile_arguments(const char* name, int32_t omittable, symbols::Signature signature);

}  // namespace qbx::codegen
