// The host calls of the tests, in a POSIX and a Windows form.
#include "tests/support/test_platform.h"

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#else
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

extern char** environ;  // POSIX leaves its declaration to the program
#endif

#include "platform/platform.h"

namespace qbx::test {

namespace fs = std::filesystem;

std::string make_temp_directory(const std::string& prefix) {
#ifdef _WIN32
    // Exclusive creation of a directory: CreateDirectoryA fails on an existing name.
    const fs::path base = fs::temp_directory_path();
    // A failed creation, whether the name is taken or the directory cannot be made, moves on to
    // the next serial; after 1000 failures the caller gets the empty string.
    for (unsigned serial = 0; serial < 1000; ++serial) {
        const fs::path candidate = base / (prefix + std::to_string(GetCurrentProcessId()) + "-" +
                                           std::to_string(GetTickCount()) + "-" + std::to_string(serial));
        if (CreateDirectoryA(candidate.string().c_str(), nullptr)) return candidate.string();
    }
    return "";
#else
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X characters inside the buffer it is given, so the pattern has to
    // be a writable string, and after success it holds the final name.
    return mkdtemp(pattern.data()) != nullptr ? pattern : "";
#endif
}

void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    // The C runtime's copy is what getenv reads; "NAME=" removes the variable.
    _putenv_s(name, value != nullptr ? value : "");
    // This is the process's own block, which a child of run_program inherits because its
    // environment argument is null. Here a null value removes the variable.
    SetEnvironmentVariableA(name, value);
#else
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

bool set_file_time(const std::string& name, int64_t seconds) {
#ifdef _WIN32
    // FILETIME counts 100-nanosecond steps from 1601-01-01, 11644473600 seconds before 1970.
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    FILETIME when;
    // The 64-bit count is split into two halves: for seconds = 0 the ticks are 116444736000000000,
    // or 0x019DB1DED53E8000, giving high 0x019DB1DE and low 0xD53E8000.
    when.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    HANDLE file = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The null pointer leaves the creation time as it is; last access and last write both get the
    // new time.
    const bool set = SetFileTime(file, nullptr, &when, &when) != 0;
    CloseHandle(file);
    return set;
#else
    // The first entry is the access time, the second the modification time, each with zero
    // microseconds.
    timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return utimes(name.c_str(), times) == 0;
#endif
}

bool set_hidden_and_system(const std::string& name, bool hidden, bool system) {
#ifdef _WIN32
    DWORD attributes = (hidden ? FILE_ATTRIBUTE_HIDDEN : 0) | (system ? FILE_ATTRIBUTE_SYSTEM : 0);
    // The call replaces the whole attribute set, so a read-only mark is cleared too. With both
    // flags false, the normal attribute is passed instead of 0.
    return SetFileAttributesA(name.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
#else
    (void)name;
    (void)hidden;
    (void)system;
    return false;
#endif
}

HeldFile::HeldFile(const std::string& name) {
#ifdef _WIN32
    // Shared for reading and writing, not for deleting: nobody may delete or replace the file.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        handle = h;
        active = true;
    }
#else
    (void)name;
#endif
}

HeldFile::~HeldFile() {
#ifdef _WIN32
    // The handle is set only together with the active flag, so a failed open leaves nothing to
    // close.
    if (active) CloseHandle(static_cast<HANDLE>(handle));
#endif
}

const char* null_device() {
#ifdef _WIN32
    return "NUL";
#else
    return "/dev/null";
#endif
}

int run_program(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                const std::string& out_file, const std::string& err_file) {
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    // A child receives only handles marked inheritable, so the three stream files are opened with
    // this structure and CreateProcessA is told to inherit.
    inherit.bInheritHandle = TRUE;
    HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr);
    auto create = [&](const std::string& name) {
        return CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = create(out_file);
    HANDLE err = err_file.empty() ? GetStdHandle(STD_ERROR_HANDLE) : create(err_file);
    // Closes only what was opened here: with no err_file the error handle is borrowed from the
    // caller, and an invalid value takes its place in the list so that the loop skips it.
    const auto close_own = [&] {
        for (HANDLE h : {in, out, err_file.empty() ? INVALID_HANDLE_VALUE : err})
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    };
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        close_own();
        return -1;
    }
    std::string line = platform::command_line(args);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.c_str(), &startup, &child) != 0;
    // The child has its own copies by now, and after a failed start nobody needs these, so they
    // are closed before the result is looked at.
    close_own();
    if (!started) return -1;
    CloseHandle(child.hThread);
    DWORD code = 0;
    WaitForSingleObject(child.hProcess, INFINITE);
    const bool got = GetExitCodeProcess(child.hProcess, &code) != 0;
    CloseHandle(child.hProcess);
    return got ? static_cast<int>(code) : -1;
#else
    posix_spawn_file_actions_t actions;
    // The actions are only recorded here and carried out in the child, so this process's own
    // descriptors 0, 1 and 2 stay untouched.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err_file.empty())
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv needs writable char pointers, hence the copy of the arguments. The pointers lead into
    // these strings, which must stay unchanged until the spawn is over.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child starts in `directory`: posix_spawn has no portable option for it, so we move there
    // for the moment of the spawn.
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    pid_t child = 0;
    // The current directory belongs to the whole process, so other threads see the move as well.
    // Relative names for the program and the output files are resolved against the new directory.
    const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (started != 0) return -1;
    int status = 0;
    // A signal may interrupt the wait; only that case is tried again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child that exits with 3 gives 3; one ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

StdinFromFile::StdinFromFile(const std::string& file) {
#ifdef _WIN32
    const int fd = _open(file.c_str(), _O_RDONLY | _O_BINARY);
    saved = _dup(0);
    _dup2(fd, 0);
    _close(fd);
#else
    const int fd = open(file.c_str(), O_RDONLY);
    // The duplicate keeps the original input open while descriptor 0 is redirected, so it must be
    // taken before dup2. Afterwards descriptor 0 alone holds the file, and the destructor puts the
    // duplicate back.
    saved = dup(0);
    dup2(fd, 0);
    close(fd);
#endif
}

StdinFromFile::~StdinFromFile() {
#ifdef _WIN32
    _dup2(saved, 0);
    _close(saved);
#else
    dup2(saved, 0);
    close(saved);
#endif
}

UtcZone::UtcZone() {
#ifdef _WIN32
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    const LONG extra = kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : kind == TIME_ZONE_ID_STANDARD ? zone.StandardBias : 0;
    // Bias is in minutes. With Bias 0, standard time adds 0 and the zone counts as UTC; a daylight
    // bias of -60 makes the sum -60, so it does not.
    active = kind != TIME_ZONE_ID_INVALID && zone.Bias + extra == 0;
#else
    const char* old = std::getenv("TZ");
    had = old != nullptr;
    // The text is copied because setenv may invalidate the pointer from getenv. The separate flag
    // tells an empty TZ from an unset one.
    if (had) saved = old;
    setenv("TZ", "UTC0", 1);
    tzset();
    active = true;
#endif
}

UtcZone::~UtcZone() {
#ifndef _WIN32
    if (had) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    // The C library keeps the zone it has read, so it must read TZ again after the change.
    tzset();
#endif
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
#ifndef _WIN32
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    saved_current = static_cast<uint64_t>(limit.rlim_cur);
    saved_handler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing us
    // Only the soft limit is lowered. The hard limit stays, which lets the destructor raise the
    // soft one again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
    (void)bytes;
#endif
}

FileSizeLimit::~FileSizeLimit() {
#ifndef _WIN32
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(saved_current);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (saved_handler != nullptr) std::signal(SIGXFSZ, saved_handler);
#endif
}

void write_text_file(const std::string& name, const std::string& text) {
    // Binary mode keeps Windows from turning a newline into two bytes; existing content is
    // replaced.
    std::ofstream out(name, std::ios::binary);
    out << text;
}

std::string read_whole(int fd) {
    std::string text;
    // Longer input arrives in pieces: with full reads, 150 bytes come as 64, 64 and 22. A result
    // of 0 or below ends the loop, so after an error the text read so far is returned.
    char buffer[64];
    int64_t got;
    while ((got = platform::read_file(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    return text;
}

}  // namespace qbx::test
