// Standard output through stdio's buffer; standard error unbuffered.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

int64_t read_stdin(void* data, size_t count) {
    for (;;) {
        const ssize_t got = ::read(0, data, count);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

bool stdin_ready(int milliseconds) {
    pollfd p{0, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, milliseconds);
        if (n >= 0) return n > 0;
        if (errno != EINTR) return true;  // the read that follows tells what is wrong
    }
}

}  // namespace qbx::platform
