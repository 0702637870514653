// The index over the builtin table that find_builtin searches.
#pragma once

namespace qbx::symbols {

// Records where each initial letter's rows begin and keeps a lower-cased copy of every name. Run once
// at start-up, before the first lookup.
void build_builtin_index();

}  // namespace qbx::symbols
