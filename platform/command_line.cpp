// The command line of a Windows child process. Pure string work, so it is built and tested on every
// host.
#include "platform/platform.h"

namespace qbx::platform {

namespace {

// Appends one argument to a command line so that the C runtime's parser in the child gives it back
// unchanged: an argument without blanks or quotes goes as it is; any other is put in double quotes,
// a quote inside gets a backslash, and backslashes are doubled where a quote follows them (including
// the closing one), since only there do they escape.
void append_quoted(std::string& line, const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') line.append(backslashes * 2 + 1, '\\');
        else line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) line += ' ';
        append_quoted(line, argv[i]);
    }
    return line;
}

}  // namespace qbx::platform
