// The environment, the process itself, and child processes.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/windows/handles.h"

namespace qbx::platform {

namespace {

// An exit code of NTSTATUS size (0xC0000005 for an access violation) says the child died; it is
// reported as 255 so that it never reads as "could not start".
constexpr DWORD largest_exit_code = 255;

}  // namespace

const char* get_environment(const char* name) { return std::getenv(name); }

const char* fallback_home() { return nullptr; }

int process_id() { return static_cast<int>(GetCurrentProcessId()); }

bool stdout_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::string own_executable(const char* argv0) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) break;
        if (length < path.size()) {  // a full buffer may have been cut
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
    return argv0 ? argv0 : "";
}

int run_and_wait(const std::vector<std::string>& argv, int& error) {
    error = 0;
    if (argv.empty()) {
        error = ERROR_INVALID_PARAMETER;
        return -1;
    }
    std::string line = command_line(argv);

    // The child writes to the same console or file: what we have buffered must come out before it.
    std::fflush(stdout);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // No application name: the first word is looked up as the system does for a command, as the
    // shell found us. Only the standard handles are inheritable among ours (files the compiler opens
    // are not).
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        error = static_cast<int>(GetLastError());
        return -1;
    }
    CloseHandle(child.hThread);
    DWORD code = 0;
    const bool waited = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                        GetExitCodeProcess(child.hProcess, &code);
    if (!waited) error = static_cast<int>(GetLastError());
    CloseHandle(child.hProcess);
    if (!waited) return -1;
    return static_cast<int>(code > largest_exit_code ? largest_exit_code : code);
}

}  // namespace qbx::platform
