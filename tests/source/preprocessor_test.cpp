// Directives and text lines through the compiler: conditional sections and their skipping, includes,
// definitions, user messages, warning switches, the "$" lines of the compiled file, and key literals
// as integer constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

class Preprocessor : public CompileTest {
protected:
    // Compiles `source`, which must fail, and checks that `line` was printed.
    void fails_with(const std::string& source, const std::string& line) {
        Compiled c = compile(source);
        EXPECT_EQ(c.status, 2) << source;
        EXPECT_NE(c.printed.find(line), std::string::npos) << source << "\n" << c.printed;
        EXPECT_FALSE(c.written) << source;
    }
};

TEST_F(Preprocessor, ConditionalSectionsCompileOneBranch) {
    struct Case {
        const char* source;
        Bytes code;
    };
    const Case cases[] = {
        {"#if 0\ninteger a = 1\n#else\ninteger b = 2\n#endif\n", words({2})},
        {"#if 1\ninteger a = 1\n#else\ninteger b = 2\n#endif\n", words({1})},
        // Nested sections of a skipped section are skipped whole, their else parts too.
        {"#if 0\n#if 1\ninteger a = 1\n#else\ninteger b = 2\n#endif\n#else\ninteger c = 3\n#endif\n", words({3})},
        {"#ifdef WIN32\ninteger a = 1\n#endif\n#ifndef WIN32\ninteger b = 2\n#endif\n", words({1})},
        {"#define LIMIT 10\n#if LIMIT > 5 and defined(LIMIT)\ninteger a = LIMIT\n#endif\n", words({10})},
        {"#if defined(NOTHING)\ninteger a = 1\n#endif\ninteger b = 2\n", words({2})},
        {"#define CH \"A\"\ninteger c = CH\n", words({65})},
        // A line with an unbalanced quote in skipped text, also as the very first token after the condition.
        {"#if 0\n\"unbalanced\n#endif\ninteger a = 1\n", words({1})},
        {"#ifdef NOPE\n\"unbalanced\n#else\ninteger a = 1\n#endif\n", words({1})},
        {"#ifnexist \"no such file\"\ninteger a = 4\n#endif\n", words({4})},
    };
    for (const Case& c : cases) EXPECT_EQ(code_of(c.source), c.code) << c.source;
}

TEST_F(Preprocessor, CommandLineDefinitionsAreDefined) {
    EXPECT_EQ(code_of("#ifdef DEBUG\ninteger a = 1\n#endif\n#if DEBUG\ninteger b = 2\n#endif\n", "main.s", {"-dDEBUG"}),
              words({1, 2}));
}

TEST_F(Preprocessor, UnbalancedSectionsAndBadDirectives) {
    struct Case {
        const char* source;
        std::string line;
    };
    const Case cases[] = {
        {"#endif\n", diagnostic_line(323, 1, 1, "Unmatched #if/#endif directives")},
        {"integer a\n#else\n#endif\n", diagnostic_line(323, 2, 1, "No #if directive")},
        {"#if 1\ninteger a\n", diagnostic_line(323, 3, 1, "Unmatched #if/#endif directives")},
        {"#if 0\ninteger a\n", diagnostic_line(326, 3, 1, "Unexpected end of file in '#if' started at (1,1)")},
        {"#if 0\n#foo\n#endif\n", diagnostic_line(323, 2, 2, "Unknown compiler directive '#foo'")},
        {"#error \"stop here\"\n", diagnostic_line(350, 1, 8, "Error directive: stop here")},
        {"#include 5\n", diagnostic_line(322, 1, 10, "filename expected")},
        // The look-ahead token of a true condition is compiled text: its error counts.
        {"#if 1\n\"oops\n#endif\n", diagnostic_line(330, 2, 1, "String not terminated")},
    };
    for (const Case& c : cases) fails_with(c.source, c.line);
}

TEST_F(Preprocessor, UnknownDirectivesInCompiledTextAreNotes) {
    Compiled c = compile("#foo\n");
    // The name stays the current token; at top level it is then a syntax error.
    EXPECT_NE(c.printed.find(diagnostic_line(7, 1, 1, "Unknown compiler directive '#foo'") +
                             diagnostic_line(333, 1, 2, "syntax error")),
              std::string::npos)
        << c.printed;
}

TEST_F(Preprocessor, UserMessagesAndWarningSwitches) {
    Compiled c = compile("#warn \"careful\"\n#message \"hello\"\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.printed.find(diagnostic_line(109, 1, 7, "Warn directive: careful") +
                             diagnostic_line(7, 2, 10, "Message directive: hello")),
              std::string::npos)
        << c.printed;

    c = compile("#warning DeclaredButNeverUsed 0\nregister r\n");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.printed.find("never used"), std::string::npos) << c.printed;

    c = compile("#warning NoSuchWarning 0\ninteger a = 1\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.printed.find(diagnostic_line(229, 1, 10, "Unknown warning parameter 'NoSuchWarning'")),
              std::string::npos)
        << c.printed;
}

TEST_F(Preprocessor, IncludesResumeTheIncluderAndNameTheirFile) {
    write_file("sub.inc", "integer b = 2\nstring s[1] = \"toolong\"\n");
    Compiled c = compile("integer a = 1\n#include [\"sub.inc\"]\ninteger c = 3\n");
    EXPECT_EQ(c.status, 1) << c.printed;
    Bytes expected = words({1, 2});
    expected.insert(expected.end(), {1, 0, 't'});
    append32(expected, 3);
    EXPECT_EQ(c.code, expected);
    // The warning inside the include names the file as it was written (with the main source's
    // directory for the bracket form), then the position within it.
    EXPECT_NE(c.printed.find("File: " + path_of("sub.inc") + "\n" + diagnostic_line(105, 2, 15, "String truncated")),
              std::string::npos)
        << c.printed;
}

TEST_F(Preprocessor, NineSourcesMayBeOpenButNotTen) {
    // main includes inc1, inc1 includes inc2, ...: main and eight includes are nine files.
    for (int i = 1; i <= 9; ++i)
        write_file("inc" + std::to_string(i), "#include [\"inc" + std::to_string(i + 1) + "\"]\n");
    write_file("inc8", "integer deep = 8\n");
    EXPECT_EQ(code_of("#include [\"inc1\"]\n"), words({8}));

    write_file("inc8", "#include [\"inc9\"]\n");
    write_file("inc9", "integer deeper = 9\n");
    Compiled c = compile("#include [\"inc1\"]\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.printed.find("Too many files open"), std::string::npos) << c.printed;
}

TEST_F(Preprocessor, TextLinesGoIntoTheCompiledFile) {
    Compiled c = compile("$ First line\ninteger a = 7\n$ aaaa\n");
    ASSERT_EQ(c.status, 0) << c.printed;
    const std::string block = "First line";
    ASSERT_GE(c.file.size(), 50u);
    EXPECT_EQ(c.file[44] | c.file[45] << 8, static_cast<int>(block.size()) + 19);
    EXPECT_EQ(c.file[46] | c.file[47] << 8, static_cast<int>(block.size()));
    Bytes rest(c.file.begin() + 50, c.file.end());
    Bytes expected(block.begin(), block.end());
    expected.insert(expected.end(), {1, 0, 'a'});
    append_zeros(expected, 13);
    expected.insert(expected.end(), {0x40, 0x2F, 0x00});
    expected.insert(expected.end(), {4, 0, 0, 0});  // the publics head
    append32(expected, 7);
    EXPECT_EQ(rest, expected);
}

TEST_F(Preprocessor, LongTextLinesAreCut) {
    const std::string first(300, 'f');
    const std::string later(280, 'l');
    Compiled c = compile("$ " + first + "\n$ " + later + "\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.printed.find(diagnostic_line(105, 1, 1, "String truncated") +
                             diagnostic_line(105, 2, 1, "String truncated")),
              std::string::npos)
        << c.printed;
    EXPECT_EQ(c.file[46] | c.file[47] << 8, 256);
    // The later line keeps 255 characters: its packed length byte.
    const size_t packed_start = 50 + 256;
    ASSERT_GT(c.file.size(), packed_start + 17);
    EXPECT_EQ(c.file[packed_start], 1);                 // one string
    EXPECT_EQ(c.file[packed_start + 16], 0xFF);         // length nibbles F, F
}

TEST_F(Preprocessor, KeyLiteralsAreIntegerConstants) {
    struct Case {
        const char* key;
        int32_t code;
    };
    const Case cases[] = {
        {"a", 0x0061},         {"A", 0x0041},        {"Shift a", 0x0041},     {"Ctrl a", 0x0261},
        {"Ctrl A", 0x0261},    {"AltShift a", 0x0561}, {"Shift 1", 0x0021},   {"Shift ~", 0x017E},
        {"F1", 0x1070},        {"Shift F1", 0x1170}, {"Escape", 0x101B},      {"Control", 0x1011},
        {"Shift", 0x1110},     {"Alt", 0x1412},      {"KeyPad5", 0x2035},     {"Grey*", 0x802A},
        {"GreyEnter", 0x900D}, {"Spacebar", 0x0020}, {"Ctrl Spacebar", 0x0220}, {"Ctrl F1", 0x1270},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(code_of(std::string("integer k = <") + k.key + ">\n"), words({k.code})) << k.key;
    }
}

TEST_F(Preprocessor, KeyNamesFoldIntoStrings) {
    struct Case {
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0x0261, "Ctrl A"}, {0x1070, "F1"}, {0x900D, "GreyEnter"}, {0x2035, "KeyPad5"},
        {0x0020, "Spacebar"}, {0x1000, "Break"}, {0x1001, "LeftBtn"}, {0x0201, "0x201"},
    };
    for (const Case& k : cases) {
        const std::string name = k.name;
        Bytes expected;
        append16(expected, static_cast<int32_t>(name.size()));
        append_text(expected, name);
        EXPECT_EQ(code_of("string n[] = keyname(" + std::to_string(k.code) + ")\n"), expected) << k.name;
    }
}

}  // namespace
}  // namespace qbx::test
