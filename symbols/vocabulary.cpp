// Lookups in the builtin and configuration-variable tables. The tables hold no rows yet, so there is
// nothing to index and no name is found.
#include "symbols/vocabulary.h"

namespace qbx::symbols {

void build_vocabulary_indexes() {}

}  // namespace qbx::symbols
