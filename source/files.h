// The file table, the file operations and the buffered source reader with its include stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "source/options.h"

namespace qbx::source {

using diagnostics::Position;

constexpr int file_slots = 10;           // files open at once, used as a stack
constexpr int name_capacity = 255;       // 254 characters and a terminating zero
constexpr int chunk_size = 4095;         // bytes asked of the system per refill
constexpr int end_of_source = 256;       // the current character past the end of a file

// Everything the reader needs to go on with a file; it travels with the file so that an includer
// resumes exactly where it stopped.
struct ReaderState {
    // After a refill buffer[length] holds a zero, a character that ends every run of blanks and of
    // name characters, so that the lexer's scanning loops need no test for the buffer's end.
    unsigned char* buffer = nullptr;
    int32_t position = 0;   // index of the next character in the buffer
    int32_t length = 0;     // characters the last refill placed in the buffer
    bool last_chunk = false;
    int32_t current = 0;    // the character under the read position, end_of_source at the end
    bool at_end = false;
    int32_t file_number = 0;
    int32_t line = 1;
    int32_t column = 0;
    bool line_start = true;
    bool saved_system_mode = false;
};

struct FileSlot {
    char name[name_capacity] = {};
    bool open = false;
    int handle = -1;
    bool delete_on_close = false;
    // A source held in memory (see hooks.h) is read from here instead of a handle.
    const unsigned char* memory = nullptr;
    size_t memory_size = 0;
    size_t memory_read = 0;
    ReaderState reader;
    unsigned char buffer[chunk_size + 1] = {};  // a chunk and the zero after it
};

enum class Mode { read, update, create };  // "r", "u", "w"

struct SourceState {
    FileSlot slots[file_slots];
    int top = 0;  // slot 0 is taken only by the map file
    // Slots named by other subsystems; -1 when not open.
    int main_source = -1;
    int output = -1;
    int c_header = -1;
    int map = -1;
    // The working copy of the top source file's reader state.
    ReaderState reader;
    int open_sources = 0;  // source files on the stack
    std::vector<std::string> source_files;  // every source opened, in order; index = file number
    // Where each source was included: the position of the name in its #include directive, the file
    // number -1 for a source opened otherwise (the main source, a list file). Index = file number.
    std::vector<Position> included_at;
    bool system_mode = true;
    bool keep_system_mode = false;  // the extension of a source does not decide system mode
    Options options;                // the command line's, for this run
};

extern SourceState source_state;
void reset_files();

// ---- File operations (failures are fatal errors, reported without position) ---------------------
int open(Mode mode, const char* name);
int open_at(Position at, Mode mode, const char* name);
int create(Mode mode, const char* name);
bool close(int index);
bool delete_file(const char* name);
bool rename(int index_a, int index_b);  // file B takes file A's name
bool write(int32_t count, const void* data, int index);
int32_t read(int32_t count, void* data, int index);
int64_t seek(int origin, int64_t offset, int index);
bool exists(const char* name);
// Refuses a name that does not fit a file-name buffer: a fatal error, never a shortened name,
// which would be another file.
[[noreturn]] void refuse_long_name(const char* name);

// Where the file-name part of a name starts: after its last separator of either kind.
size_t file_part_start(std::string_view name);
// The directory part of `name` (up to and with its last separator, separators in the host's form)
// into `out`, which holds name_capacity bytes; a part too long for it is refused.
void directory_part(const char* name, char* out);

// Closes every slot from the top index down to 0.
void close_all();

// ---- Source reader ------------------------------------------------------------------------------
// Opens a source file above the current one; `at` is the include directive's position, if any.
// Returns its slot.
int open_source_file(const Position* at, const char* name);
// The name of source file `number` as it was opened, or "" when there is none.
const char* source_file_name(int32_t number);
// The position of the #include directive that opened source file `number`; nullptr when no directive
// did (or there is no such file).
const Position* include_position(int32_t number);
// Sets system mode from a name's extension (".si") unless keep-system-mode is on; tells whether the
// name has an extension at all.
bool has_extension(const char* name);

// Refills the buffer or ends the file; the common case is handled inline below.
int32_t read_char_slow();

// Advances to the next character and returns it; end_of_source after the main source's end.
inline int32_t read_char() {
    ReaderState& r = source_state.reader;
    if (r.position < r.length) {
        r.current = r.buffer[r.position++];
        ++r.column;
        return r.current;
    }
    return read_char_slow();
}

inline int32_t current_char() { return source_state.reader.current; }

}  // namespace qbx::source
