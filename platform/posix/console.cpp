// Standard output through stdio's buffer; standard error unbuffered.
#include <cstdio>

#include "platform/platform.h"

namespace qbx::platform {

void write_stdout(const char* data, size_t count) {
    if (count > 0) std::fwrite(data, 1, count, stdout);
}

void flush_stdout() { std::fflush(stdout); }

void write_stderr(const char* data, size_t count) {
    if (count > 0) std::fwrite(data, 1, count, stderr);
}

}  // namespace qbx::platform
