// Standard output through stdio's buffer, standard error unbuffered, both switched to binary so that
// both programs print the same bytes.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/platform.h"

namespace qbx::platform {

namespace {

// The compiler writes its own line ends; the C runtime's text mode would turn each "\n" into
// "\r\n" a second time in files and pipes. Set before every write and flush, since a redirection
// of descriptor 1 (as the tests' capture does) brings a descriptor in text mode.
void binary_stdout() { _setmode(_fileno(stdout), _O_BINARY); }
void binary_stderr() { _setmode(_fileno(stderr), _O_BINARY); }

}  // namespace

void write_stdout(const char* data, size_t count) {
    if (count == 0) return;
    binary_stdout();
    std::fwrite(data, 1, count, stdout);
}

void flush_stdout() {
    binary_stdout();
    std::fflush(stdout);
}

void write_stderr(const char* data, size_t count) {
    if (count == 0) return;
    binary_stderr();
    std::fwrite(data, 1, count, stderr);
}

}  // namespace qbx::platform
