// Burn-in and separate interface files: the compiled interface and the configuration area go into
// the editor executable, or into the interface and settings files beside it.
#pragma once

namespace qbx::output {

struct OutputRequest;

// Instead of writing a compiled macro file, at the end of a compilation without errors: burns the
// configuration and the interface into the editor executable (unless -s), then writes the separate
// files when burning failed and they are wanted, or when GuiStartupFlags asks for them. Reads the
// driver's options, the source name and the editor name (for -s the path of the separate files).
// Returns whether the result was installed; when not, an error has been reported.
bool install(const OutputRequest& request);

}  // namespace qbx::output
