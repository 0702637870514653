// The fixed vocabularies that no source declares: builtin commands, configuration variables and
// the named constants written between underscores.
#pragma once

#include <cstdint>

#include "bytecode/commands.h"

namespace qbx::symbols {

struct NamedConstant {
    uint8_t length;  // of the name, which carries no underscores
    const char* name;
    int32_t value;
};

constexpr int named_constant_count = 410;
extern const NamedConstant named_constants[named_constant_count];

// Looks up an identifier written between underscores (every "_" is ignored, letters compare
// without regard to case). False when there is no such constant.
bool lookup_named_constant(const char* identifier, int32_t& value);

// The value of the current identifier as a named constant; reports "Unknown keyword '%s'" (203)
// and gives 0 when there is none, unless names are not being checked.
int32_t find_named_constant();

// An argument list, shared by builtins and procs: the number of arguments n, a 0, then n pairs
// (type code, argument mode), one per argument in order.
using Signature = const int32_t*;

// Argument modes beyond the plain passing numbers.
namespace mode {
constexpr int32_t may_be_empty = bytecode::pass::may_be_empty;  // may be left empty, which passes -1
constexpr int32_t fresh_copy = bytecode::pass::fresh_copy;      // a fresh copy whose capacity is the low byte
}

namespace call_class {
constexpr uint8_t plain = 0, variant = 1, query = 2, toggle = 3, set = 4, query_int = 5, query_str = 6,
                  set_int = 7, set_str = 8, toggle_int = 9, format_list = 10;
constexpr uint8_t class_mask = 0x1F;
constexpr uint8_t repeatable = 0x40;
}  // namespace call_class

// A builtin command of the editor.
struct Builtin {
    uint8_t hidden;            // 1: known only in system mode
    const char* name;
    uint32_t result_type;      // 0 none, or a type code
    uint8_t result_capacity;   // capacity of the temporary that receives a string result
    int16_t command;           // number emitted into the code; -1 emits nothing
    uint8_t call_class;        // class in the low five bits, plus the repeatable bit
    uint8_t omittable;         // how many trailing arguments a call may leave out
    Signature signature;       // nullptr: no arguments
    const char* not_supported; // when present, every call is refused with this text
    bool confirmed;            // the command number is the editor's own; false: assumed by us
};

namespace access {
constexpr uint8_t no_set = 0x01, no_query = 0x02, run_time_only = 0x04, set_by_command = 0x08,
                  query_by_command = 0x10;
}

// A configuration variable of the editor.
struct ConfigVar {
    uint8_t hidden;
    const char* name;
    uint8_t access;
    uint8_t reserved;          // always 0
    uint32_t type;             // boolean, integer or string
    // Where the value lives: the offset of its slot in the configuration area; for the access bits
    // set_by_command and query_by_command a command number; 0 when the value is not kept.
    int32_t location;
    const char* not_used;      // when present, naming the variable warns with this text
};

constexpr int builtin_count = 794;
constexpr int config_var_count = 277;
extern const Builtin builtins[builtin_count];
extern const ConfigVar config_vars[config_var_count];

// Prepares the lookups of the builtin and configuration-variable tables (their hash indexes are
// built when the program is compiled, so nothing is left to do).
void build_vocabulary_indexes();
const Builtin* find_builtin(const char* name);
const ConfigVar* find_config_var(const char* name);

}  // namespace qbx::symbols
