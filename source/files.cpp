// The file table and the source reader. Every file the compiler touches is opened here, in a table of
// ten slots used as a stack; source files carry their reading state in their slot, so that an include
// file suspends its includer and the includer resumes where it stopped when the include ends.
#include "source/files.h"

#include <cstring>

#include "output/debug_info.h"
#include "platform/platform.h"
#include "source/hooks.h"

namespace qbx::source {

using diagnostics::format;

// Shared by the functions below. `reader` is the live state of the innermost source file, while
// the slots keep the states of the suspended ones; `top` is the number of the last slot taken, 0
// when none is.
SourceState source_state;

// Open files are closed directly through the platform, not through close(), so a failure is not
// reported and files marked delete_on_close stay on disk.
void reset_files() {
    for (FileSlot& slot : source_state.slots)
        if (slot.open) platform::close_file(slot.handle);
    for (FileSlot& slot : source_state.slots) {
        slot.name[0] = 0;
        slot.open = false;
        slot.handle = -1;
        slot.delete_on_close = false;
        slot.memory = nullptr;
        slot.memory_size = slot.memory_read = 0;
        slot.reader = ReaderState{};
    }
    source_state.top = 0;
    source_state.main_source = source_state.output = source_state.c_header = source_state.map = -1;
    source_state.reader = ReaderState{};
    source_state.reader.current = end_of_source;
    source_state.open_sources = 0;
    source_state.source_files.clear();
    source_state.included_at.clear();
    source_state.system_mode = true;
    source_state.keep_system_mode = false;
    source_state.options = Options{};
}

namespace {

constexpr int too_many_files_code = 317;

platform::OpenMode platform_mode(Mode mode) {
    switch (mode) {
    case Mode::read: return platform::OpenMode::read;
    case Mode::update: return platform::OpenMode::update;
    case Mode::create: return platform::OpenMode::create;
    }
    return platform::OpenMode::read;
}

// A source held in memory by the hooks, for reading.
bool in_memory(Mode mode, const char* name, SourceText& text) {
    const Hooks& hooks = hook_state.hooks;
    return mode == Mode::read && hooks.overlay != nullptr && hooks.overlay(name, text);
}

// Takes the next slot and opens the file in it; -1 when the system refuses.
int take_slot(Mode mode, const char* name) {
    SourceState& s = source_state;
    if (s.top >= file_slots - 1) diagnostics::report_without_position(too_many_files_code, "Too many files open");
    // A name must be shorter than name_capacity, which leaves room for its terminating zero, since
    // it is copied below without a length.
    if (std::strlen(name) >= static_cast<size_t>(name_capacity)) refuse_long_name(name);
    SourceText text;
    const bool memory = hook_state.active && in_memory(mode, name, text);
    int handle = memory ? -1 : platform::open_file(name, platform_mode(mode));
    if (handle < 0 && !memory) return -1;
    // `top` moves up only after the open has succeeded, so a refused file uses no slot. It is
    // raised before use: the first file gets slot 1, and slot 0 is never handed out.
    int index = ++s.top;
    FileSlot& slot = s.slots[index];
    std::strcpy(slot.name, name);
    slot.open = true;
    slot.handle = handle;
    slot.delete_on_close = false;
    slot.memory = reinterpret_cast<const unsigned char*>(text.data);
    slot.memory_size = text.size;
    slot.memory_read = 0;
    slot.reader = ReaderState{};
    return index;
}

// Reads from a slot's file or memory: bytes read, or -1.
int64_t read_slot(FileSlot& slot, void* data, size_t count) {
    // A null `memory` marks a slot read through its handle. Otherwise the copy stops at what is
    // left: with 8 of 10 bytes already read, a request for 5 gives 2 and the next one 0, as at the
    // end of a file.
    if (slot.memory == nullptr) return platform::read_file(slot.handle, data, count);
    const size_t left = slot.memory_size - slot.memory_read;
    const size_t n = count < left ? count : left;
    std::memcpy(data, slot.memory + slot.memory_read, n);
    slot.memory_read += n;
    return static_cast<int64_t>(n);
}

bool is_absolute(const char* name) {
    if (platform::is_separator(name[0])) return true;
    const char c = name[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == ':';
}

// The letter case on disk wins, as it does when a file is opened: a name written in other letters
// becomes the name of the file the tool knows. The directories keep the letters written.
std::string disk_case(std::string full) {
    const size_t part = file_part_start(full);
    const std::string written = full.substr(part);
    std::string chosen;
    for (const platform::DirectoryEntry& e : platform::find_files(full)) {
        if (e.directory) continue;
        // An exact match wins over an entry found earlier in other letters. Without one the first
        // file found is taken: "src/MAIN.BAS" becomes "src/main.bas" if only that is on disk. When
        // nothing is found the name stays as written.
        if (e.name == written) return full;
        if (chosen.empty()) chosen = e.name;
    }
    if (!chosen.empty()) full.replace(part, std::string::npos, chosen);
    return full;
}

// Under the hooks a source's name is made full, relative names from their base directory.
std::string hooked_name(const char* name) {
    // exists() and open_source_file() both pass their names through here, so the overlay is asked
    // for the same full name in either case.
    const char* base = hook_state.hooks.base_directory;
    if (base == nullptr || *base == 0 || is_absolute(name)) return disk_case(platform::full_path(name));
    std::string joined = base;
    if (!platform::is_separator(joined.back())) joined += platform::preferred_separator;
    return disk_case(platform::full_path(joined + name));
}

void report_open_failure(const Position* at, const char* name) {
    const char* message = format("Error opening file '%s'", {name});
    if (at != nullptr)
        diagnostics::report(305, *at, message);
    else
        diagnostics::report_without_position(305, message);
}

bool valid_index(int index) {
    if (index < 0 || index >= file_slots) {
        diagnostics::internal_error("Invalid file handle");
        return false;
    }
    return true;
}

}  // namespace

int open(Mode mode, const char* name) {
    int index = take_slot(mode, name);
    if (index < 0) report_open_failure(nullptr, name);
    return index;
}

int open_at(Position at, Mode mode, const char* name) {
    int index = take_slot(mode, name);
    if (index < 0) report_open_failure(&at, name);
    return index;
}

int create(Mode mode, const char* name) {
    int index = take_slot(mode, name);
    if (index < 0)
        diagnostics::report_without_position(306, format("Error creating file '%s'", {name}));
    return index;
}

// Closing a slot that is already closed succeeds and does nothing, so close_all() can run over
// every slot up to `top`. `top` itself is not lowered here.
bool close(int index) {
    if (!valid_index(index)) return false;
    FileSlot& slot = source_state.slots[index];
    if (!slot.open) return true;
    // Marked closed before anything is reported, so that a report that throws does not leave a
    // slot whose handle would be closed a second time.
    slot.open = false;
    bool ok = slot.memory != nullptr || platform::close_file(slot.handle);
    slot.memory = nullptr;
    slot.handle = -1;
    if (!ok) diagnostics::report_without_position(307, format("Error closing file '%s'", {slot.name}));
    if (slot.delete_on_close) {
        if (platform::delete_file(slot.name) != platform::DeleteResult::deleted) {
            slot.delete_on_close = false;
            ok = delete_file(slot.name) && ok;
        }
        slot.delete_on_close = false;
    }
    return ok;
}

// A file that does not exist gives false without a message; only a deletion the system refuses is
// reported.
bool delete_file(const char* name) {
    platform::DeleteResult result = platform::delete_file(name);
    if (result == platform::DeleteResult::deleted) return true;
    if (result == platform::DeleteResult::failed)
        diagnostics::report_without_position(312, format("Error erasing file '%s'", {name}));
    return false;
}

// Gives the file of `index_b` the name held in `index_a`, not the other way round. Slot b takes
// over the new name, so that later messages and delete_on_close refer to the file where it now is.
bool rename(int index_a, int index_b) {
    if (!valid_index(index_a) || !valid_index(index_b)) return false;
    FileSlot& a = source_state.slots[index_a];
    FileSlot& b = source_state.slots[index_b];
    if (!platform::rename_file(b.name, a.name)) {
        diagnostics::report_without_position(311, format("Error renaming '%s' to '%s'", {b.name, a.name}));
        return false;
    }
    std::strcpy(b.name, a.name);
    return true;
}

bool write(int32_t count, const void* data, int index) {
    if (!valid_index(index)) return false;
    if (count <= 0) return true;
    FileSlot& slot = source_state.slots[index];
    int64_t written = platform::write_file(slot.handle, data, static_cast<size_t>(count));
    if (written < 0) {
        diagnostics::report_without_position(308, format("Error writing file '%s'", {slot.name}));
        return false;
    }
    // The platform stops without an error when nothing more fits, so 60 bytes written of 100 means
    // a full disk.
    if (written < count) {
        diagnostics::report_without_position(314, "Disk full");
        return false;
    }
    return true;
}

int32_t read(int32_t count, void* data, int index) {
    if (!valid_index(index)) return 0;
    if (count <= 0) return 0;
    FileSlot& slot = source_state.slots[index];
    int64_t got = read_slot(slot, data, static_cast<size_t>(count));
    if (got < 0) {
        diagnostics::report_without_position(309, format("Error reading file '%s'", {slot.name}));
        return 0;
    }
    return static_cast<int32_t>(got);
}

int64_t seek(int origin, int64_t offset, int index) {
    if (!valid_index(index)) return -1;
    FileSlot& slot = source_state.slots[index];
    int64_t position = platform::seek_file(slot.handle, origin, offset);
    if (position < 0) diagnostics::report_without_position(310, format("Seek error in file '%s'", {slot.name}));
    return position;
}

bool exists(const char* name) {
    if (!hook_state.active) return platform::find_ordinary_file(name);
    const std::string full = hooked_name(name);
    SourceText text;
    return in_memory(Mode::read, full.c_str(), text) || platform::find_ordinary_file(full);
}

void refuse_long_name(const char* name) {
    diagnostics::report_without_position(305, format("File name too long: '%s'", {name}));
    throw diagnostics::FatalStop{};  // a lenient report returns; a name that does not fit still stops
}

// The index just after the last separator: 4 for "lib/x.bi", 0 for a name without one, and the
// full length for a name that ends in one, whose file part is empty.
size_t file_part_start(std::string_view name) {
    size_t start = name.size();
    while (start > 0 && !platform::is_separator(name[start - 1])) --start;
    return start;
}

// `out` must have room for name_capacity characters. The directory keeps its final separator, so a
// file name can be appended directly; a name without a directory gives an empty string.
void directory_part(const char* name, char* out) {
    std::string directory(std::string_view(name).substr(0, file_part_start(name)));
    for (char& c : directory)
        if (platform::is_separator(c)) c = platform::preferred_separator;
    if (directory.size() >= static_cast<size_t>(name_capacity)) refuse_long_name(name);
    std::memcpy(out, directory.c_str(), directory.size() + 1);
}

void close_all() {
    for (int index = source_state.top; index >= 0; --index) close(index);
}

// ---- Source reader ------------------------------------------------------------------------------

bool has_extension(const char* name) {
    const char* dot = nullptr;
    for (const char* p = name; *p != 0; ++p) {
        // A dot in a directory name does not count: in "a.b/main" the separator clears it.
        if (platform::is_separator(*p)) dot = nullptr;
        else if (*p == '.') dot = p;
    }
    // A final "." is an empty extension: "README." asks for no default extension.
    bool has = dot != nullptr;
    // Besides giving its answer, the function sets system_mode: on for exactly ".si" in either
    // letter case, off for other names, unless keep_system_mode holds it. Merely asking about a
    // name can therefore change how the current source is treated.
    if (!source_state.keep_system_mode) {
        source_state.system_mode = has && (dot[1] == 's' || dot[1] == 'S') && (dot[2] == 'i' || dot[2] == 'I') &&
                                   dot[3] == 0;
    }
    return has;
}

int open_source_file(const Position* at, const char* name) {
    std::string full;
    if (hook_state.active) {
        full = hooked_name(name);
        name = full.c_str();
    }
    SourceState& s = source_state;
    // Both steps must come before the open, which moves `top` to the new slot. The characters
    // already read need no copy: the saved state points into the includer's own slot buffer.
    s.reader.saved_system_mode = s.system_mode;
    if (s.open_sources > 0) s.slots[s.top].reader = s.reader;

    int index = at != nullptr ? open_at(*at, Mode::read, name) : open(Mode::read, name);
    if (index < 0) return index;  // reported; only a lenient report gets here
    FileSlot& slot = s.slots[index];
    output::record_source_file(name);
    s.source_files.emplace_back(name);
    // source_files and included_at grow together and do not shrink when a file ends, so a file
    // number still serves for positions in files already closed. The file number -1 marks a source
    // that was opened without an including position.
    s.included_at.push_back(at != nullptr ? *at : Position{-1, 0, 0});
    ++s.open_sources;
    if (hook_state.hooks.source_opened != nullptr)
        hook_state.hooks.source_opened(static_cast<int32_t>(s.source_files.size() - 1), name, at);

    ReaderState& r = s.reader;
    r = ReaderState{};
    r.buffer = slot.buffer;
    r.file_number = static_cast<int32_t>(s.source_files.size() - 1);
    r.line = 1;
    r.column = 0;
    r.line_start = true;
    // Called for its effect on system_mode; the answer is not needed. It has to come before
    // read_char(), since an empty include file can end during that call and bring back the
    // includer's mode, which must not be overwritten.
    has_extension(name);
    read_char();
    return index;
}

const char* source_file_name(int32_t number) {
    const auto& files = source_state.source_files;
    if (number < 0 || static_cast<size_t>(number) >= files.size()) return "";
    return files[static_cast<size_t>(number)].c_str();
}

// Null both for an unknown number and for a source that was opened without an including position.
const Position* include_position(int32_t number) {
    const auto& at = source_state.included_at;
    if (number < 0 || static_cast<size_t>(number) >= at.size() || at[static_cast<size_t>(number)].file < 0)
        return nullptr;
    return &at[static_cast<size_t>(number)];
}

namespace {

// The end of the top source file: closes it and goes back to its includer, if any.
void end_of_source_file() {
    SourceState& s = source_state;
    if (s.open_sources == 0) {
        diagnostics::internal_error("#include error");
        return;
    }
    // The slot is popped here because close() leaves `top` alone. Reading and closing both go by
    // `top`, so no other file may sit above the source being read.
    close(s.top);
    --s.top;
    --s.open_sources;
    output::end_debug_source_file();
    if (s.open_sources > 0) {
        // The includer goes on from its saved place in its own buffer, and with the system_mode it
        // had before the include file's name set another.
        s.reader = s.slots[s.top].reader;
        s.system_mode = s.reader.saved_system_mode;
    } else {
        // Past the main source every read gives the end again.
        s.reader.position = s.reader.length = 0;
        s.reader.last_chunk = true;
        s.reader.at_end = true;
        s.reader.current = end_of_source;
        s.reader.buffer = nullptr;
    }
}

}  // namespace

int32_t read_char_slow() {
    SourceState& s = source_state;
    ReaderState& r = s.reader;
    if (s.open_sources == 0) {
        r.current = end_of_source;
        return r.current;
    }
    if (!r.last_chunk) {
        int64_t got = read_slot(s.slots[s.top], r.buffer, chunk_size);
        // A failing read is reported rather than taken for the end, which would compile half a file.
        if (got < 0)
            diagnostics::report_without_position(309, format("Error reading file '%s'", {s.slots[s.top].name}));
        if (got > 0) {
            r.length = static_cast<int32_t>(got < chunk_size ? got : chunk_size);
            r.buffer[r.length] = 0;
            r.position = 0;
            // A short chunk is known to be the last, which saves a read. A file of exactly
            // chunk_size bytes fills the buffer, so its end is found only by the next read, which
            // gives 0.
            r.last_chunk = got < chunk_size;
            return read_char();  // the buffer holds characters again
        }
    }
    r.current = end_of_source;
    r.at_end = true;
    // This replaces the reader state that `r` refers to. After an include file the result is
    // therefore the includer's character that was current when it was suspended, not
    // end_of_source; that value comes out only once the last open source has ended.
    end_of_source_file();
    return s.reader.current;
}

}  // namespace qbx::source
