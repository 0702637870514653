// The per-letter indexes of the builtin and configuration-variable tables, built once at start-up.
#include "symbols/vocabulary.h"

#include "symbols/builtins.h"
#include "symbols/config_vars.h"

namespace qbx::symbols {

void build_vocabulary_indexes() {
    build_builtin_index();
    build_config_var_index();
}

}  // namespace qbx::symbols
