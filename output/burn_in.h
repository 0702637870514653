// Burn-in and separate interface files: the compiled interface and the configuration area go into
// the editor executable, or into the interface and settings files beside it.
#pragma once

namespace qbx::output {

struct OutputRequest;

// Instead of writing a compiled macro file; returns success.
bool install(const OutputRequest& request);

}  // namespace qbx::output
