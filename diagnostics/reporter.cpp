// Reporting notes, warnings and errors: the warning switches, the counters, the exit status and
// the end of the process after a fatal error.
#include <charconv>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"

namespace qbx::diagnostics {

DiagnosticsState diagnostics_state;

void reset() { diagnostics_state = DiagnosticsState{}; }

namespace {

constexpr int internal_error_code = 347;
constexpr int too_many_code = 324;
constexpr int position_field_width = 12;

struct WarningName {
    const char* name;
    int code;
};

// Indexed by warning index - 1.
constexpr WarningName warning_names[warning_count] = {
    {"DeclaredButNeverUsed", 1}, {"AssignedButNeverUsed", 2}, {"InfiniteLoop", 3},
    {"MenuWidthTooLarge", 4},    {"OXEKeyName", 5},           {"CreateLoadableMacros", 6},
    {"MessageDirective", 7},     {"UsedBeforeInitialization", 101},
    {"NotInitialized", 102},     {"DivideByZero", 103},       {"ReturnValueExpected", 104},
    {"StringTruncated", 105},    {"DuplicateKeyDefined", 106}, {"TooManyElementsInArray", 107},
    {"NotUsed", 108},            {"WarnDirective", 109},
};

int warning_index_of(int code) {
    for (int i = 0; i < warning_count; ++i)
        if (warning_names[i].code == code) return i + 1;
    return 0;
}

bool same_name(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// Appends the decimal digits of a number.
int put_number(char* out, int32_t value) {
    return static_cast<int>(std::to_chars(out, out + 12, value).ptr - out);
}

}  // namespace

int find_warning_name(const char* name) {
    for (int i = 0; i < warning_count; ++i)
        if (same_name(warning_names[i].name, name)) return i + 1;
    return 0;
}

void set_warning(int index, bool on) {
    if (index >= 1 && index <= warning_count) diagnostics_state.switched_off[index] = !on;
}

namespace {

// Default form: the severity word, the printed number, the position field and the message, after a
// "File: " line whenever the file changes.
void print_plain(int code, int number, bool as_error, Position at, const char* message) {
    DiagnosticsState& d = diagnostics_state;
    // A file number that names no source file (a -d name is reported before any source is open)
    // gets no "File: " line.
    if (at.file != d.last_file) {
        const char* name = source::source_file_name(at.file);
        if (*name != 0) {
            write_at_line_start("File: ");
            write_text(name);
            d.open_line = true;
            d.last_file = at.file;
        }
    }

    const char* word = code < 100 ? "Note   " : (as_error ? "Error  " : "Warning");
    char line[32];
    std::memcpy(line, word, 7);
    line[7] = ' ';
    for (int i = 11; i >= 8; --i, number /= 10) line[i] = static_cast<char>('0' + number % 10);
    line[12] = ' ';
    line[13] = 0;
    write_at_line_start(line);

    // The position field: " (line,column)" cut or padded to exactly 12 characters.
    char field[48];
    int n = 0;
    field[n++] = ' ';
    field[n++] = '(';
    n += put_number(field + n, at.line);
    field[n++] = ',';
    n += put_number(field + n, at.column);
    field[n++] = ')';
    while (n < position_field_width) field[n++] = ' ';
    field[position_field_width] = 0;
    write_text(field);
    write_text(message);
    end_line();
}

// The form editors read: "FILE:LINE:COLUMN: error: MESSAGE [NUMBER]", the full name of the file the
// position is in; without a line, "FILE: ..."; without a file, the program's name.
void print_gnu(int code, int number, bool as_error, Position at, const char* message) {
    DiagnosticsState& d = diagnostics_state;
    const char* name = source::source_file_name(at.file);
    if (*name != 0) d.last_file = at.file;
    // Include files are named as written in the directive; an editor needs the whole name.
    write_at_line_start(*name != 0 ? platform::full_path(name).c_str() : "qbx32");
    char field[32];
    int n = 0;
    if (*name != 0 && at.line > 0) {
        field[n++] = ':';
        n += put_number(field + n, at.line);
        if (at.column > 0) {
            field[n++] = ':';
            n += put_number(field + n, at.column);
        }
    }
    field[n] = 0;
    write_text(field);
    write_text(code < 100 ? ": note: " : as_error ? ": error: " : ": warning: ");
    // A message that ends in line breaks keeps them after the number.
    size_t length = std::strlen(message);
    size_t text_end = length;
    while (text_end > 0 && message[text_end - 1] == '\n') --text_end;
    for (size_t i = 0; i < text_end; ++i) write_char(message[i]);
    n = 0;
    field[n++] = ' ';
    field[n++] = '[';
    n += put_number(field + n, number);
    field[n++] = ']';
    field[n] = 0;
    write_text(field);
    write_text(message + text_end);
    end_line();
}

}  // namespace

void report(int code, Position at, const char* message) {
    DiagnosticsState& d = diagnostics_state;
    if (code < 200) {
        int index = warning_index_of(code);
        if (index == 0) {
            internal_error("Warning index out of range");
            return;
        }
        if (d.switched_off[index]) return;
    }

    bool as_error = code >= 200 && !d.lenient;
    int base = code < 100 ? 0 : (as_error ? 2000 : 1000);
    if (base / 1000 > d.exit_status) d.exit_status = base / 1000;
    const int number = (base + code) % 10000;
    if (d.gnu_format) print_gnu(code, number, as_error, at, message);
    else print_plain(code, number, as_error, at, message);
    d.open_line = false;

    if (d.total >= diagnostic_limit) {
        write_line("Too many warnings/errors");
        code = too_many_code;
    }
    if (code >= 200) ++d.errors;
    ++d.total;
    if (code >= 300 && !d.lenient) throw FatalStop{};
}

void report_here(int code, const char* message) {
    const source::Token& t = source::token();
    report(code, t.position, message);
}

void report_without_position(int code, const char* message) {
    report(code, Position{diagnostics_state.last_file, 0, 0}, message);
}

void internal_error(const char* message) { report_here(internal_error_code, message); }

}  // namespace qbx::diagnostics
