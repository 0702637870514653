// Console output, the message formatter and the reporting of notes, warnings and errors.
#pragma once

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace qbx::diagnostics {

// Where a diagnostic points: a source-file number (its place in the list of source files opened),
// a line and a column, both counted from 1. Line 0 and column 0 mean "no position".
struct Position {
    int32_t file = 0;
    int32_t line = 0;
    int32_t column = 0;
};

// Thrown once a fatal error has been printed. The driver alone catches it and runs the end sequence.
struct FatalStop {};

// How diagnostics are printed. The default form goes to standard output among the banner and the
// progress lines; the forms for tools go to standard error, one line each, and leave the banner and
// the progress lines out: gnu as FILE:LINE:COLUMN: severity: message [number], json as one object.
enum class Form { plain, gnu, json };

constexpr int warning_count = 16;      // rows of the warning-name table
constexpr int diagnostic_limit = 256;  // diagnostics printed before "Too many warnings/errors"
constexpr int format_capacity = 2048;  // formatter result; file names (254) and token texts (1024) fit

struct DiagnosticsState {
    int exit_status = 0;
    int total = 0;        // diagnostics printed
    int errors = 0;       // of those, codes of 200 and above
    bool lenient = false; // errors print as warnings and never end the process
    int32_t last_file = 0;
    bool open_line = false;
    bool banner_printed = false;
    bool quiet = false;
    bool silent = false;  // nothing reaches the console: a check hands its diagnostics to its hook
    Form form = Form::plain;
    Position last_position;  // of the latest diagnostic printed, for a line that adds to it
    bool switched_off[warning_count + 1] = {};  // by warning index 1..16
    char formatted[format_capacity] = {};
};

extern DiagnosticsState diagnostics_state;
void reset();

// ---- Console writer ---------------------------------------------------------------------------
// Each prints the banner first, once, unless quiet is on.
void write_char(char c);
void write_text(const char* text);
void end_line();
void write_line(const char* text);
// Ends an open line first.
void write_at_line_start(const char* text);
void write_line_at_line_start(const char* text);
// Progress: lines that tell how the work goes (the main source's "File: " line, "Compiling..." and
// its dots, the names of the files written). The forms for tools leave them out.
bool for_tools();
// At line start; the line is ended.
void progress_line(const char* text);
// At line start; the line is left open for dots or more text.
void progress_text(const char* text);
void progress_dot();
// Writes the question at line start and reads one line of at most `max` characters.
// False when nothing was entered (an empty line or the end of input).
bool ask(const char* question, char* answer, int max);

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none.
size_t utf8_length(std::string_view bytes);

// ---- Message formatter ------------------------------------------------------------------------
// One argument of the formatter: an integer (for %c, %d, %i, %x, %ld, %li, %lx) or a text (%s, %fs).
struct FormatArg {
    const char* text = nullptr;
    int64_t number = 0;
    FormatArg(const char* t) : text(t ? t : "") {}
    FormatArg(int n) : number(n) {}
    FormatArg(int64_t n) : number(n) {}
    FormatArg(uint32_t n) : number(n) {}
};
// Returns the formatted text in the shared buffer that the next call overwrites; a result that does
// not fit is cut at the buffer's end.
const char* format(const char* pattern, std::initializer_list<FormatArg> args = {});

// ---- Reporting --------------------------------------------------------------------------------
// The severity follows from the code: 1..99 note, 100..199 warning, 200..299 error, 300+ fatal.
void report(int code, Position at, const char* message);
// At the position of the current token.
void report_here(int code, const char* message);
// Line and column 0 in the last reported file.
void report_without_position(int code, const char* message);
// Code 347 at the current token: a state that valid input cannot reach.
void internal_error(const char* message);
// A line that adds to the diagnostic just reported (the range a value is out of). The default form
// prints it as it is; the forms for tools as a note at the same position, without a number.
void report_detail(const char* text);

// The warning-name table: index 1..16 by name (without regard to case), 0 when unknown.
int find_warning_name(const char* name);
// Switches the warning of that index off (value 0) or on.
void set_warning(int index, bool on);

// The banner's two lines and the blank line after them.
void print_banner();
// The banner's two lines alone, whatever the form and quiet say (for --version).
void print_version();

}  // namespace qbx::diagnostics
