/*
 * Carries the disassembler from its argument list to its exit status. The arguments are parsed
 * into one Arguments value; help and version are answered before any file is touched; then the
 * bytes are read, decoded into a MacroFile, narrowed to one proc if asked, and printed as JSON or
 * as a listing. Results go to `out` and complaints to `err`, and a stage that fails returns 2
 * before anything has reached `out`.
 */
#include "disassembler/command_line.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "bytecode/file_layout.h"
#include "bytecode/release.h"
#include "disassembler/code_names.h"
#include "disassembler/json.h"
#include "disassembler/listing.h"
#include "disassembler/sources.h"
#include "disassembler/text.h"
#include "inspect/decoder.h"

namespace qbx::disassembler {

namespace {

constexpr int exit_failure = 2;

constexpr const char* usage_text =
    "usage: qbxdis [options] FILE.mac\n"
    "Lists a compiled macro file: its header, texts, key tables, publics and debugger records, then\n"
    "the code block by block, each source line above its code when the file carries debugger\n"
    "information.\n"
    "\n"
    "  -p NAME     only the code of the proc NAME (letters in any case)\n"
    "  --no-hex    leave out the raw bytes of each instruction\n"
    "  --json      the same data as JSON\n"
    "  -h, --help  this text\n"
    "  --version   the version\n";

struct Arguments {
    // Empty means that no file has been named yet, so an empty argument counts as none.
    std::string file;
    // Unset means the whole file; any name given, even an empty one, makes run look it up.
    std::optional<std::string> proc;
    bool hex = true;
    bool json = false;
    bool help = false;
    bool version = false;
};

// False with `problem` set for arguments that make no command.
bool parse(std::span<const std::string> args, Arguments& a, std::string& problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (arg == "--no-hex") {
            a.hex = false;
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "-p") {
            // The next argument is taken as the name whatever it looks like: "-p --json" asks for
            // a proc called "--json".
            if (i + 1 == args.size()) {
                problem = "-p needs a proc name";
                return false;
            }
            a.proc = args[++i];
        } else if (arg.size() > 2 && arg.compare(0, 2, "-p") == 0) {
            // The name may be joined to the option: "-pMain" gives "Main".
            a.proc = arg.substr(2);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here; with its length of 1 it passes on as a file name.
            problem = "unknown option " + arg;
            return false;
        } else if (!a.file.empty()) {
            problem = "one file at a time: " + a.file + " and " + arg;
            return false;
        } else {
            a.file = arg;
        }
    }
    // Checked after the loop, since help or version may come anywhere and need no file.
    if (a.file.empty() && !a.help && !a.version) {
        problem = "no file named";
        return false;
    }
    return true;
}

}  // namespace

int run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    Arguments a;
    std::string problem;
    if (!parse(args, a, problem)) {
        err << "qbxdis: " << problem << "\n" << usage_text;
        return exit_failure;
    }
    // Help wins when version is asked for too. A bad option elsewhere in the arguments has already
    // failed in parse.
    if (a.help) {
        out << usage_text;
        return 0;
    }
    if (a.version) {
        out << "qbxdis (QBX32 " << bytecode::release << ") for compiled macro files of version "
            << bytecode::format_version << "\n";
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!inspect::read_file(a.file, bytes, problem)) {
        err << "qbxdis: " << a.file << ": " << problem << "\n";
        return exit_failure;
    }
    inspect::MacroFile file;
    inspect::DecodeError error;
    if (!inspect::decode(bytes, file, error)) {
        err << "qbxdis: " << a.file << ": " << inspect::damage_text(error.offset, error.message) << "\n";
        return exit_failure;
    }
    // Stays empty without -p; a range is stored only once find_proc has filled it.
    std::optional<CodeRange> only;
    if (a.proc) {
        CodeRange range;
        if (!find_proc(file, *a.proc, range)) {
            err << "qbxdis: " << a.file << ": no proc named " << *a.proc << "\n";
            return exit_failure;
        }
        only = range;
    }
    // The JSON form takes no notice of --no-hex and reads no source files.
    if (a.json) {
        out << json_listing(file, only);
    } else {
        // Source files are looked for only when the macro file carries debugger information;
        // otherwise the listing gets an empty Sources.
        const Sources sources = file.debug.present ? read_sources(file.debug, a.file) : Sources{};
        ListingOptions options;
        options.hex = a.hex;
        options.only = only;
        out << listing(file, sources, options);
    }
    return 0;
}

}  // namespace qbx::disassembler
