// The start-up step of the builtin and configuration-variable tables, whose indexes are built when
// the program is compiled.
#include "symbols/vocabulary.h"

#include "symbols/builtins.h"
#include "symbols/config_vars.h"

namespace qbx::symbols {

void build_vocabulary_indexes() {
    build_builtin_index();
    build_config_var_index();
}

}  // namespace qbx::symbols
