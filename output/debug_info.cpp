// Debugger information: the list of source files with their full names and times of last change.
#include "output/debug_info.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bytecode/data_blocks.h"
#include "diagnostics/diagnostics.h"
#include "output/macro_file.h"
#include "platform/platform.h"
#include "source/files.h"
#include "symbols/symbols.h"

namespace qbx::output {

// Gathers what a debugger needs while the source is compiled, all of it in debug_state, and turns
// it into length-prefixed text records at the end. The file list grows on every run, while line
// and variable records are taken only when `on` is set. Other records refer to a file by its
// number, which is its place in the list plus one. Code offsets must have been corrected through
// shift_debug_lines before write_debug_section runs, because that only reads the state.
DebugState debug_state;

void reset_debug_info() { debug_state = DebugState{}; }

namespace {

// The full path of a source name, with ".s" when it has no extension and the letter case on disk.
std::string debug_name(const char* name) {
    std::string path = platform::full_path(name);
    size_t file_start = path.find_last_of("/\\") + 1;
    // The search starts behind the last slash, so a dot in a directory name does not count as an
    // extension: "lib.d/foo" becomes "lib.d/foo.s".
    if (path.find('.', file_start) == std::string::npos) path += ".s";
    std::string on_disk;
    // Only the part behind the last slash is replaced; when no such file is found, the name stays
    // as built above.
    if (platform::find_ordinary_file(path, &on_disk)) path.replace(file_start, std::string::npos, on_disk);
    return path;
}

}  // namespace

int32_t record_source_file(const char* name) {
    DebugSourceFile file;
    file.name = debug_name(name);
    platform::DosTime changed;
    // When the time cannot be read, date and time keep their zeros and the file is still recorded,
    // so the numbering has no gap.
    if (platform::file_dos_time(file.name.c_str(), changed)) {
        file.date = changed.date;
        file.time = changed.time;
    }
    // Taken before `current` changes below, while it is still the number of the including file, or
    // 0 for the first one.
    file.includer = debug_state.current;
    debug_state.files.push_back(std::move(file));
    debug_state.current = static_cast<int32_t>(debug_state.files.size());
    return debug_state.current;
}

void end_debug_source_file() {
    // Numbers start at 1, so 0 means that no file has been recorded and there is nothing to go
    // back from.
    if (debug_state.current < 1 || static_cast<size_t>(debug_state.current) > debug_state.files.size()) return;
    int32_t includer = debug_state.files[static_cast<size_t>(debug_state.current) - 1].includer;
    // The main source has no includer: its number stays current.
    if (includer != 0) debug_state.current = includer;
}

void record_debug_line(int32_t file, int32_t line, int32_t offset) {
    if (!debug_state.on) return;
    debug_state.lines.push_back(DebugLine{file, offset, line});
}

void shift_debug_lines(int32_t amount, int32_t after) {
    if (!debug_state.on) return;
    // A record exactly at `after` stays. With amount -3 and after 10, offset 20 becomes 17 and
    // offset 10 is unchanged.
    for (DebugLine& l : debug_state.lines)
        if (l.offset > after) l.offset += amount;
}

void record_debug_variable(int32_t file, int32_t owner, uint32_t type, int32_t address, int32_t size,
                           const char* name) {
    if (!debug_state.on) return;
    debug_state.variables.push_back(DebugVariable{file, owner, type, address, size, name});
}

void record_closing_variable() { record_debug_variable(1, -1, 0, 0, 0, ""); }

namespace {

namespace record = bytecode::debug_record;

// The formatter's pattern for a record: a hexadecimal field of each width, then the name where the
// record has one.
template <size_t N>
std::string record_pattern(const record::Field (&fields)[N], bool named) {
    // A field of width 4, then a `whole` one of width 8, then a name give "%4x%8lx%fs".
    std::string pattern;
    for (const record::Field& f : fields) pattern += "%" + std::to_string(f.width) + (f.whole ? "lx" : "x");
    if (named) pattern += "%fs";
    return pattern;
}

// One record: its length in a byte, then its text.
void write_record(int slot, const char* text) {
    // The text is cut before its length is stored, so the length byte agrees with the bytes that
    // follow it.
    const size_t length = std::min<size_t>(std::strlen(text), record::longest);
    const auto byte = static_cast<uint8_t>(length);
    source::write(1, &byte, slot);
    source::write(static_cast<int32_t>(length), text, slot);
}

}  // namespace

void write_debug_section(int slot) {
    using diagnostics::format;
    const DebugState& d = debug_state;
    // Static, so each pattern is built once, at the first call.
    static const std::string summary = record_pattern(record::summary, false);
    static const std::string file = record_pattern(record::file, true);
    static const std::string proc = record_pattern(record::proc, true);
    static const std::string variable = record_pattern(record::variable, true);
    static const std::string line = record_pattern(record::line, false);

    uint8_t header[bytecode::debug_header_size] = {};
    std::memcpy(header, output_state.configuration_area, common_start_size);
    // Set after the copy from the configuration area, so that this kind is the one that stands;
    // header bytes behind the copied start stay zero.
    header[header_offset::kind] = kind_byte::debug_section;
    source::write(bytecode::debug_header_size, header, slot);

    int32_t locals = 0, globals = 0;
    // An owner of -1 falls into neither count.
    for (const DebugVariable& v : d.variables) {
        if (v.owner > 0) ++locals;
        if (v.owner == 0) ++globals;
    }
    // `sequence` is the value the next procedure would get, so 4 means three procedures.
    const int32_t procedures = d.sequence - 1;
    write_record(slot, format(summary.c_str(), {procedures, locals, globals, static_cast<int32_t>(d.lines.size()),
                                                  static_cast<int32_t>(d.files.size())}));
    for (size_t i = 0; i < d.files.size(); ++i) {
        const DebugSourceFile& f = d.files[i];
        write_record(slot, format(file.c_str(), {static_cast<int32_t>(i + 1), static_cast<int32_t>(f.date),
                                                    static_cast<int32_t>(f.time), f.name.c_str()}));
    }

    // Procedures by sequence value; each owns the run of variable records with its value.
    size_t read = 0;
    int32_t first = 0;
    // The symbol list is searched anew for each value, which puts the records in sequence order
    // whatever the declaration order.
    for (int32_t s = 1; s <= procedures; ++s) {
        for (const symbols::Symbol* p = symbols::symbol_state.global.first; p != nullptr; p = p->next) {
            if (p->kind != symbols::kind::proc || p->debugSeq != s || p->address == -1 ||
                (p->flags & symbols::flag::External) != 0)
                continue;
            int32_t count = 0;
            // `read` only moves forward, so the count relies on each procedure's variables
            // standing together, in ascending order of owner.
            while (read < d.variables.size() && d.variables[read].owner == s) {
                ++read;
                ++count;
            }
            write_record(slot, format(proc.c_str(),
                                      {p->fileNo, p->debugSeq, p->address, p->endAddr, count, first,
                                       static_cast<int32_t>(p->type), symbols::kind::proc, p->name}));
            // `first` is the index of a procedure's first variable record: with two variables in
            // procedure 1 and three in procedure 2, they get 0 and 2.
            first += count;
        }
    }
    auto write_owned_by = [&](int32_t owner) {
        for (const DebugVariable& v : d.variables)
            if (v.owner == owner)
                write_record(slot, format(variable.c_str(), {v.file, v.address, static_cast<int32_t>(v.type), v.size,
                                                              v.name.c_str()}));
    };
    // Variables go out in the owner order used for counting, or the `first` indexes would not
    // match; in the example above the globals begin at index 5.
    for (int32_t s = 1; s <= procedures; ++s) write_owned_by(s);
    write_owned_by(0);
    for (const DebugLine& l : d.lines) write_record(slot, format(line.c_str(), {l.file, l.offset, l.line}));
}

}  // namespace qbx::output
