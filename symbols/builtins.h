// The index over the builtin table that find_builtin searches.
#pragma once

namespace qbx::symbols {

// Enters every row into the hash index that find_builtin searches. Run once at start-up; the first
// lookup runs it when nobody has.
void build_builtin_index();

}  // namespace qbx::symbols
