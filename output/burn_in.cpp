// Burn-in is not built yet: nothing is written.
#include "output/burn_in.h"

namespace qbx::output {

bool install(const OutputRequest&) { return false; }

}  // namespace qbx::output
