// The index over the builtin table that find_builtin searches.
#pragma once

namespace qbx::symbols {

// Prepares what find_builtin searches: nothing any more, its hash index is built when the program
// is compiled. Start-up code runs it with the other vocabularies.
void build_builtin_index();

}  // namespace qbx::symbols
