// What the tests need of the host beyond the compiler's own platform layer: temporary directories,
// environment variables, file times, standard input from a file, and running a program with its
// standard streams redirected. One form for POSIX, one for Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbx::test {

// Writes `text` into the file `name`, byte for byte.
void write_text_file(const std::string& name, const std::string& text);

// Everything left to read from a handle of the compiler's platform layer.
std::string read_whole(int fd);

// A fresh directory under the system's temporary directory, its name starting with `prefix`;
// empty on failure.
std::string make_temp_directory(const std::string& prefix);

// Sets an environment variable; a null value removes it.
void set_environment(const char* name, const char* value);

// Sets the last-write time of a file to `seconds` after 1970-01-01 00:00:00 UTC.
bool set_file_time(const std::string& name, int64_t seconds);

// Runs `program` with `args` (argv[0] is the program), standard input from the null device and
// standard output into `out_file`, in the directory `directory`; standard error into `err_file` when
// one is named, else the caller's. The exit status, or -1 when the program could not be started.
int run_program(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                const std::string& out_file, const std::string& err_file = "");

// Standard input read from a file until the guard ends.
struct StdinFromFile {
    explicit StdinFromFile(const std::string& file);
    ~StdinFromFile();
    StdinFromFile(const StdinFromFile&) = delete;
    StdinFromFile& operator=(const StdinFromFile&) = delete;
    int saved = -1;
};

// Local time is UTC for the guard's life where the host lets a program choose its zone (POSIX: TZ).
// On Windows the zone is the system's: `active` tells whether it is UTC all the same.
struct UtcZone {
    UtcZone();
    ~UtcZone();
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;
    bool active = false;
    bool had = false;
    std::string saved;
};

// Files may grow to `bytes` only, for the guard's life; `active` is false where the host has no such
// limit (Windows).
struct FileSizeLimit {
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active = false;
    uint64_t saved_current = 0;
    void (*saved_handler)(int) = nullptr;
};

// Sets or clears the hidden and the system attribute of a file; false where the host has no such
// attributes (POSIX) or the file cannot be changed.
bool set_hidden_and_system(const std::string& name, bool hidden, bool system);

// The file held open for the guard's life by someone who lets others read and write it but not delete
// it: on Windows it can then be neither deleted nor replaced. `active` is false where the host has no
// such lock (POSIX).
struct HeldFile {
    explicit HeldFile(const std::string& name);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool active = false;
    void* handle = nullptr;
};

// The name of the null device.
const char* null_device();

}  // namespace qbx::test
