// Reporting notes, warnings and errors: the warning switches, the counters, the exit status and
// the end of the process after a fatal error.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "diagnostics/diagnostics.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/hooks.h"
#include "source/lexer.h"

namespace qbx::diagnostics {

DiagnosticsState diagnostics_state;

void reset() { diagnostics_state = DiagnosticsState{}; }

size_t utf8_length(std::string_view bytes) {
    auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned lead = byte(0);
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // below: overlong
        if (lead == 0xED) high = 0x9F;  // above: surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // below: overlong
        if (lead == 0xF4) high = 0x8F;  // above: beyond U+10FFFF
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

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

// The forms for tools name a file by its full name (include files are known by the name written in
// the directive; a tool needs the whole one); "" when the number names no file.
std::string full_name(int32_t file) {
    const char* name = source::source_file_name(file);
    return *name != 0 ? platform::full_path(name) : std::string();
}

// The severity word of the forms for tools; fatal errors are errors.
const char* severity(int code, bool as_error) { return code < 100 ? "note" : as_error ? "error" : "warning"; }

// "FILE:LINE:COLUMN" as far as known; without a file, the program's name.
std::string gnu_location(Position at) {
    std::string text = full_name(at.file);
    if (text.empty()) return "qbx32";
    if (at.line > 0) {
        text += ':' + std::to_string(at.line);
        if (at.column > 0) text += ':' + std::to_string(at.column);
    }
    return text;
}

// The form editors read: "FILE:LINE:COLUMN: error: MESSAGE [NUMBER]". A message that ends in line
// breaks keeps them after the number.
void print_gnu(int code, int number, bool as_error, Position at, const char* message) {
    std::string_view text(message);
    const size_t text_end = text.find_last_not_of('\n') + 1;  // npos + 1 is 0
    std::string line = gnu_location(at) + ": " + severity(code, as_error) + ": ";
    line += text.substr(0, text_end);
    line += " [" + std::to_string(number) + "]";
    line += text.substr(text_end);
    line += '\n';
    platform::write_stderr(line.data(), line.size());
}

// A JSON string of bytes: file names and messages are passed on as they are where they are UTF-8;
// the quote, the backslash and control characters are escaped, and any other byte (a character of
// a source in a single-byte code page) is written as the code point of the same number.
std::string json_string(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else if (const size_t n = b >= 0x80 ? utf8_length(bytes.substr(i)) : 0; n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        } else {
            out += "\\u00";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        ++i;
    }
    out += '"';
    return out;
}

// "FILE", "LINE" and "COLUMN" members; the file is null when there is none.
std::string json_position(Position at) {
    const std::string file = full_name(at.file);
    return "\"file\":" + (file.empty() ? std::string("null") : json_string(file)) +
           ",\"line\":" + std::to_string(at.line) + ",\"column\":" + std::to_string(at.column);
}

// One object a line: the position, severity, number (null for a line that adds to the diagnostic
// before it), the message without the line breaks it may end in, and the include chain of the
// position's file, innermost directive first.
void print_json(const char* word, const char* number, Position at, const char* message) {
    std::string_view text(message);
    text = text.substr(0, text.find_last_not_of('\n') + 1);
    std::string line = "{" + json_position(at) + ",\"severity\":\"" + word + "\",\"number\":" + number +
                       ",\"message\":" + json_string(text) + ",\"included_from\":[";
    // An includer always has a lower number than the file it includes: the chain ends.
    for (const Position* from = source::include_position(at.file); from != nullptr;
         from = source::include_position(from->file)) {
        if (line.back() == '}') line += ',';
        line += "{" + json_position(*from) + "}";
    }
    line += "]}\n";
    platform::write_stderr(line.data(), line.size());
}

// Under the hooks a diagnostic goes to their sink, with the extent of the token it points at.
void hand_over(int code, bool as_error, Position at, const char* message) {
    source::Diagnostic out;
    out.code = code;
    out.severity = code < 100    ? source::severity::note
                   : !as_error   ? source::severity::warning
                   : code >= 300 ? source::severity::fatal
                                 : source::severity::error;
    out.at = at;
    const Position here = source::token().position;
    if (here.file == at.file && here.line == at.line && here.column == at.column && at.line > 0)
        out.length = source::token_end_column() - at.column;
    out.message = message;
    source::hook_state.hooks.diagnostic(out);
}

void print(int code, int number, bool as_error, Position at, const char* message) {
    DiagnosticsState& d = diagnostics_state;
    d.last_position = at;
    if (source::hook_state.hooks.diagnostic != nullptr) {
        hand_over(code, as_error, at, message);
        return;
    }
    switch (d.form) {
    case Form::plain: print_plain(code, number, as_error, at, message); break;
    case Form::gnu: print_gnu(code, number, as_error, at, message); break;
    case Form::json: print_json(severity(code, as_error), std::to_string(number).c_str(), at, message); break;
    }
    // The forms for tools keep no "File: " line, but a report without position still names the file
    // of the one before.
    if (d.form != Form::plain && *source::source_file_name(at.file) != 0) d.last_file = at.file;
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
    print(code, number, as_error, at, message);
    d.open_line = false;

    if (d.total >= diagnostic_limit) {
        code = too_many_code;
        // A tool reads it as one more diagnostic, in the file of the one before.
        if (d.form == Form::plain) write_line("Too many warnings/errors");
        else print(code, (d.lenient ? 1000 : 2000) + code, !d.lenient, {d.last_file, 0, 0}, "Too many warnings/errors");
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

void report_detail(const char* text) {
    const DiagnosticsState& d = diagnostics_state;
    std::string line;
    if (source::hook_state.hooks.diagnostic != nullptr) {
        source::Diagnostic detail;
        detail.code = source::detail_code;
        detail.at = d.last_position;
        detail.message = text;
        source::hook_state.hooks.diagnostic(detail);
        return;
    }
    switch (d.form) {
    case Form::plain: write_line_at_line_start(text); break;
    case Form::gnu:
        line = gnu_location(d.last_position) + ": note: " + text + "\n";
        platform::write_stderr(line.data(), line.size());
        break;
    case Form::json: print_json("note", "null", d.last_position, text); break;
    }
}

}  // namespace qbx::diagnostics
