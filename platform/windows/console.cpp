// Standard output through stdio's buffer, standard error unbuffered, both switched to binary so that
// both programs print the same bytes.
#include <fcntl.h>
#include <io.h>

#include "platform/windows/handles.h"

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

// Standard input is read through its handle, which knows no text mode: the bytes arrive as sent.
int64_t read_stdin(void* data, size_t count) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD got = 0;
    const DWORD wanted = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
    if (!ReadFile(in, data, wanted, &got, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return got;
}

bool stdin_ready(int milliseconds) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = GetFileType(in);
    if (type == FILE_TYPE_CHAR) return WaitForSingleObject(in, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
    if (type != FILE_TYPE_PIPE) return true;  // a file: reading never waits
    for (int waited = 0;; waited += 10) {
        DWORD available = 0;
        // A pipe that cannot be looked into (Wine's) is never known to be ready: the caller reads it
        // and waits. A broken one is ready: its read tells the end.
        if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
        if (available > 0) return true;
        if (milliseconds >= 0 && waited >= milliseconds) return false;
        Sleep(10);
    }
}

}  // namespace qbx::platform
