// Lexer throughput. Writes a generated source of realistic macro code (procs with declarations,
// expressions, strings, comments, key definitions, CR LF line ends) into a temporary file, then times
// opening it and reading every token with next_token() up to the end of file, and prints MB/s.
//
//   lexer_bench [megabytes] [passes]     defaults: 16 MB, 7 passes
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"

namespace {

using namespace qbx;

// A small deterministic generator, so that every run lexes the same text.
struct Random {
    // Must never be zero: the shifts and xors in next() turn zero into zero again, and each draw
    // would then be 0.
    uint64_t state;
    // A xorshift step with shifts 13, 7 and 17. The result is bits 16 to 47 of the new state, so
    // the low 16 bits are never handed out.
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
    // Gives 0 to n - 1; n must not be 0, as it is the divisor.
    uint32_t below(uint32_t n) { return next() % n; }
    // Taking the array by reference lets N be deduced, so a table can grow or shrink without a
    // count to keep in step.
    template <size_t N>
    const char* pick(const char* const (&items)[N]) {
        return items[below(static_cast<uint32_t>(N))];
    }
};

const char* const names[] = {
    "count",    "Buffer",   "lineNo",      "x",        "i",         "j",          "curWindow", "result",
    "col",      "fileName", "s",           "OldValue", "TabWidth",  "markerLine", "nChars",    "dirty",
    "keyCode",  "w",        "first_line",  "lastCol",  "EditMode",  "searchText", "pos",       "menuItem",
    "tmp",      "Width",    "CurrentLine", "retval",   "bufferId",  "h",          "total",     "MaxLen",
};
const char* const builtins[] = {"Left", "Right", "Up", "Down", "BegLine", "EndLine", "GetText", "InsertText",
                                "Message", "Find", "GotoLine", "CurrLine", "CurrCol", "PushPosition"};
const char* const operators[] = {" + ", " - ", " * ", " / ", " mod ", " and ", " or ", " == ", " <> ",
                                 " <= ", " >= ", " < ", " > ", " shl ", " & ", " | ", " ^ "};
// These go between double quotes in some statements and between single quotes in others, so a new
// entry has to suit both. The empty entry yields a literal with nothing between its quotes.
const char* const texts[] = {"File not found", "Search for: ", "", "Line ", "Replace all occurrences?",
                             "it''s done", "C:\\work\\notes.txt", "Press any key to continue..."};
const char* const constants[] = {"_QUIET_", "_ON_", "_OFF_", "_Exclusive_"};
const char* const keys[] = {"Alt X", "Ctrl F1", "Shift Tab", "F5", "Ctrl Shift Home", "Alt 1"};

// Half of the draws (cases 3 to 5) give a plain number below 100; the other three forms get one
// draw in six each.
void number(std::string& out, Random& r) {
    char text[24];
    switch (r.below(6)) {
    case 0: std::snprintf(text, sizeof text, "0x%X", r.below(65536)); break;
    // The leading 0 makes the literal start with a digit even when its first hexadecimal digit is
    // a letter: 2748 becomes 0ABCh.
    case 1: std::snprintf(text, sizeof text, "0%Xh", r.below(4096)); break;
    case 2: std::snprintf(text, sizeof text, "%u", r.below(1000000)); break;
    default: std::snprintf(text, sizeof text, "%u", r.below(100)); break;
    }
    out += text;
}

// Of eight equal draws three give a name, two a number, and one each a constant, a call without
// arguments and a range such as s[pos..12].
void operand(std::string& out, Random& r) {
    switch (r.below(8)) {
    case 0:
    case 1:
    case 2: out += r.pick(names); break;
    case 3:
    case 4: number(out, r); break;
    case 5: out += r.pick(constants); break;
    case 6:
        out += r.pick(builtins);
        out += "()";
        break;
    default:
        out += r.pick(names);
        out += '[';
        out += r.pick(names);
        out += "..";
        number(out, r);
        out += ']';
        break;
    }
}

// Writes one operand, then up to three pairs of an operator and an operand or parenthesised
// expression. It appends to the caller's string and adds no line end.
void expression(std::string& out, Random& r, int depth = 0) {
    operand(out, r);
    int terms = static_cast<int>(r.below(4));
    for (int k = 0; k < terms; ++k) {
        out += r.pick(operators);
        // Depths 0 and 1 may open a parenthesis and depth 2 may not, which bounds the recursion at
        // two nested levels.
        if (depth < 2 && r.below(5) == 0) {
            out += '(';
            expression(out, r, depth + 1);
            out += ')';
        } else {
            operand(out, r);
        }
    }
}

void line(std::string& out, int indent, const std::string& text) {
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += text;
    out += "\r\n";
}

// Appends one statement with its line ends. Nesting has no depth limit but dies out: an if (one
// draw in ten) holds two inner statements and a while (one in ten) holds one, 0.3 on average, so a
// call writes about 1 / (1 - 0.3) = 1.4 statements.
void statement(std::string& out, Random& r, int indent) {
    // Collects the text of one line apart from out, because line() has to write the indentation
    // first.
    std::string s;
    switch (r.below(10)) {
    case 0:
        s = std::string("if ") + "(";
        expression(s, r);
        s += ")";
        line(out, indent, s);
        statement(out, r, indent + 1);
        line(out, indent, "else");
        statement(out, r, indent + 1);
        line(out, indent, "endif");
        return;
    case 1:
        s = std::string("while ") + r.pick(names) + " < ";
        number(s, r);
        s += "  // until the end";
        line(out, indent, s);
        statement(out, r, indent + 1);
        line(out, indent, "endwhile");
        return;
    case 2:
        s = std::string("Message(\"") + r.pick(texts) + "\" + Str(" + r.pick(names) + "))";
        break;
    case 3:
        s = std::string(r.pick(names)) + " = '" + r.pick(texts) + "'";
        break;
    case 4:
        // One comment over two lines, so the lexer has to carry it across a line end.
        line(out, indent, "/* Work out the new position from the old one and the");
        line(out, indent, "   width of the window; keep the cursor inside the text. */");
        return;
    default:
        s = std::string(r.pick(names)) + " = ";
        expression(s, r);
        break;
    }
    line(out, indent, s);
}

void proc(std::string& out, Random& r, int serial) {
    line(out, 0, "// ---------------------------------------------------------------------");
    line(out, 0, "// Procedure " + std::to_string(serial) + ": moves, searches and reports.");
    line(out, 0, "proc Work" + std::to_string(serial) + "(integer " + r.pick(names) + ", var string " +
                     r.pick(names) + ")");
    line(out, 1, std::string("integer ") + r.pick(names) + ", " + r.pick(names) + " = 0");
    line(out, 1, std::string("string ") + r.pick(names) + "[80] = \"" + r.pick(texts) + "\"");
    // 6 to 15 statements at the outer level; nested ones come on top.
    int statements = 6 + static_cast<int>(r.below(10));
    for (int k = 0; k < statements; ++k) statement(out, r, 1);
    line(out, 1, std::string("return ") + r.pick(names));
    line(out, 0, "end");
    line(out, 0, "");
    // Each eighth proc is followed by a keydef whose four bindings all name that proc; the keys
    // are drawn independently and may repeat.
    if (serial % 8 == 0) {
        line(out, 0, "keydef Keys" + std::to_string(serial));
        for (int k = 0; k < 4; ++k) line(out, 0, std::string("<") + r.pick(keys) + "> Work" + std::to_string(serial));
        line(out, 0, "end");
        line(out, 0, "");
    }
}

std::string generate(size_t target) {
    std::string out;
    out.reserve(target + 8192);
    Random r{0x9E3779B97F4A7C15ull};
    // Whole procs only, so the text ends at or just past the target; main() therefore computes
    // rates from text.size().
    for (int serial = 1; out.size() < target; ++serial) proc(out, r, serial);
    return out;
}

struct Pass {
    double seconds = 0;
    uint64_t tokens = 0;
};

// The resets and the keyword table come before the clock starts, so only opening and reading the
// file are timed.
Pass lex_file(const std::string& path) {
    driver::reset_all();
    source::build_keyword_table();
    diagnostics::diagnostics_state.quiet = true;
    Pass pass;
    auto start = std::chrono::steady_clock::now();
    source::open_source_file(nullptr, path.c_str());
    for (;;) {
        int32_t code = source::next_token();
        // Counted before the test below, so the end-of-file token is included.
        ++pass.tokens;
        if (code == source::tok::end_of_file) break;
        // Reading the key is part of the timed work but adds nothing to the token count.
        if (code == source::tok::key_literal) source::read_key_literal();
    }
    auto stop = std::chrono::steady_clock::now();
    pass.seconds = std::chrono::duration<double>(stop - start).count();
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    int passes = argc > 2 ? std::atoi(argv[2]) : 7;
    // Zero also stands for an argument that is not a number, which falls back to the default.
    if (megabytes == 0) megabytes = 16;
    if (passes <= 0) passes = 7;

    std::string text = generate(megabytes * 1000 * 1000);
    // The process id keeps benchmarks running at the same time from sharing a file.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("qbx-lexer-bench-" + std::to_string(platform::process_id()) + ".s");
    {
        // Binary mode keeps the CR LF pairs as generated on hosts that translate line ends. The
        // enclosing block closes the file before the first pass opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
    }

    std::vector<double> rates;
    uint64_t tokens = 0;
    int status = 0;
    try {
        lex_file(path.string());  // warms the page cache and the keyword table
        for (int k = 0; k < passes; ++k) {
            Pass pass = lex_file(path.string());
            tokens = pass.tokens;
            rates.push_back(static_cast<double>(text.size()) / 1e6 / pass.seconds);
        }
    } catch (const diagnostics::FatalStop&) {
        // Only the status is set here, so the temporary file is still removed below.
        std::fprintf(stderr, "the generated source stopped the lexer with a fatal error\n");
        status = 1;
    }
    if (diagnostics::diagnostics_state.total != 0) {
        std::fprintf(stderr, "the generated source gave %d diagnostics\n", diagnostics::diagnostics_state.total);
        status = 1;
    }
    driver::reset_all();
    // With an error code, a failed removal does not throw and leaves the result as it is.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (status != 0 || rates.empty()) return 1;

    // Ascending order puts the worst rate first and the best last. Seven passes take rates[3] as
    // the median; an even count takes the upper of the two middle rates, rates[2] of four.
    std::sort(rates.begin(), rates.end());
    std::printf("lexer: %.1f MB source, %llu tokens, %d passes\n", static_cast<double>(text.size()) / 1e6,
                static_cast<unsigned long long>(tokens), passes);
    std::printf("lexer: median %.1f MB/s, best %.1f MB/s, worst %.1f MB/s (1 MB = 10^6 bytes)\n",
                rates[rates.size() / 2], rates.back(), rates.front());
    return 0;
}
