// End-to-end tests of the program: each runs qbx32 in a fresh directory with standard input from
// the null device and standard output in a file, then checks what it printed, its exit status and
// the files it left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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
    "-? or /?    - Show Syntax\n";

const std::string menu_text =
    "B - Burnin/Configure editor\n"
    "C - Compile stand-alone Macro\n"
    "? - Show command-line parameters\n"
    "\n";

const std::string invalid_option_z = "Error   2201  (0,0)      Invalid option '-z'\n\n";

struct Result {
    std::string out;
    int status = -1;
};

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

    Result run(const std::vector<std::string>& args) const {
        Result result;
        fs::path out_file = root / "stdout.txt";
        std::vector<std::string> words{QBX32_PATH};
        words.insert(words.end(), args.begin(), args.end());
        result.status = qbx::test::run_program(QBX32_PATH, words, dir.string(), out_file.string());
        if (result.status < 0) {
            ADD_FAILURE() << "cannot start " << QBX32_PATH;
            return result;
        }
        std::ifstream in(out_file, std::ios::binary);
        result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return result;
    }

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
        {{"-v", "a.s", "-m", "-q"}, "Too many parameters\n"},  // after the source nothing is an option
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
        {{"prog.s", "-m"}, "-m.mac", "constant N = 12b\n"},        // an output name, not an option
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

TEST_F(Qbx32, TheManualNamesEveryOption) {
    std::ifstream in(QBX_MANUAL, std::ios::binary);
    const std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(manual.empty()) << QBX_MANUAL;
    // In roff a minus sign is written "\-".
    auto documented = [&](const std::string& option, size_t from) {
        return manual.find("\\" + option, from) != std::string::npos;
    };

    // Every option of the usage text: the first word of each line that starts with "-".
    Result r = run({"-q", "-?"});
    std::istringstream usage(r.out);
    int named = 0;
    for (std::string line; std::getline(usage, line);) {
        if (line.empty() || line[0] != '-') continue;
        const std::string option = line.substr(0, 2);  // "-b[Editor]" is -b
        EXPECT_TRUE(documented(option, 0)) << option;
        ++named;
    }
    EXPECT_EQ(named, 7);

    // The options the usage text leaves out, under their own heading.
    const size_t hidden = manual.find(".SS Hidden options");
    ASSERT_NE(hidden, std::string::npos);
    for (const char* option : {"-q", "-i", "-a", "-c", "-x", "-~"}) EXPECT_TRUE(documented(option, hidden)) << option;
    EXPECT_TRUE(documented("-\\-diagnostics=gnu", 0));
}

// ---- Diagnostics for editors ----------------------------------------------------------------------

// One source with an error, a warning and notes, in the main file and in an include file that
// declares the body's first locals: z in the main file and y in the include are never used (note 1
// at the name), x is assigned and never read (note 2); the include's 1 / 0 warns (103) at the token
// after the constant, x on its line 4; line 4 of the main file names an unknown constant (error 203
// at the name).
const char* const main_with_include = "proc Main()\n  integer z\n#include \"inc.s\"\n  x = _FOO_\nend\n";
const char* const include_with_diagnostics = "  integer y\n  integer x\n  x = 1 / 0\n  x = 2\n";

TEST_F(Qbx32, GnuDiagnosticsNameFileLineAndColumn) {
    write("main.s", main_with_include);
    write("inc.s", include_with_diagnostics);
    Result r = run({"-q", "--diagnostics=gnu", "main.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(exists("main.mac"));
    const std::string expected_lines[] = {
        full("inc.s") + ":4:3: warning: Division by zero [1103]\n",
        full("main.s") + ":4:7: error: Unknown keyword '_FOO_' [2203]\n",
        full("inc.s") + ":1:11: note: 'y' declared but never used [1]\n",
        full("inc.s") + ":2:11: note: 'x' is assigned a value but never used [2]\n",
        full("main.s") + ":2:11: note: 'z' declared but never used [1]\n",
    };
    for (const std::string& line : expected_lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.out.find("File: inc.s"), std::string::npos) << r.out;  // each line names its file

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
        Result r = run({"-q", "--diagnostics=gnu", "main.s"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(k.gnu_line), std::string::npos) << r.out;
        r = run({"-q", "main.s"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(k.plain_lines), std::string::npos) << r.out;
    }
    // Without a file: the program's name.
    Result r = run({"-q", "--diagnostics=gnu", "missing.s"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("qbx32: error: Error opening file '" + full("missing.s") + "' [2305]\n"), std::string::npos)
        << r.out;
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
    EXPECT_TRUE(rest == first + a + b + last || rest == first + b + a + last) << rest;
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
