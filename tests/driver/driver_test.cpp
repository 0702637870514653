// End-to-end tests of the program: each runs qbx32 in a fresh directory with standard input from
// the null device and standard output and error in files, then checks what it printed, its exit
// status and the files it left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "inspect/decoder.h"
#include "lsp/json.h"
#include "tests/support/test_platform.h"

namespace {

namespace fs = std::filesystem;

const std::string banner_first_line = "Quib Compiler V4.50.rc29 - 2024 Sep 23 (12404)\n";

const std::string usage_text =
    "\n"
    "Syntax:  QBX32 [options] <source> [<macro>]\n"
    "\n"
    "source      - Macro source or interface filename.\n"
    "              If standalone macro, default extension is '.s'\n"
    "              If burning in a new configuration, default extension is '.ui'\n"
    "macro       - Optional macro filename. Default is <source> with .mac extension\n"
    "\n"
    "                               Options\n"
    "\n"
    "-b[Editor]  - Burn-in new interface into the editor\n"
    "              [Editor] is optional filename of OXE executable\n"
    "              Default is 'vc32.exe'\n"
    "-s[Path]    - Same as -b, except the interface is written to disk\n"
    "              [Path] is optional path of where to write the interface\n"
    "-m[Mapfile] - Generate map file\n"
    "              [Mapfile] is optional name of map file\n"
    "              Default is <source> with '.map' extension\n"
    "-dSym[=Val] - Define symbol Sym and optionally define to constant value Val\n"
    "-v          - Generate macro debugger information\n"
    "-!          - No prompting\n"
    "-? or /?    - Show Syntax\n"
    "--help      - Show Syntax; exit status 0\n"
    "--version   - Show the version; exit status 0\n"
    "--diagnostics=gnu   - For editors: FILE:LINE:COLUMN: lines on standard error\n"
    "--diagnostics=json  - For scripts: one JSON object a line on standard error\n"
    "--diagnostics=plain - The default form, on standard output\n";

const std::string menu_text =
    "B - Burnin/Configure editor\n"
    "C - Compile stand-alone Macro\n"
    "? - Show command-line parameters\n"
    "\n";

const std::string invalid_option_z = "Error   2201  (0,0)      Invalid option '-z'\n\n";

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

std::string read_file(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text, each without its line end.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Checks the banner (its first line, a notice line, an empty line) and returns what follows it.
std::string after_banner(const std::string& out) {
    if (out.compare(0, banner_first_line.size(), banner_first_line) != 0) {
        ADD_FAILURE() << "no banner at the start of:\n" << out;
        return out;
    }
    size_t notice_end = out.find('\n', banner_first_line.size());
    if (notice_end == std::string::npos || notice_end == banner_first_line.size() ||
        out.compare(notice_end + 1, 1, "\n") != 0) {
        ADD_FAILURE() << "banner not followed by a notice line and an empty line:\n" << out;
        return out;
    }
    std::string rest = out.substr(notice_end + 2);
    EXPECT_EQ(rest.find(banner_first_line), std::string::npos) << "banner printed twice";
    return rest;
}

class Qbx32 : public testing::Test {
protected:
    fs::path root;  // holds the captured output, outside the directory under test
    fs::path dir;   // the program's current directory

    void SetUp() override {
        const std::string made = qbx::test::make_temp_directory("qbx32-e2e-");
        ASSERT_FALSE(made.empty());
        root = fs::canonical(made);
        dir = root / "work";
        fs::create_directory(dir);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void write(const std::string& name, const std::string& content) const {
        fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // The full name the program prints: separators in the host's form.
    std::string full(const std::string& name) const { return (dir / fs::path(name).make_preferred()).string(); }
    bool exists(const std::string& name) const { return fs::exists(dir / name); }

    // Every name in the directory (and below it), sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            names.push_back(fs::relative(entry.path(), dir).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Result run_tool(const char* program, const std::vector<std::string>& args) const {
        Result result;
        const fs::path out_file = root / "stdout.txt";
        const fs::path err_file = root / "stderr.txt";
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        result.status = qbx::test::run_program(program, words, dir.string(), out_file.string(), err_file.string());
        if (result.status < 0) {
            ADD_FAILURE() << "cannot start " << program;
            return result;
        }
        result.out = read_file(out_file);
        result.err = read_file(err_file);
        return result;
    }
    Result run(const std::vector<std::string>& args) const { return run_tool(QBX32_PATH, args); }

    // What a compilation of `name` prints up to and including "Compiling...".
    std::string compile_start(const std::string& name) const { return "\nFile: " + full(name) + "\nCompiling...\n"; }
    // What a clean compilation prints: its start, then the name of the compiled file it writes.
    std::string compiled(const std::string& name, const std::string& output) const {
        return compile_start(name) + "Writing output to file '" + full(output) + "'\n";
    }
};

using Names = std::vector<std::string>;

// ---- Command line and run modes -------------------------------------------------------------------

TEST_F(Qbx32, NoArgumentsWithRedirectedOutputShowsMenuThenUsage) {
    Result r = run({});
    EXPECT_EQ(r.status, 0);
    // No question is asked: the choice is "?" at once, followed by an empty line.
    EXPECT_EQ(after_banner(r.out), menu_text + "\n" + usage_text);
    EXPECT_EQ(files(), Names{});
}

TEST_F(Qbx32, UsageErrorsPrintTheUsageTextAndExitWith2) {
    struct Case {
        Names args;
        std::string before_usage;
    };
    const Case cases[] = {
        {{"-v"}, "No source file specified\n"},
        {{"-v", "-!", "-m"}, "No source file specified\n"},
        {{"-?"}, ""},
        {{"/?"}, ""},
        {{"-?", "prog.s"}, ""},  // -? ends the walk: the source is never read
        {{"-z"}, invalid_option_z},
        {{"-v", "-z", "prog.s"}, invalid_option_z},
        {{"/Z"}, "Error   2201  (0,0)      Invalid option '/Z'\n\n"},
        {{"a.s", "b.s", "c.s"}, "Too many parameters\n"},
        // Options may follow the source, with the same table: between and after the names they are
        // options still, and the names are counted without them.
        {{"-v", "a.s", "-m", "b.s", "-!", "c.s"}, "Too many parameters\n"},
        {{"a.s", "-z"}, invalid_option_z},
        {{"a.s", "out", "-?"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(after_banner(r.out), c.before_usage + usage_text);
        EXPECT_EQ(files(), Names{});
    }
}

TEST_F(Qbx32, QuietSuppressesTheBannerEvenBeforeAnError) {
    Result r = run({"-q", "-z"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, invalid_option_z + usage_text);

    write("prog.s", "// nothing but a comment\n");
    r = run({"-Q", "prog.s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, compiled("prog.s", "prog.mac"));
}

// An option after the source name is handled like one before it; the output name is the first
// other argument, wherever the options stand.
TEST_F(Qbx32, OptionsAfterTheSourceAreOptions) {
    write("hi.s", "// nothing but a comment\n");
    struct Case {
        Names args;
        std::string out;
        const char* output;  // the compiled file
        Names files;         // what the directory holds afterwards
        bool debug;          // the compiled file carries debugger information
    };
    const Case cases[] = {
        {{"-q", "hi.s"}, compiled("hi.s", "hi.mac"), "hi.mac", {"hi.mac", "hi.s"}, false},
        {{"-q", "hi.s", "-v"}, compiled("hi.s", "hi.mac"), "hi.mac", {"hi.mac", "hi.s"}, true},
        {{"hi.s", "--diagnostics=gnu"}, "", "hi.mac", {"hi.mac", "hi.s"}, false},
        {{"-q", "hi.s", "-m", "out"}, compiled("hi.s", "out.mac"), "out.mac", {"hi.map", "hi.s", "out.mac"}, false},
        {{"hi.s", "out", "-mlist.txt", "-V", "-q"}, compiled("hi.s", "out.mac"), "out.mac",
         {"hi.s", "list.txt", "out.mac"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        for (const std::string& name : files())
            if (name != "hi.s") fs::remove(dir / name);
        Result r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(files(), c.files);

        const std::string bytes = read_file(dir / c.output);
        const std::vector<uint8_t> image(bytes.begin(), bytes.end());
        qbx::inspect::MacroFile decoded;
        qbx::inspect::DecodeError error;
        ASSERT_TRUE(qbx::inspect::decode(image, decoded, error)) << c.output << ": " << error.message;
        EXPECT_EQ(decoded.debug.present, c.debug);
    }
}

// --help and --version of every program: exit status 0, the text on standard output, nothing on
// standard error. -? keeps its exit status 2 (above).
TEST_F(Qbx32, EveryProgramAnswersHelpAndVersion) {
    const std::string release = "V4.50.rc29 - 2024 Sep 23";
    enum Kind { compiler_help, quiet_compiler_help, version, tool_help };
    struct Case {
        const char* program;
        Names args;
        Kind kind;
        std::string starts;  // what standard output begins with
    };
    const Case cases[] = {
        {QBX32_PATH, {"--help"}, compiler_help, banner_first_line},
        {QBX32_PATH, {"-q", "--help", "prog.s"}, quiet_compiler_help, usage_text},  // the source is not read
        {QBX32_PATH, {"--version"}, version, banner_first_line},
        {QBX32_PATH, {"-q", "prog.s", "--version"}, version, banner_first_line},  // asked for, so printed
        {QBXDIS_PATH, {"--help"}, tool_help, "usage: qbxdis "},
        {QBXDIS_PATH, {"--version"}, version, "qbxdis "},
        {QBXRUN_PATH, {"--help"}, tool_help, "usage: qbxrun "},
        {QBXRUN_PATH, {"-h"}, tool_help, "usage: qbxrun "},
        {QBXRUN_PATH, {"--version"}, version, "qbxrun "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + testing::PrintToString(c.args));
        Result r = run_tool(c.program, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.compare(0, c.starts.size(), c.starts), 0) << r.out;
        EXPECT_EQ(files(), Names{});
        switch (c.kind) {
        case compiler_help: EXPECT_EQ(after_banner(r.out), usage_text); break;
        case quiet_compiler_help: EXPECT_EQ(r.out, usage_text); break;
        case version: {
            // The compiler's two banner lines without the empty line after them; a tool's one line.
            // Each names the release.
            const size_t lines = c.program == std::string(QBX32_PATH) ? 2 : 1;
            EXPECT_EQ(count_of(r.out, "\n"), lines) << r.out;
            EXPECT_EQ(r.out.back(), '\n');
            EXPECT_NE(r.out.find(release), std::string::npos) << r.out;
            break;
        }
        case tool_help: break;
        }
    }
}

// ---- Single compilation -----------------------------------------------------------------------------

TEST_F(Qbx32, CleanSourceIsCompiledUnderItsFullPath) {
    struct Case {
        const char* on_disk;
        std::string argument;
        const char* source;  // the name in the "File: " line, relative to the directory
        const char* output;
    };
    const Case cases[] = {
        {"prog.s", "prog.s", "prog.s", "prog.mac"},
        {"prog.s", "prog", "prog.s", "prog.mac"},                // the default extension
        {"prog.s", "\"prog.s\"", "prog.s", "prog.mac"},          // quotes are removed
        {"prog.s", "sub/../prog.s", "prog.s", "prog.mac"},       // folded to a full path
        {"Prog.S", "prog.s", "Prog.S", "Prog.mac"},              // the letter case on disk wins
        {"prog", "prog.", "prog", "prog.mac"},                   // a final "." means no extension
        {"prog.s", full("prog.s"), "prog.s", "prog.mac"},        // an absolute path is a name, not an option
        {"src/prog.s", "src\\prog.s", "src/prog.s", "src/prog.mac"}, // either separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        fs::remove_all(dir);
        fs::create_directory(dir);
        write(c.on_disk, "// nothing but a comment\n\n");
        Result r = run({c.argument});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(after_banner(r.out), compiled(c.source, c.output));
    }
}

TEST_F(Qbx32, LexicalErrorsEndWithTheirDiagnosticAndLeaveNoFile) {
    const std::string megabyte(1 << 20, 'a');
    std::string elf("\x7f" "ELF\x02\x01\x01\x00\x00\x00", 10);
    elf += std::string(200, '\0');
    enum Kind { error, fatal, fatal_on_first_token };  // the first token is read before "Compiling..."
    struct Case {
        const char* what;
        std::string content;
        std::string diagnostic;
        Kind kind;
    };
    const Case cases[] = {
        {"invalid number", "constant N = 12b\n", "Error   2205  (1,14)     invalid number", error},
        {"unknown named constant", "constant N = _ZZZ_\n", "Error   2203  (1,14)     Unknown keyword '_ZZZ_'", error},
        {"invalid character", "constant N = 1\n  !\n", "Error   2346  (2,3)      Invalid character '!' (0x21)", fatal},
        {"unterminated string", "constant S = \"abc\nconstant T = 1\n", "Error   2330  (1,14)     String not terminated",
         fatal},
        {"unterminated string at the end", "constant S = 'it\"s", "Error   2330  (1,14)     String not terminated", fatal},
        {"string of a megabyte", "constant S = \"" + megabyte + "\"\n", "Error   2330  (1,14)     String not terminated",
         fatal},
        {"invalid number after a megabyte line", "// " + megabyte + "\r\nconstant N = 12b\r\n",
         "Error   2205  (2,14)     invalid number", error},
        {"block comment to the end", "constant N = 1\n/* open\nabc",
         "Error   2326  (3,3)      Unexpected end of file in comment started at (2,2)", fatal},
        {"binary file", elf, "Error   2346  (1,1)      Invalid character '\x7f' (0x7f)", fatal_on_first_token},
        {"byte above 127", "\xc8\x01\x02", "Error   2346  (1,1)      Invalid character '\xc8' (0xc8)",
         fatal_on_first_token},
        {"zero byte", std::string("\0\0\0", 3), "Error   2346  (1,1)      Invalid character '' (0x0)",
         fatal_on_first_token},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("prog.s", c.content);
        Result r = run({"prog.s"});
        EXPECT_EQ(r.status, 2);
        std::string rest = after_banner(r.out);
        if (c.kind == fatal_on_first_token) {
            EXPECT_EQ(rest, "\nFile: " + full("prog.s") + "\n" + c.diagnostic + "\n");
        } else {
            std::string expected = compile_start("prog.s") + c.diagnostic + "\n";
            if (c.kind == fatal)
                EXPECT_EQ(rest, expected);
            else
                EXPECT_EQ(rest.substr(0, expected.size()), expected) << rest;
        }
        EXPECT_EQ(files(), Names{"prog.s"});
    }
}

// A key literal at the start of a line begins a key assignment, whose key text runs to ">".
TEST_F(Qbx32, UnterminatedKeyLiteralIsFatal) {
    write("prog.s", "<Alt X\nconstant N = 1\n");
    Result r = run({"prog.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(after_banner(r.out), compile_start("prog.s") + "Error   2331  (1,1)      Key not closed\n");
    EXPECT_EQ(files(), Names{"prog.s"});
}

TEST_F(Qbx32, DefineOptions) {
    write("prog.s", "// nothing but a comment\n");
    for (const char* good : {"-dX", "-dX=0x10", "-DX=12h", "/dX=11111111b", "-dX=-7"}) {
        SCOPED_TRACE(good);
        Result r = run({good, "prog.s"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(after_banner(r.out), compiled("prog.s", "prog.mac"));
    }

    // A value that is not wholly a number: an error at (0,0), and the compilation goes on.
    Result r = run({"-dX=1z", "prog.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(after_banner(r.out), "Error   2205  (0,0)      invalid number\n" + compile_start("prog.s"));
}

TEST_F(Qbx32, DefineOfADeclaredNameIsFatalBeforeAnySourceIsOpened) {
    write("prog.s", "// nothing but a comment\n");
    write("prog.mac", "stale");
    struct Case {
        Names args;
        std::string line;
    };
    const Case cases[] = {
        {{"-dMaxInt", "prog.s"}, "Error   2327  (-1,-1)    duplicate identifier 'MaxInt'\n"},
        {{"-dMaxInt=5", "prog.s"}, "Error   2327  (-1,-1)    duplicate identifier 'MaxInt'\n"},
        {{"-dFOO", "-dFOO=2", "prog.s"}, "Error   2327  (-1,-1)    duplicate identifier 'FOO'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(after_banner(r.out), c.line);  // no "File: " line: no source was opened
        // The source was never opened, so the output of an earlier run is left alone.
        EXPECT_EQ(files(), (Names{"prog.mac", "prog.s"}));
    }
}

TEST_F(Qbx32, MissingSourceIsAFatalError) {
    write("nosuch.mac", "stale");
    struct Case {
        const char* argument;
        const char* opened;
    };
    const Case cases[] = {{"nosuch", "nosuch.s"}, {"nosuch.s", "nosuch.s"}, {"sub/nosuch.s", "sub/nosuch.s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Result r = run({c.argument});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(after_banner(r.out), "Error   2305  (0,0)      Error opening file '" + full(c.opened) + "'\n");
        EXPECT_EQ(files(), Names{"nosuch.mac"});
    }
}

// A file that opens but cannot be read (reading /proc/self/mem at offset 0 fails for anyone, root
// included) is an error, never taken for an empty source. The final "." asks for no default extension.
TEST_F(Qbx32, UnreadableSourceIsAFatalError) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file that opens for reading but cannot be read";
#endif
    Result r = run({"-q", "/proc/self/mem."});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Error   2309  (0,0)      Error reading file '/proc/self/mem'\n");
    EXPECT_TRUE(files().empty());
}

TEST_F(Qbx32, StaleOutputIsDeletedWhenTheCompilationFails) {
    struct Case {
        Names args;
        const char* stale;
        std::string content;
    };
    const Case cases[] = {
        {{"prog.s"}, "prog.mac", "constant N = 12b\n"},    // an error
        {{"prog.s"}, "prog.mac", "constant S = \"abc\n"},  // a fatal error
        {{"prog.s", "out"}, "out.mac", "constant N = 12b\n"},
        {{"prog.s", "out.bin"}, "out.mac", "constant N = 12b\n"},  // ".mac" is forced
        {{"prog.s", "-v", "out"}, "out.mac", "constant N = 12b\n"},  // an option between the names
        {{"prog", "sub"}, "sub/prog.mac", "constant N = 12b\n"},   // a directory as output name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        fs::remove_all(dir);
        fs::create_directory(dir);
        write("prog.s", c.content);
        write(c.stale, "stale");
        write("prog.map", "not ours to delete");
        Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(exists(c.stale)) << r.out;
        EXPECT_TRUE(exists("prog.map"));
    }
}

TEST_F(Qbx32, OverlongNamesAreRefused) {
    const std::string long_source = std::string(296, 'a') + ".s";  // 298 characters
    const std::string short_but_long_path = std::string(250, 'b') + ".s";  // fits, its full path does not
    write("prog.s", "// nothing but a comment\n");
    write(short_but_long_path, "// nothing but a comment\n");
    struct Case {
        const char* what;
        Names args;
    };
    const Case cases[] = {
        {"source", {long_source}},
        {"source with a full path too long", {short_but_long_path}},
        {"output", {"prog.s", std::string(300, 'c')}},
        {"map file", {"-m" + std::string(300, 'd'), "prog.s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        std::string rest = after_banner(r.out);
        EXPECT_NE(rest.find("Error   2"), std::string::npos) << rest;
        EXPECT_EQ(rest.find("Error opening file"), std::string::npos) << rest;
        EXPECT_EQ(files(), (Names{short_but_long_path, "prog.s"})) << rest;
    }
}

// ---- The manual ------------------------------------------------------------------------------------

// A program's manual, in roff: a minus sign there is written "\-".
bool documents(const std::string& manual, const std::string& option, size_t from = 0) {
    std::string roff;
    for (char c : option) {
        if (c == '-') roff += '\\';
        roff += c;
    }
    return manual.find(roff, from) != std::string::npos;
}

// The options a usage text lists. The compiler's: the first word of each line that starts with "-",
// a short option by its letter ("-b[Editor]" is -b, "-? or /?" is -?). The tools': the words that
// start with "-" at the start of a line indented by two blanks ("  -h, --help  this text").
Names listed_options(const std::string& usage) {
    Names options;
    for (const std::string& line : lines_of(usage)) {
        if (line.size() > 1 && line[0] == '-') {
            options.push_back(line[1] == '-' ? line.substr(0, line.find(' ')) : line.substr(0, 2));
            continue;
        }
        for (size_t at = 2; line.compare(0, 2, "  ") == 0 && at < line.size() && line[at] == '-';) {
            const size_t end = line.find_first_of(" ,", at);
            options.push_back(line.substr(at, end - at));
            at = end == std::string::npos ? end : line.find_first_not_of(" ,", end);
            if (end != std::string::npos && line[end] == ' ') break;  // the option's value or its text
        }
    }
    return options;
}

TEST_F(Qbx32, EveryManualNamesEveryOptionOfItsProgram) {
    struct Case {
        const char* program;
        Names help;
        const char* manual;
        size_t options;  // how many the usage text lists
    };
    const Case cases[] = {
        {QBX32_PATH, {"-q", "-?"}, QBX_MANUAL, 12},
        {QBXDIS_PATH, {"--help"}, QBXDIS_MANUAL, 6},
        {QBXRUN_PATH, {"--help"}, QBXRUN_MANUAL, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manual);
        const std::string manual = read_file(c.manual);
        ASSERT_FALSE(manual.empty());
        const Names options = listed_options(run_tool(c.program, c.help).out);
        EXPECT_EQ(options.size(), c.options) << testing::PrintToString(options);
        for (const std::string& option : options) EXPECT_TRUE(documents(manual, option)) << option;
    }

    // The compiler's options that the usage text leaves out, under their own heading.
    const std::string manual = read_file(QBX_MANUAL);
    const size_t hidden = manual.find(".SS Hidden options");
    ASSERT_NE(hidden, std::string::npos);
    for (const char* option : {"-q", "-i", "-a", "-c", "-x", "-~"}) EXPECT_TRUE(documents(manual, option, hidden)) << option;

    // In a roff request a plain double quote only groups words and is not shown: the example of a
    // wildcard source must show the quotes that keep the shell from expanding the pattern.
    const size_t examples = manual.find(".SH EXAMPLES");
    ASSERT_NE(examples, std::string::npos);
    const size_t pattern = manual.find("*.s", examples);
    ASSERT_NE(pattern, std::string::npos);
    EXPECT_EQ(manual.compare(pattern - 4, 11, "\\(dq*.s\\(dq"), 0) << manual.substr(pattern - 40, 60);
}

// ---- Diagnostics for editors ----------------------------------------------------------------------

// One source with an error, a warning and notes, in the main file and in an include file that
// declares the body's first locals: z in the main file and y in the include are never used (note 1
// at the name), x is assigned and never read (note 2); the include's 1 / 0 warns (103) at the token
// after the constant, x on its line 4; line 4 of the main file names an unknown constant (error 203
// at the name).
const char* const main_with_include = "proc Main()\n  integer z\n#include \"inc.s\"\n  x = _FOO_\nend\n";
const char* const include_with_diagnostics = "  integer y\n  integer x\n  x = 1 / 0\n  x = 2\n";

// The GNU form prints the diagnostic lines alone, on standard error: no banner (not even without
// -q), no "File: " lines (each line names its file), no progress.
TEST_F(Qbx32, GnuDiagnosticsNameFileLineAndColumn) {
    write("main.s", main_with_include);
    write("inc.s", include_with_diagnostics);
    Result r = run({"--diagnostics=gnu", "main.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(exists("main.mac"));
    Names expected_lines = {
        full("inc.s") + ":4:3: warning: Division by zero [1103]",
        full("main.s") + ":4:7: error: Unknown keyword '_FOO_' [2203]",
        full("inc.s") + ":1:11: note: 'y' declared but never used [1]",
        full("inc.s") + ":2:11: note: 'x' is assigned a value but never used [2]",
        full("main.s") + ":2:11: note: 'z' declared but never used [1]",
    };
    EXPECT_EQ(r.out, "");
    Names printed = lines_of(r.err);
    // The notes of a body's locals come in the order of the scope's table.
    std::sort(printed.begin(), printed.end());
    std::sort(expected_lines.begin(), expected_lines.end());
    EXPECT_EQ(printed, expected_lines) << r.err;

    // Without the option: the same diagnostics in the console form, "File: " naming the include as
    // it was written.
    r = run({"-q", "main.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\nFile: inc.s\nWarning 1103  (4,3)      Division by zero\nFile: " +
                         full("main.s") + "\nError   2203  (4,7)      Unknown keyword '_FOO_'\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Qbx32, GnuDiagnosticsOfFatalErrors) {
    struct Case {
        const char* main;
        const char* include;
        std::string gnu_line;
        std::string plain_lines;
    };
    // A missing ")" is fatal at the token where it was expected: the "]" on line 2 of the include,
    // or the "end" that follows "Up(" in the main file (after the error for the operand it is not).
    const Case cases[] = {
        {"proc Main()\n  integer x\n#include \"inc.s\"\nend\n", "  x = (1\n  ]\n",
         full("inc.s") + ":2:3: error: ')' expected [2336]\n",
         "File: inc.s\nError   2336  (2,3)      ')' expected\n"},
        {"proc Main()\n  Up(\nend\n", "", full("main.s") + ":3:1: error: ')' expected [2336]\n",
         "Error   2204  (3,1)      Unknown operand 'end'\nError   2336  (3,1)      ')' expected\n"},
    };
    for (const Case& k : cases) {
        write("main.s", k.main);
        write("inc.s", k.include);
        Result r = run({"--diagnostics=gnu", "main.s"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(k.gnu_line), std::string::npos) << r.err;
        r = run({"-q", "main.s"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(k.plain_lines), std::string::npos) << r.out;
    }
    // Without a file: the program's name.
    Result r = run({"--diagnostics=gnu", "missing.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qbx32: error: Error opening file '" + full("missing.s") + "' [2305]\n");
}

// ---- Diagnostics for scripts ----------------------------------------------------------------------

using Json = qbx::lsp::json::Value;
using JsonKind = qbx::lsp::json::Kind;

// The member named `key` of an object; nullptr when there is none.
const Json* member(const Json& object, const std::string& key) {
    for (const qbx::lsp::json::Member& m : object.members)
        if (m.key == key) return &m.value;
    return nullptr;
}

// A line of the JSON form parsed: an object with its seven members in this order, else the test fails.
Json json_diagnostic(const std::string& line) {
    Json v;
    std::string error;
    if (!qbx::lsp::json::parse(line, v, error) || v.kind != JsonKind::object) {
        ADD_FAILURE() << "not a JSON object: " << line << " " << error;
        return Json{};
    }
    Names keys;
    for (const qbx::lsp::json::Member& m : v.members) keys.push_back(m.key);
    EXPECT_EQ(keys, (Names{"file", "line", "column", "severity", "number", "message", "included_from"})) << line;
    const Json* from = member(v, "included_from");
    EXPECT_TRUE(from != nullptr && from->kind == JsonKind::array) << line;
    return v;
}

// A member as text: a string as it is, a number in decimal, null as "null".
std::string json_text(const Json* j) {
    if (j == nullptr) return "(missing)";
    if (j->kind == JsonKind::null) return "null";
    return j->kind == JsonKind::number ? std::to_string(j->integer()) : j->text;
}

// "FILE:LINE:COLUMN" of an object.
std::string json_position(const Json& j) {
    return json_text(member(j, "file")) + ":" + json_text(member(j, "line")) + ":" + json_text(member(j, "column"));
}

// A JSON diagnostic read back as one text: "FILE:LINE:COLUMN severity number message", then " < " and
// each includer's "FILE:LINE:COLUMN", innermost first.
std::string read_json_diagnostic(const std::string& line) {
    const Json v = json_diagnostic(line);
    std::string read = json_position(v) + " " + json_text(member(v, "severity")) + " " +
                       json_text(member(v, "number")) + " " + json_text(member(v, "message"));
    if (const Json* from = member(v, "included_from"))
        for (const Json& includer : from->items) read += " < " + json_position(includer);
    return read;
}

// The JSON form: one object a line on standard error, nothing on standard output; the include
// chain of a diagnostic in an included file; the file null where there is none; the line break that
// some messages end with is left out; bytes of the source that are no UTF-8 as code points.
TEST_F(Qbx32, JsonDiagnosticsOneObjectALine) {
    write("main.s", main_with_include);
    write("inc.s", include_with_diagnostics);
    write("nested.s", "proc Main()\n  integer x\n#include \"mid.s\"\nend\n");
    write("mid.s", "\n#include \"deep.s\"\n");
    write("deep.s", "  x = (1\n  ]\n");
    write("byte.s", "constant N = 1\n  \xc8\n");
    const std::string from_main = " < " + full("main.s") + ":3:10";
    struct Case {
        Names args;
        Names objects;  // as read_json_diagnostic reads them, sorted
        std::string out;
    };
    const Case cases[] = {
        {{"--diagnostics=json", "main.s"},
         {full("inc.s") + ":1:11 note 1 'y' declared but never used" + from_main,
          full("inc.s") + ":2:11 note 2 'x' is assigned a value but never used" + from_main,
          full("inc.s") + ":4:3 warning 1103 Division by zero" + from_main,
          full("main.s") + ":2:11 note 1 'z' declared but never used",
          full("main.s") + ":4:7 error 2203 Unknown keyword '_FOO_'"},
         ""},
        {{"nested.s", "--diagnostics=json"},
         {full("deep.s") + ":2:3 error 2336 ')' expected < " + full("mid.s") + ":2:10 < " + full("nested.s") + ":3:10"},
         ""},
        {{"--diagnostics=json", "missing.s"}, {"null:0:0 error 2305 Error opening file '" + full("missing.s") + "'"}, ""},
        {{"--diagnostics=json", "-z"}, {"null:0:0 error 2201 Invalid option '-z'"}, usage_text},
        {{"--diagnostics=json", "byte.s"}, {full("byte.s") + ":2:3 error 2346 Invalid character '\xc3\x88' (0xc8)"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        Names objects;
        for (const std::string& line : lines_of(r.err)) objects.push_back(read_json_diagnostic(line));
        std::sort(objects.begin(), objects.end());
        EXPECT_EQ(objects, c.objects) << r.err;
    }
    // The byte 0xC8 of the source is the code point U+00C8, escaped.
    EXPECT_NE(run({"--diagnostics=json", "byte.s"}).err.find("'\\u00c8'"), std::string::npos);
}

// The three forms show the same diagnostics: the same files, positions, numbers and messages.
TEST_F(Qbx32, EveryFormCarriesTheSameDiagnostics) {
    write("main.s", main_with_include);
    write("inc.s", include_with_diagnostics);
    write("fatal.s", "proc Main()\n  integer x\n#include \"bad.s\"\nend\n");
    write("bad.s", "  x = (1\n  ]\n");
    write("lexical.s", "constant N = 12b\nconstant S = \"abc\n");

    // Each form read back as "FILE:LINE:COLUMN number message".
    auto plain = [&](const std::string& out) {
        Names read;
        std::string file;
        for (const std::string& line : lines_of(out)) {
            if (line.compare(0, 6, "File: ") == 0) {
                const fs::path name(line.substr(6));
                file = name.is_absolute() ? name.string() : full(name.string());
            } else if (line.rfind("Note ", 0) == 0 || line.rfind("Warning ", 0) == 0 || line.rfind("Error ", 0) == 0) {
                const std::string field = line.substr(15, line.find(')') - 15);  // "LINE,COLUMN"
                const size_t comma = field.find(',');
                read.push_back(file + ":" + field.substr(0, comma) + ":" + field.substr(comma + 1) + " " +
                               std::to_string(std::stoi(line.substr(8, 4))) + " " + line.substr(25));
            }
        }
        return read;
    };
    auto gnu = [](const std::string& err) {
        Names read;
        for (const std::string& line : lines_of(err)) {
            size_t word = std::string::npos;
            for (const char* severity : {": note: ", ": warning: ", ": error: "})
                word = std::min(word, line.find(severity));
            const size_t message = line.find(": ", word + 1) + 2;
            const size_t number = line.rfind(" [");
            read.push_back(line.substr(0, word) + " " + line.substr(number + 2, line.size() - number - 3) + " " +
                           line.substr(message, number - message));
        }
        return read;
    };
    auto json = [](const std::string& err) {
        Names read;
        for (const std::string& line : lines_of(err)) {
            const Json v = json_diagnostic(line);
            read.push_back(json_position(v) + " " + json_text(member(v, "number")) + " " + json_text(member(v, "message")));
        }
        return read;
    };
    for (const char* source : {"main.s", "fatal.s", "lexical.s"}) {
        SCOPED_TRACE(source);
        Names as_plain = plain(run({"-q", source}).out);
        Names as_gnu = gnu(run({"--diagnostics=gnu", source}).err);
        Names as_json = json(run({"--diagnostics=json", source}).err);
        EXPECT_FALSE(as_plain.empty());
        std::sort(as_plain.begin(), as_plain.end());
        std::sort(as_gnu.begin(), as_gnu.end());
        std::sort(as_json.begin(), as_json.end());
        EXPECT_EQ(as_gnu, as_plain);
        EXPECT_EQ(as_json, as_plain);
    }
}

// ---- Batch compilation ------------------------------------------------------------------------------

TEST_F(Qbx32, WildcardCompilesEachMatchInAChildOfItsOwn) {
    write("a.s", "// nothing but a comment\n");
    write("b.S", "constant N = 12b\n");
    write("notes.txt", "constant N = 1\n  !\n");
    write(".hidden.s", "constant N = 1\n  !\n");
    write("dir.s/inner.s", "// a directory is no match\n");
    Result r = run({"*.s"});
    EXPECT_EQ(r.status, 2);  // the worst status of the children
    std::string rest = after_banner(r.out);  // once: the children are quiet
    const std::string first = "Compiling multiple files...\n";
    ASSERT_EQ(rest.compare(0, first.size(), first), 0) << rest;
    std::string a = compiled("a.s", "a.mac");
    std::string b = compile_start("b.S") + "Error   2205  (1,14)     invalid number\n";
    const std::string last = "1 file compiled, 1 failed\n";
    EXPECT_EQ(rest, first + a + b + last);
}

// The matches are compiled in the order Windows lists names: letters compared as upper case, so
// that "_" (0x5F) comes after them, whatever order the directory holds them in.
TEST_F(Qbx32, WildcardMatchesAreCompiledInNameOrder) {
    for (const char* name : {"c.s", "B.s", "a_b.s", "aab.s", "a.s"}) write(name, "// nothing but a comment\n");
    Result r = run({"-q", "*.s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling multiple files...\n" + compiled("a.s", "a.mac") + compiled("aab.s", "aab.mac") +
                         compiled("a_b.s", "a_b.mac") + compiled("B.s", "B.mac") + compiled("c.s", "c.mac") +
                         "5 files compiled, 0 failed\n");
}

// Options that do not reach the children are named, as written, in one line before the first child
// runs; -d and -q reach them, and -! and -x change nothing in a compilation that asks nothing.
TEST_F(Qbx32, BatchNamesTheOptionsItDoesNotPassOn) {
    write("b.s", "// nothing but a comment\n");
    write("a.s", "// nothing but a comment\n");
    struct Case {
        Names args;
        std::string line;
    };
    const Case cases[] = {
        {{"-q", "-m", "-v", "*.s", "-i"}, "Options not passed on to the compilation of each file: -m -v -i\n"},
        {{"-q", "-mlist.map", "-B", "-sdir", "-a", "-c", "-~", "*.s"},
         "Options not passed on to the compilation of each file: -mlist.map -B -sdir -a -c -~\n"},
        {{"-q", "-dA", "-!", "-x", "*.s", "-dB=2"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Result r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Compiling multiple files...\n" + c.line + compiled("a.s", "a.mac") +
                             compiled("b.s", "b.mac") + "2 files compiled, 0 failed\n");
        EXPECT_EQ(files(), (Names{"a.mac", "a.s", "b.mac", "b.s"}));  // no map file, no burn-in
    }
}

// In a form for tools the children print their diagnostics in that form, on standard error; of the
// batch's own lines only those that are no progress stay on standard output.
TEST_F(Qbx32, BatchInAFormForTools) {
    write("a.s", "// nothing but a comment\n");
    write("b.s", "constant N = 12b\n");
    Result r = run({"*.s", "--diagnostics=gnu", "-v"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Options not passed on to the compilation of each file: -v\n1 file compiled, 1 failed\n");
    EXPECT_EQ(r.err, full("b.s") + ":1:14: error: invalid number [2205]\n");

    r = run({"--diagnostics=json", "*.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "1 file compiled, 1 failed\n");
    const Names lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(read_json_diagnostic(lines[0]), full("b.s") + ":1:14 error 2205 invalid number");
}

TEST_F(Qbx32, WildcardWithDirectoriesAndNamesWithoutExtension) {
    write("src/one.s", "// nothing but a comment\n");
    write("docs/README", "// nothing but a comment\n");
    write("docs/README.s", "constant N = 1\n  !\n");  // the match README must not become README.s
    Result r = run({"src/*.s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_banner(r.out), "Compiling multiple files...\n" + compiled("src/one.s", "src/one.mac") +
                                       "1 file compiled, 0 failed\n");

    r = run({"docs/READ*E"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_banner(r.out), "Compiling multiple files...\n" + compiled("docs/README", "docs/README.mac") +
                                       "1 file compiled, 0 failed\n");
}

TEST_F(Qbx32, WildcardWithoutMatchIsAFatalError) {
    write("a.txt", "");
    Result r = run({"*.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(after_banner(r.out),
              "Compiling multiple files...\n"
              "Error   2313  (0,0)      No files matching: '*.s'\n");
}

TEST_F(Qbx32, ListFileCompilesEachNamedFileOnce) {
    write("a.s", "// nothing but a comment\n");
    write("b.s", "constant N = 12b\n");
    write("list", "a.s\n\n\r\nb.s\r\n\n\n");
    Result r = run({"-q", "@list"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Compiling multiple files...\n" + compiled("a.s", "a.mac") + compile_start("b.s") +
                         "Error   2205  (1,14)     invalid number\n"
                         "1 file compiled, 1 failed\n");

    r = run({"@nolist"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\nError   2305  (0,0)      Error opening file '"), std::string::npos) << r.out;
    EXPECT_EQ(count_of(r.out, "\nFile: "), 0u) << r.out;
}

TEST_F(Qbx32, DefinesAndOutputDirectoryReachEveryChild) {
    write("a.s", "// nothing but a comment\n");
    // Each -d is one argument of the child: both values are checked there again.
    // (The child reads its -d options before -q, so whether a banner precedes its errors is not checked.)
    Result r = run({"-dA=1z", "-dB=2z", "*.s"});
    const std::string invalid = "Error   2205  (0,0)      invalid number\n";
    EXPECT_EQ(r.status, 2);
    const std::string parent = banner_first_line;
    const std::string parent_part = invalid + invalid + "Compiling multiple files...\n";
    const std::string child_part = invalid + invalid + compile_start("a.s") + "0 files compiled, 1 failed\n";
    EXPECT_EQ(r.out.compare(0, parent.size(), parent), 0) << r.out;
    EXPECT_NE(r.out.find(parent_part), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.size() >= child_part.size() &&
                r.out.compare(r.out.size() - child_part.size(), child_part.size(), child_part) == 0)
        << r.out;
    EXPECT_EQ(count_of(r.out, invalid), 4u) << r.out;

    // With an output name, each child writes into its directory: the failing child removes the stale
    // output there and nowhere else.
    write("b.s", "constant N = 12b\n");
    write("out/b.mac", "stale");
    write("b.mac", "stale");
    r = run({"*.s", "out/whatever.mac"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(exists("out/b.mac")) << r.out;
    EXPECT_TRUE(exists("b.mac"));
}

// The children get the list file's directory before each name and the output directory with its
// trailing separator: with blanks, a quoted name and a separator before its quote, each must reach
// the child as one argument unchanged (on Windows through the quoting of its command line).
TEST_F(Qbx32, BatchChildrenReceiveNamesWithBlanksAndQuotesIntact) {
    write("my dir/my prog.s", "// nothing but a comment\n");
    write("my dir/plain name.s", "// nothing but a comment\n");
    write("my dir/list", "\"my prog.s\"\nplain name.s\n");
    fs::create_directory(dir / "out dir");
    Result r = run({"-q", "-dA=1", "@my dir/list", "out dir/"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "2 files compiled, 0 failed"), 1u) << r.out;
    EXPECT_TRUE(exists("out dir/my prog.mac")) << r.out;
    EXPECT_TRUE(exists("out dir/plain name.mac")) << r.out;
}

TEST_F(Qbx32, BatchStatusIsTheWorstOfItsChildren) {
    struct Case {
        const char* second;  // the source of b.s beside a.s, which compiles
        int status;
        const char* last_line;
    };
    const Case cases[] = {
        {"// nothing but a comment\n", 0, "2 files compiled, 0 failed\n"},
        {"constant N = 1 / 0\n", 1, "2 files compiled, 0 failed\n"},  // a warning
        {"constant N = 12b\n", 2, "1 file compiled, 1 failed\n"},
        {"proc Main()\n  Up(\nend\n", 2, "1 file compiled, 1 failed\n"},  // a fatal error
    };
    for (const Case& k : cases) {
        write("a.s", "// nothing but a comment\n");
        write("b.s", k.second);
        Result r = run({"-q", "*.s"});
        EXPECT_EQ(r.status, k.status) << r.out;
        const std::string last = k.last_line;
        EXPECT_TRUE(r.out.size() >= last.size() && r.out.compare(r.out.size() - last.size(), last.size(), last) == 0)
            << r.out;
    }
}

}  // namespace
