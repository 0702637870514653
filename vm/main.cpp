// qbxrun: runs a compiled macro file's Main, or one of its public procs, and prints what it writes.
// Exit status: 0 the program ended (or --help, --version), 1 it faulted (the fault follows its output
// on standard error), 2 bad usage, a file that cannot be read or decoded, or no such proc.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "bytecode/file_layout.h"
#include "bytecode/release.h"
#include "inspect/decoder.h"
#include "inspect/text.h"
#include "vm/vm.h"

namespace {

constexpr int status_ok = 0, status_fault = 1, status_trouble = 2;

constexpr const char* usage_line = "usage: qbxrun [--steps N] FILE.mac [PROC]\n";

void print_help() {
    std::cout << usage_line
              << "Runs the proc Main of a compiled macro file, or its public proc PROC, and prints what the\n"
                 "program shows with Message, Warn, Write and WriteLine, one line each.\n"
                 "\n"
                 "  --steps N   stop the run as a fault after N instructions (default "
              << qbx::vm::Options{}.step_limit
              << ")\n"
                 "  -h, --help  this text\n"
                 "  --version   the version\n"
                 "\n"
                 "Exit status: 0 the program ended, 1 it faulted, 2 bad usage, a file that cannot be read or\n"
                 "decoded, or no such proc.\n";
}

// An empty entry stands for Main. The step limit starts from the interpreter's own default, so
// leaving out --steps gives the number that the help text prints.
struct Arguments {
    std::string file;
    std::string entry;
    uint64_t steps = qbx::vm::Options{}.step_limit;
    bool help = false;
    bool version = false;
};

// Takes decimal digits only: a sign, a blank or an empty text is refused, while 0 is accepted.
// Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum cannot wrap.
// "42" goes 0, 4, 42. A refused text such as "12x" may leave a partial value behind, so the result
// counts only when true is returned.
bool parse_count(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Options and words may come in any order, since the words are collected first and given their
// meaning after the loop. A repeated --steps keeps the last count.
bool parse(const std::vector<std::string>& args, Arguments& a) {
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--steps") {
            if (i + 1 >= args.size() || !parse_count(args[i + 1], a.steps)) return false;
            // Step over the count, which would otherwise be taken for the file name.
            ++i;
        } else if (args[i] == "-h" || args[i] == "--help") {
            a.help = true;
        } else if (args[i] == "--version") {
            // A lone "-" is one character long, so it passes as a word and not as an unknown
            // option.
            a.version = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return false;
        } else {
            words.push_back(args[i]);
        }
    }
    // Tested before the words are counted, so that --help needs no file. An unknown option
    // anywhere on the line has already failed by then.
    if (a.help || a.version) return true;
    if (words.empty() || words.size() > 2) return false;
    a.file = words[0];
    if (words.size() == 2) a.entry = words[1];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is skipped; with argc 0 both ends of the range are equal and the list is
    // empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Arguments a;
    if (!parse(args, a)) {
        std::cerr << usage_line;
        return status_trouble;
    }
    if (a.help) {
        print_help();
        return status_ok;
    }
    if (a.version) {
        std::cout << "qbxrun (QBX32 " << qbx::bytecode::release << ") for compiled macro files of version "
                  << qbx::bytecode::format_version << "\n";
        return status_ok;
    }
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!qbx::inspect::read_file(a.file, bytes, problem)) {
        std::cerr << "qbxrun: " << a.file << ": " << problem << "\n";
        return status_trouble;
    }
    qbx::inspect::MacroFile file;
    qbx::inspect::DecodeError error;
    if (!qbx::inspect::decode(bytes, file, error)) {
        std::cerr << "qbxrun: " << a.file << ": " << qbx::inspect::damage_text(error.offset, error.message) << "\n";
        return status_trouble;
    }
    // Looked up before the run because run() reports an unknown entry as a fault, which would end
    // with status 1 instead of 2.
    if (!qbx::vm::entry_offset(file, a.entry)) {
        if (a.entry.empty())
            std::cerr << "qbxrun: " << a.file << " has no Main\n";
        else
            std::cerr << "qbxrun: " << a.file << " has no public proc '" << a.entry << "'\n";
        return status_trouble;
    }
    qbx::vm::Options options;
    options.step_limit = a.steps;
    std::string output;
    const qbx::vm::RunResult result = qbx::vm::run(file, a.entry, output, options);
    std::cout << output;
    // The output collected before a fault is printed too, and flushed so that it comes ahead of
    // the fault message when both streams go to the same place.
    std::cout.flush();
    if (!result.ok) {
        char offset[32];
        // Offset 26 gives "0x001A (26)". The longest text, with 8 hexadecimal and 10 decimal
        // digits, takes 23 characters and the terminator, so it fits.
        std::snprintf(offset, sizeof offset, "0x%04X (%u)", result.offset, result.offset);
        std::cerr << "qbxrun: " << result.message << " at offset " << offset << "\n";
        return status_fault;
    }
    return status_ok;
}
