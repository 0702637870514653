// What both hosts do alike, written on the layer's own calls and the standard C streams.
#include <cstdio>

#include "platform/platform.h"

namespace qbx::platform {

bool find_ordinary_file(std::string_view pattern, std::string* found) {
    for (const DirectoryEntry& entry : find_files(pattern)) {
        if (entry.directory || entry.hidden) continue;
        if (found) *found = entry.name;
        return true;
    }
    return false;
}

bool read_stdin_line(std::string& out, size_t max) {
    flush_stdout();  // a question must be visible before we wait for its answer
    out.clear();
    bool read_any = false;
    for (;;) {
        int c = std::getc(stdin);
        if (c == EOF) return read_any;
        read_any = true;
        if (c == '\n') break;
        if (out.size() >= max) {
            // Full: the rest of the line stays for the next read, but the line end of a line of
            // exactly `max` characters goes with it. (A lone CR at that point is dropped: only one
            // character can be pushed back.)
            if (c == '\r') {
                int next = std::getc(stdin);
                if (next != '\n' && next != EOF) std::ungetc(next, stdin);
            } else {
                std::ungetc(c, stdin);
            }
            return true;
        }
        out += static_cast<char>(c);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();  // a CR LF line end
    return true;
}

}  // namespace qbx::platform
