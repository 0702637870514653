// The environment, the process itself, and child processes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

extern char** environ;  // POSIX leaves its declaration to the program

namespace qbx::platform {

const char* get_environment(const char* name) { return std::getenv(name); }

const char* fallback_home() { return std::getenv("HOME"); }

int process_id() { return static_cast<int>(getpid()); }

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

std::string own_executable(const char* argv0) {
    std::string path(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) break;
        if (static_cast<size_t>(length) < path.size()) {  // a full buffer may have been cut
            path.resize(static_cast<size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
    return argv0 ? argv0 : "";
}

int run_and_wait(const std::vector<std::string>& argv, int& error) {
    error = 0;
    if (argv.empty()) {
        error = EINVAL;
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The child writes to the same console: what we have buffered must come out before it.
    std::fflush(stdout);
    pid_t child = 0;
    // A name without '/' is looked up in PATH, as the shell found it when starting us.
    int result = posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ);
    if (result != 0) {
        error = result;
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // the shell's convention
    return -1;
}

}  // namespace qbx::platform
