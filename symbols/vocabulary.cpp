// Lookups in the builtin and configuration-variable tables. The tables hold no rows yet, so there is
// nothing to index and no name is found.
#include "symbols/vocabulary.h"

namespace qbx::symbols {

void build_vocabulary_indexes() {}

const Builtin* find_builtin(const char*) { return nullptr; }

const ConfigVar* find_config_var(const char*) { return nullptr; }

}  // namespace qbx::symbols
