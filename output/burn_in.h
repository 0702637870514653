// Burn-in and separate interface files: the compiled interface and the configuration area go into
// the editor executable, or into the interface and settings files beside it.
#pragma once

namespace qbx::output {

struct OutputRequest;
struct OutputResult;

// Instead of writing a compiled macro file, at the end of a compilation without errors: burns the
// configuration and the interface into the editor executable (unless the request asks for the
// separate files), then writes the separate files when burning failed and they are wanted, or when
// GuiStartupFlags asks for them. Returns whether the result was installed (when not, an error has
// been reported) and whether the settings chose the separate files.
OutputResult install(const OutputRequest& request);

}  // namespace qbx::output
