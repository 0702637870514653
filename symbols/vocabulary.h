// The fixed vocabularies that no source declares: builtin commands, configuration variables and
// the named constants written between underscores.
#pragma once

#include <cstdint>

#include "symbols/builtin_rows.h"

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

constexpr int config_var_count = 277;
extern const ConfigVar config_vars[config_var_count];

const Builtin* find_builtin(const char* name);
const ConfigVar* find_config_var(const char* name);

}  // namespace qbx::symbols
