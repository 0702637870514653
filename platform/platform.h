// The operating-system layer: every call the compiler makes into the host system goes through here.
// Nothing outside this folder includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::platform {

// ---- Files -------------------------------------------------------------------------------------

enum class OpenMode {
    read,    // "r": read only; a missing name falls back to a unique case-insensitive match
    update,  // "u": read and write an existing file
    create,  // "w": create or truncate, readable and writable
};

// Returns a file descriptor, or -1 on failure.
int open_file(const char* name, OpenMode mode);
// Creates a new file that must not exist yet (exclusive create); -1 on failure.
int create_new_file(const char* name);
bool close_file(int fd);
// Bytes read, or -1 on failure. Retries interrupted reads; reads until count or end of file.
int64_t read_file(int fd, void* data, size_t count);
// Bytes written, or -1 on failure.
int64_t write_file(int fd, const void* data, size_t count);
// origin: 0 start, 1 current, 2 end. New position, or -1 on failure.
int64_t seek_file(int fd, int origin, int64_t offset);

enum class DeleteResult { deleted, not_found, failed };
DeleteResult delete_file(const char* name);
// Gives `from` the name `to`; fails when `to` exists on Windows and may replace it elsewhere.
bool rename_file(const char* from, const char* to);
// Puts `from` in the place of the existing `to` in one step. On failure (Windows keeps the file of a
// running program locked) `to` stays as it was and `from` is left for the caller to remove.
bool replace_file(const char* from, const char* to);
// Gives `to` the access permissions of `from` (an executable stays executable when a rewritten copy
// takes its place). False when either cannot be examined or changed.
bool copy_permissions(const char* from, const char* to);

// ---- Names and directories -----------------------------------------------------------------------

// True for both '\' and '/': names written for Windows use '\', names typed on POSIX use '/'.
constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

// The separator of the names the compiler builds and prints.
#ifdef _WIN32
constexpr char preferred_separator = '\\';
#else
constexpr char preferred_separator = '/';
#endif

// Whether an argument starting with '/' is an option. On Windows it always is; on POSIX only when it
// holds no other '/', so that "/d" stays an option and "/home/me/prog.s" is a file name.
bool slash_starts_option(const char* arg);

// The full path of a name, with the preferred separator throughout and "." and ".." folded. On
// POSIX it is lexical (joined with the current directory, symbolic links not resolved); on Windows
// it is the system's own (drive letters, UNC names).
std::string full_path(std::string_view name);
bool is_directory(const char* name);

struct DirectoryEntry {
    std::string name;  // file name without directory, as on disk
    bool directory = false;
    bool hidden = false;  // POSIX: a name starting with '.'; Windows: the hidden or system attribute
};

// Searches the directory part of `pattern` for names matching its last component, without regard
// to ASCII case, with '*' and '?' wildcards. Entries come in the order the directory lists them.
// "." and ".." are never returned.
std::vector<DirectoryEntry> find_files(std::string_view pattern);

// The first match of `pattern` that is an ordinary file (not a directory, not hidden); its on-disk
// name is stored into `found` when given. False when there is none.
bool find_ordinary_file(std::string_view pattern, std::string* found = nullptr);

// ---- Time -------------------------------------------------------------------------------------

struct DosTime {
    uint16_t date = 0;  // bits 15..9 year-1980, 8..5 month, 4..0 day
    uint16_t time = 0;  // bits 15..11 hours, 10..5 minutes, 4..0 seconds/2
};
// Last-write time of a file in local time; false when the file cannot be examined.
bool file_dos_time(const char* name, DosTime& out);
// The current time in UTC.
DosTime current_dos_time();

// ---- Process ------------------------------------------------------------------------------------

// The value of an environment variable, or nullptr when it is not set.
const char* get_environment(const char* name);
// The home directory by the host's own convention, for when USERPROFILE, HOMEDRIVE and HOMEPATH
// are all unset: HOME on POSIX; Windows has none beyond those three (nullptr).
const char* fallback_home();
int process_id();
bool stdout_is_terminal();
// The path of the running executable (/proc/self/exe or GetModuleFileNameA, else argv0).
std::string own_executable(const char* argv0);

// Runs a program with an argument vector and waits for it: no shell; every argument arrives in the
// child's argv as given (on Windows through a command line quoted for the C runtime's parser).
// Returns the child's exit status, or -1 when it could not be started; `error` then holds the
// system's error number.
int run_and_wait(const std::vector<std::string>& argv, int& error);

// The one string a Windows child receives in place of an argument vector, made so that the C
// runtime's parser gives every argument back intact: blanks, embedded double quotes and trailing
// backslashes included.
std::string command_line(const std::vector<std::string>& argv);

// ---- Console ----------------------------------------------------------------------------------

void write_stdout(const char* data, size_t count);
void flush_stdout();
// Standard error is not buffered: what is written is out at once, a line in one piece.
void write_stderr(const char* data, size_t count);
// Reads one line from standard input into `out`, at most `max` characters (the rest of a longer
// line is left unread, as a fixed-buffer read would). False at end of input with nothing read.
bool read_stdin_line(std::string& out, size_t max);
// Reads at most `count` bytes of standard input as they are (binary on Windows), waiting for the
// first: bytes read, 0 at the end of input, -1 on failure. Not to be mixed with read_stdin_line.
int64_t read_stdin(void* data, size_t count);
// Whether standard input has bytes to read (or its end) within `milliseconds` (-1: as long as it
// takes). False also where that cannot be known; a read then waits.
bool stdin_ready(int milliseconds);

}  // namespace qbx::platform
