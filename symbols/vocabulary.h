// The fixed vocabularies that no source declares: builtin commands, configuration variables and
// the named constants written between underscores.
#pragma once

#include <cstdint>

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

struct Builtin;  // a row of the builtin table
struct ConfigVar;

// Prepares the per-letter indexes of the builtin and configuration-variable tables.
void build_vocabulary_indexes();
const Builtin* find_builtin(const char* name);
const ConfigVar* find_config_var(const char* name);

}  // namespace qbx::symbols
