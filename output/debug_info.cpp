// Debugger information: the list of source files with their full names and times of last change.
#include "output/debug_info.h"

#include "platform/platform.h"

namespace qbx::output {

DebugState debug_state;

void reset_debug_info() { debug_state = DebugState{}; }

namespace {

// The full path of a source name, with ".s" when it has no extension and the letter case on disk.
std::string debug_name(const char* name) {
    std::string path = platform::full_path(name);
    size_t file_start = path.find_last_of('/') + 1;  // full paths use '/' alone
    if (path.find('.', file_start) == std::string::npos) path += ".s";
    std::string on_disk;
    if (platform::find_ordinary_file(path, &on_disk)) path.replace(file_start, std::string::npos, on_disk);
    return path;
}

}  // namespace

int32_t record_source_file(const char* name) {
    DebugSourceFile file;
    file.name = debug_name(name);
    platform::DosTime changed;
    if (platform::file_dos_time(file.name.c_str(), changed)) {
        file.date = changed.date;
        file.time = changed.time;
    }
    file.includer = debug_state.current;
    debug_state.files.push_back(std::move(file));
    debug_state.current = static_cast<int32_t>(debug_state.files.size());
    return debug_state.current;
}

void end_debug_source_file() {
    if (debug_state.current < 1 || static_cast<size_t>(debug_state.current) > debug_state.files.size()) return;
    int32_t includer = debug_state.files[static_cast<size_t>(debug_state.current) - 1].includer;
    // The main source has no includer: its number stays current.
    if (includer != 0) debug_state.current = includer;
}

}  // namespace qbx::output
