// Debugger information: what the macro debugger learns of the compiled source. The list of source
// files is kept on every run, because the current file number tags every token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbx::output {

struct DebugSourceFile {
    std::string name;        // full path, as found on disk
    uint16_t date = 0;       // last change, local time, DOS form
    uint16_t time = 0;
    int32_t includer = 0;    // number of the file that included it, 0 for the main source
};

// A variable as the debugger sees it: where it lives and whose it is.
struct DebugVariable {
    int32_t file = 0;
    int32_t owner = 0;  // the procedure's sequence value, 0 for a global, -1 for the closing record
    uint32_t type = 0;
    int32_t address = 0;
    int32_t size = 0;
    std::string name;   // a register member as record "." member
};

// Where a statement's code begins.
struct DebugLine {
    int32_t file = 0;
    int32_t offset = 0;
    int32_t line = 0;
};

struct DebugState {
    std::vector<DebugSourceFile> files;  // numbered from 1 in the order opened
    int32_t current = 0;                 // number of the file being read
    bool on = false;                     // option -v: the records below are collected
    int32_t sequence = 1;                // the next procedure's sequence value
    int32_t owner = 0;                   // the sequence value of the body being compiled, 0 outside procs
    std::vector<DebugVariable> variables;
    std::vector<DebugLine> lines;
};

extern DebugState debug_state;
void reset_debug_info();

// Records a source file as it is opened; it becomes the current file. Returns its number.
int32_t record_source_file(const char* name);
// The current file goes back to the includer of the file that ended.
void end_debug_source_file();

// A statement's first line, at the code offset where its code begins.
void record_debug_line(int32_t file, int32_t line, int32_t offset);
// Code was removed after `after`: the line records behind it move by `amount`.
void shift_debug_lines(int32_t amount, int32_t after);
// Moves every line record's offset through `move` (which takes an int32_t& offset).
template <class Move>
void move_debug_lines(Move&& move) {
    if (!debug_state.on) return;
    for (DebugLine& l : debug_state.lines) move(l.offset);
}
void record_debug_variable(int32_t file, int32_t owner, uint32_t type, int32_t address, int32_t size,
                           const char* name);
// The record that closes the list, after the globals.
void record_closing_variable();
// The debug section, written to the file in `slot` behind the code section.
void write_debug_section(int slot);

}  // namespace qbx::output
