// The console writer: every line the compiler prints goes through here, so that the banner comes
// first and every diagnostic starts on a fresh line.
#include <cstring>
#include <string>

#include "bytecode/release.h"
#include "diagnostics/diagnostics.h"
#include "platform/platform.h"

namespace qbx::diagnostics {

namespace {

// The one place that honours silent. It skips the banner check, which lets the banner itself be
// printed through it.
void raw(const char* text, size_t count) {
    if (!diagnostics_state.silent) platform::write_stdout(text, count);
}

// The flag is set even when quiet or a tool form suppresses the banner, so the choice is made
// once, at the first write.
void banner_once() {
    if (diagnostics_state.banner_printed) return;
    diagnostics_state.banner_printed = true;
    if (!diagnostics_state.quiet && !for_tools()) print_banner();
}

}  // namespace

void print_version() {
    // Marks the banner as done, so that a direct call isn't followed by a second copy at the next
    // write.
    diagnostics_state.banner_printed = true;
    std::string lines = "Quib Compiler ";
    lines += bytecode::release;
    lines += " (12404)\nQBX32: an independent compiler of Quib macros, made by the QBX32 team.\n";
    raw(lines.data(), lines.size());
}

void print_banner() {
    print_version();
    raw("\n", 1);
}

void write_char(char c) {
    banner_once();
    raw(&c, 1);
}

void write_text(const char* text) {
    banner_once();
    raw(text, std::strlen(text));
}

void end_line() {
    banner_once();
    raw("\n", 1);
}

void write_line(const char* text) {
    write_text(text);
    end_line();
}

// Clears open_line but never sets it; a caller that leaves its text unended for others to continue
// must set it afterwards, as progress_text does.
void write_at_line_start(const char* text) {
    if (diagnostics_state.open_line) {
        end_line();
        diagnostics_state.open_line = false;
    }
    write_text(text);
}

void write_line_at_line_start(const char* text) {
    write_at_line_start(text);
    end_line();
}

bool for_tools() { return diagnostics_state.form != Form::plain; }

void progress_line(const char* text) {
    if (!for_tools()) write_line_at_line_start(text);
}

void progress_text(const char* text) {
    if (for_tools()) return;
    write_at_line_start(text);
    diagnostics_state.open_line = true;
}

// Continues the current line instead of starting a fresh one. After "Compiling..." and two dots
// the line reads "Compiling....." and the next write_at_line_start ends it first.
void progress_dot() {
    if (for_tools()) return;
    write_text(".");
    diagnostics_state.open_line = true;
}

// The answer buffer must hold max + 1 characters, because the terminating zero may go to
// answer[max].
bool ask(const char* question, char* answer, int max) {
    write_at_line_start(question);
    // The question has no line end, so it is flushed to be visible before the read waits for
    // input.
    platform::flush_stdout();
    std::string line;
    bool got = platform::read_stdin_line(line, static_cast<size_t>(max));
    // Up to two line-end characters are dropped from the end of what was read.
    for (int i = 0; i < 2 && !line.empty() && (line.back() == '\r' || line.back() == '\n'); ++i) line.pop_back();
    // With max 8 and "yes\r\n" read, both line-end characters are gone by now, length is 3 and the
    // result is true; a bare line end leaves length 0 and gives false.
    size_t length = line.size() < static_cast<size_t>(max) ? line.size() : static_cast<size_t>(max);
    std::memcpy(answer, line.data(), length);
    answer[length] = 0;
    return got && length > 0;
}

}  // namespace qbx::diagnostics
