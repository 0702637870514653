// Debugger information: what the macro debugger learns of the compiled source. The list of source
// files is kept on every run, because the current file number tags every token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbx::output {

struct DebugSourceFile {
    std::string name;        // full path, as found on disk
    uint16_t date = 0;       // last change, local time, DOS form
    uint16_t time = 0;
    int32_t includer = 0;    // number of the file that included it, 0 for the main source
};

struct DebugState {
    std::vector<DebugSourceFile> files;  // numbered from 1 in the order opened
    int32_t current = 0;                 // number of the file being read
};

extern DebugState debug_state;
void reset_debug_info();

// Records a source file as it is opened; it becomes the current file. Returns its number.
int32_t record_source_file(const char* name);
// The current file goes back to the includer of the file that ended.
void end_debug_source_file();

}  // namespace qbx::output
