// The message formatter, the console writer and the reporter: printed lines, exit status, counters,
// warning switches, "File: " lines and the end after a fatal error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"

namespace {

using qbx::diagnostics::diagnostics_state;
using qbx::diagnostics::FatalStop;
using qbx::diagnostics::format;
using qbx::diagnostics::format_capacity;
using qbx::diagnostics::FormatArg;
using qbx::diagnostics::Position;

// ---- Message formatter --------------------------------------------------------------------------

struct FormatCase {
    // A printf-like pattern; it may hold more than one directive or none, but format gets exactly
    // one argument with it.
    const char* pattern;
    FormatArg arg;
    const char* expected;
};

// An empty fixture: TEST_P needs a class of its own to which the table below can be bound.
class Formatter : public testing::TestWithParam<FormatCase> {};

TEST_P(Formatter, FormatsOneDirective) {
    const FormatCase& c = GetParam();
    // The result is wrapped in std::string because EXPECT_EQ on two C strings would compare
    // addresses, not text.
    EXPECT_EQ(std::string(format(c.pattern, {c.arg})), c.expected) << "pattern " << c.pattern;
}

// Without "l" the low 16 bits are taken as a signed number: 40000 becomes 40000 - 65536 = -25536,
// and 0x8000 is sign-extended to ffff8000 even for "%x", which is why "%3x" of it does not fit. A
// text wider than its stated width is not cut but replaced by that many asterisks: 256 is "100" in
// hexadecimal, so "%2x" gives "**". Zero padding goes in front of the whole text, sign included,
// so "%05d" of -42 is "00-42".
INSTANTIATE_TEST_SUITE_P(
    Directives, Formatter,
    testing::Values(
        // %d, %i, %x work on the low 16 bits of the argument.
        FormatCase{"%4x", 4660, "1234"}, FormatCase{"%4x", 65536 + 5, "   5"}, FormatCase{"%2x", 256, "**"},
        FormatCase{"%x", 0, "0"}, FormatCase{"%04x", 255, "00ff"}, FormatCase{"%x", 0x8000, "ffff8000"},
        FormatCase{"%x", -1, "ffffffff"}, FormatCase{"%3x", 0x8000, "***"},
        FormatCase{"%04d", 7, "0007"}, FormatCase{"%d", 40000, "-25536"}, FormatCase{"%d", 32767, "32767"},
        FormatCase{"%d", 32768, "-32768"}, FormatCase{"%d", 65535, "-1"}, FormatCase{"%i", 70000, "4464"},
        FormatCase{"%6d", 42, "    42"}, FormatCase{"%05d", -42, "00-42"}, FormatCase{"%2d", 42, "42"},
        FormatCase{"%1d", 42, "*"},
        // %ld, %li, %lx take all 32 bits.
        FormatCase{"%lx", -1, "ffffffff"}, FormatCase{"%lx", 0x8000, "8000"},
        FormatCase{"%lx", 0x12345678, "12345678"}, FormatCase{"%08lx", 255, "000000ff"},
        FormatCase{"%ld", 2147483647, "2147483647"}, FormatCase{"%ld", -2147483647 - 1, "-2147483648"},
        FormatCase{"%ld", 3000000000u, "-1294967296"}, FormatCase{"%li", 70000, "70000"},
        FormatCase{"%12li", -70000, "      -70000"},
        // Characters and texts.
        FormatCase{"%c", 'A', "A"}, FormatCase{"%3c", 'A', "  A"}, FormatCase{"%s", "abc", "abc"},
        FormatCase{"%fs", "abc", "abc"}, FormatCase{"%5s", "ab", "   ab"}, FormatCase{"%4fs", "ab", "  ab"},
        FormatCase{"%05s", "ab", "000ab"}, FormatCase{"%2s", "abc", "**"}, FormatCase{"%s", "", ""},
        FormatCase{"'%s' not used", "x", "'x' not used"},
        // Anything else after "%" writes that character and takes no argument; so does "%l" with a
        // letter other than d, i, x. "%f" without "s" stays as written.
        FormatCase{"100%%", 0, "100%"}, FormatCase{"%q", 0, "q"}, FormatCase{"%q%d", 5, "q5"},
        FormatCase{"%lq", 0, "q"}, FormatCase{"%lq%d", 5, "q5"}, FormatCase{"%f", 0, "%f"},
        FormatCase{"%f %d", 5, "%f 5"}, FormatCase{"no directive", 0, "no directive"}));

// Mixes texts and numbers in one argument list, so each directive must take the next argument in
// order; 33 is 0x21, the code of "!".
TEST(FormatterMessages, SeveralArgumentsInOrder) {
    EXPECT_STREQ(format("Invalid character '%s' (0x%x)", {"!", 33}), "Invalid character '!' (0x21)");
    EXPECT_STREQ(format("Unexpected end of file in %s started at (%d,%d)", {"comment", 3, 14}),
                 "Unexpected end of file in comment started at (3,14)");
    EXPECT_STREQ(format("Error renaming '%s' to '%s'", {"a.tmp", "b.mac"}), "Error renaming 'a.tmp' to 'b.mac'");
}

TEST(FormatterMessages, ResultLongerThanTheBufferIsCut) {
    // The wanted text has 5002 characters, and the checks below hold only while that does not fit
    // the buffer.
    std::string big(5000, 'x');
    std::string whole = "<" + big + ">";
    const char* result = format("<%s>", {big.c_str()});
    size_t length = std::strlen(result);
    // One place of format_capacity goes to the terminating null, so the longest result is one
    // character shorter.
    EXPECT_EQ(length, static_cast<size_t>(format_capacity - 1));
    // What remains must be the plain beginning of the full text, with no mark to show the cut.
    EXPECT_EQ(std::string(result), whole.substr(0, length));

    // A width far beyond the buffer pads only as far as the buffer goes.
    result = format("%9999d", {1});
    EXPECT_EQ(std::string(result), std::string(static_cast<size_t>(format_capacity - 1), ' '));
    // A width of twenty nines exceeds even a 64-bit integer. Only the bound on the length is
    // checked here, so the text that such a width produces is left open.
    result = format("%99999999999999999999d|", {1});
    EXPECT_LT(std::strlen(result), static_cast<size_t>(format_capacity));
}

// Callers may nest messages by passing a returned pointer back in. The formatter must therefore
// not overwrite an argument that it is still reading, even when the same text is used twice.
TEST(FormatterMessages, ArgumentMayBeThePreviousResult) {
    const char* first = format("%s-%d", {"ab", 7});
    EXPECT_STREQ(format("[%s|%s]", {first, first}), "[ab-7|ab-7]");

    // Twice 1500 characters is 3000, so this case covers reuse and cutting together. The expected
    // length is reached only while format_capacity is at most 3001.
    std::string long_text(1500, 'y');
    first = format("%s", {long_text.c_str()});
    const char* second = format("%s%s", {first, first});
    EXPECT_EQ(std::string(second), std::string(static_cast<size_t>(format_capacity - 1), 'y'));
}

// ---- Console writer and reporter ------------------------------------------------------------------

struct Printed {
    // Text that reached standard output, including what was printed before a FatalStop.
    std::string out;
    std::string err;
    bool stopped = false;  // FatalStop was thrown
};

// Runs f with both output streams redirected and returns what it wrote. FatalStop is caught here,
// so the output before a fatal end can still be compared; another exception type is not swallowed
// and fails the test. GoogleTest permits one capture of a stream at a time, so calls must not be
// nested.
template <class F>
Printed capture(F&& f) {
    Printed p;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        f();
    } catch (const FatalStop&) {
        p.stopped = true;
    }
    p.err = testing::internal::GetCapturedStderr();
    p.out = testing::internal::GetCapturedStdout();
    return p;
}

// Reports one diagnostic under capture. The lambda may hold references to the parameters because
// capture runs it before returning.
Printed report_captured(int code, Position at, const char* message) {
    return capture([&] { qbx::diagnostics::report(code, at, message); });
}

// The reporter keeps its counters, switches and last file in global state, so each test starts
// from a reset and leaves one behind for the tests that follow. Tests that loop over cases and
// expect fresh counters or a certain exit status must reset again themselves.
class Reporter : public testing::Test {
protected:
    void SetUp() override {
        qbx::driver::reset_all();
        // Set after the reset so that it stays in force. Without it the banner would come before
        // the first line and upset the exact comparisons of the plain form.
        diagnostics_state.quiet = true;
    }
    void TearDown() override { qbx::driver::reset_all(); }
};

// The first line of the banner is compared in full, while of the second only its presence is
// checked, so the notice can be reworded without changing this test.
TEST_F(Reporter, BannerOnceBeforeTheFirstOutputUnlessQuiet) {
    diagnostics_state.quiet = false;
    Printed p = capture([] {
        qbx::diagnostics::write_line("one");
        qbx::diagnostics::write_line("two");
    });
    const std::string first = "Quib Compiler V4.50.rc29 - 2024 Sep 23 (12404)\n";
    ASSERT_EQ(p.out.compare(0, first.size(), first), 0) << p.out;
    size_t notice_end = p.out.find('\n', first.size());
    ASSERT_NE(notice_end, std::string::npos);
    // The search began at the start of the second line, so finding the newline right there would
    // mean an empty line.
    EXPECT_GT(notice_end, first.size()) << "the notice line is empty";
    // A blank line closes the banner. The text "two" follows "one" directly, which shows that the
    // second write did not print the banner again.
    EXPECT_EQ(p.out.substr(notice_end + 1), "\none\ntwo\n");

    // After the reset the banner would be due again, so its absence below comes from quiet alone
    // and not from its having been printed already.
    qbx::driver::reset_all();
    diagnostics_state.quiet = true;
    p = capture([] { qbx::diagnostics::write_line("one"); });
    EXPECT_EQ(p.out, "one\n");
}

// The four example lines of the message format, field by field.
TEST_F(Reporter, ExampleLinesFieldByField) {
    struct Example {
        int code;
        Position at;
        // Chooses report_without_position, in which case the member at is not used and the line
        // must show (0,0).
        bool without_position;
        const char* message;
        const char* prefix;
        // Four digits: the class (0 note, 1 warning, 2 error) followed by the three-digit code, so
        // error 302 gives "2302".
        const char* number;
        const char* field;
    };
    const Example examples[] = {
        {302, {0, 12, 5}, false, "type mismatch error", "Error  ", "2302", " (12,5)     "},
        {105, {0, 7, 20}, false, "String truncated", "Warning", "1105", " (7,20)     "},
        {3, {0, 40, 3}, false, "Possibly infinite loop", "Note   ", "0003", " (40,3)     "},
        {304, {}, true, "Out of Memory", "Error  ", "2304", " (0,0)      "},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.message);
        qbx::driver::reset_all();
        diagnostics_state.quiet = true;
        Printed p = capture([&] {
            if (e.without_position)
                qbx::diagnostics::report_without_position(e.code, e.message);
            else
                qbx::diagnostics::report(e.code, e.at, e.message);
        });
        // The columns are fixed: word 7, blank, number 4, blank, position 12, so the message
        // starts at offset 25. This is an ASSERT because the substr calls below would throw on a
        // line that is too short.
        ASSERT_EQ(p.out.size(), 7u + 1 + 4 + 1 + 12 + std::strlen(e.message) + 1) << p.out;
        EXPECT_EQ(p.out.substr(0, 7), e.prefix);
        EXPECT_EQ(p.out[7], ' ');
        EXPECT_EQ(p.out.substr(8, 4), e.number);
        EXPECT_EQ(p.out[12], ' ');
        EXPECT_EQ(p.out.substr(13, 12), e.field);
        EXPECT_EQ(p.out.substr(25), std::string(e.message) + "\n");
    }
}

// The cases sit at the edges of the code ranges: notes below 100 leave the status at 0, warnings
// from 100 give 1, errors from 200 give 2, and from 300 on the error also throws FatalStop. The
// line is printed in full before the throw, as the last two cases show.
TEST_F(Reporter, WordNumberExitStatusAndEndByCode) {
    struct Case {
        int code;
        const char* line;
        int status;
        bool fatal;
    };
    const Case cases[] = {
        {1, "Note    0001  (2,3)      m\n", 0, false},    {7, "Note    0007  (2,3)      m\n", 0, false},
        {101, "Warning 1101  (2,3)      m\n", 1, false}, {109, "Warning 1109  (2,3)      m\n", 1, false},
        {200, "Error   2200  (2,3)      m\n", 2, false}, {299, "Error   2299  (2,3)      m\n", 2, false},
        {300, "Error   2300  (2,3)      m\n", 2, true},  {347, "Error   2347  (2,3)      m\n", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The exit status only rises, so without a reset a case would inherit the status of the
        // one before it.
        qbx::driver::reset_all();
        diagnostics_state.quiet = true;
        Printed p = report_captured(c.code, {0, 2, 3}, "m");
        EXPECT_EQ(p.out, c.line);
        EXPECT_EQ(diagnostics_state.exit_status, c.status);
        EXPECT_EQ(p.stopped, c.fatal);
    }
}

// The error is reported first on purpose: a status that simply followed the latest diagnostic
// would end at 1 here. The total counts all three, errors only the one of code 205.
TEST_F(Reporter, CountersAndAnExitStatusThatOnlyRises) {
    report_captured(205, {0, 1, 1}, "invalid number");
    report_captured(3, {0, 2, 1}, "Possibly infinite loop");
    report_captured(105, {0, 3, 1}, "String truncated");
    EXPECT_EQ(diagnostics_state.total, 3);
    EXPECT_EQ(diagnostics_state.errors, 1);
    EXPECT_EQ(diagnostics_state.exit_status, 2);
}

TEST_F(Reporter, SwitchedOffWarningIsNeitherPrintedCountedNorRaisesTheStatus) {
    // The lookup ignores case but wants the whole name, and returns a row number counted from 1.
    // Zero stands for no match, so a name that lacks its last letter and the empty name both give
    // 0.
    EXPECT_EQ(qbx::diagnostics::find_warning_name("DeclaredButNeverUsed"), 1);
    EXPECT_EQ(qbx::diagnostics::find_warning_name("stringtruncated"), 12);
    EXPECT_EQ(qbx::diagnostics::find_warning_name("OXEKEYNAME"), 5);
    EXPECT_EQ(qbx::diagnostics::find_warning_name("wArNdIrEcTiVe"), 16);
    EXPECT_EQ(qbx::diagnostics::find_warning_name("StringTruncate"), 0);
    EXPECT_EQ(qbx::diagnostics::find_warning_name(""), 0);

    qbx::diagnostics::set_warning(qbx::diagnostics::find_warning_name("STRINGTRUNCATED"), false);
    qbx::diagnostics::set_warning(qbx::diagnostics::find_warning_name("infiniteloop"), false);
    // Far more than the limit of 256: suppressed ones do not count towards it either.
    Printed p = capture([] {
        // This makes 600 reports, more than twice the limit, so counting even one of the two kinds
        // would end the run with FatalStop.
        for (int i = 0; i < 300; ++i) {
            qbx::diagnostics::report(105, {0, 1, 1}, "String truncated");
            qbx::diagnostics::report(3, {0, 1, 1}, "Possibly infinite loop");
        }
    });
    EXPECT_EQ(p.out, "");
    EXPECT_FALSE(p.stopped);
    EXPECT_EQ(diagnostics_state.total, 0);
    EXPECT_EQ(diagnostics_state.exit_status, 0);

    // Other warnings of the same class, and errors, are untouched; switching back on restores it.
    EXPECT_EQ(report_captured(103, {0, 1, 1}, "Division by zero").out, "Warning 1103  (1,1)      Division by zero\n");
    // Row 12 is the one that the lookup of "stringtruncated" returned above.
    qbx::diagnostics::set_warning(12, true);
    EXPECT_EQ(report_captured(105, {0, 1, 1}, "String truncated").out, "Warning 1105  (1,1)      String truncated\n");
    // One division warning and one truncation warning; the 600 suppressed reports have left no
    // trace in the count.
    EXPECT_EQ(diagnostics_state.total, 2);
    EXPECT_EQ(diagnostics_state.exit_status, 1);
}

TEST_F(Reporter, CodeBelow200WithoutWarningRowIsAnInternalError) {
    qbx::source::token().position = Position{0, 3, 4};  // the internal error points at the current token
    // Codes on both sides of the gaps: 8 and 99 lie above the last note, 100 just before the first
    // warning, 110 and 199 after the last one. The position passed in, (9,9), must not appear,
    // since the internal error 347 replaces the whole report.
    for (int code : {8, 99, 100, 110, 199}) {
        SCOPED_TRACE(code);
        Printed p = report_captured(code, {0, 9, 9}, "anything");
        EXPECT_EQ(p.out, "Error   2347  (3,4)      Warning index out of range\n");
        EXPECT_TRUE(p.stopped);
        EXPECT_EQ(diagnostics_state.exit_status, 2);
    }
}

TEST_F(Reporter, FileLineWhenTheFileChanges) {
    auto& files = qbx::source::source_state.source_files;
    // The order of registration sets the file numbers: main.s is 0 and inc/defs.s is 1, as used in
    // the positions below.
    files.push_back("main.s");
    files.push_back("inc/defs.s");
    // The "File: " line depends on the file printed last, not on whether a file was named before:
    // inc/defs.s is announced a second time after main.s came between. The report without a
    // position shows (0,0) but does not switch to file 0.
    Printed p = capture([] {
        qbx::diagnostics::report(205, {1, 2, 3}, "invalid number");
        qbx::diagnostics::report(205, {1, 4, 5}, "invalid number");
        qbx::diagnostics::report_without_position(203, "Unknown keyword '_Z_'");  // stays in the last file
        qbx::diagnostics::report(105, {0, 6, 7}, "String truncated");
        qbx::diagnostics::report(105, {1, 8, 9}, "String truncated");
    });
    EXPECT_EQ(p.out,
              "File: inc/defs.s\n"
              "Error   2205  (2,3)      invalid number\n"
              "Error   2205  (4,5)      invalid number\n"
              "Error   2203  (0,0)      Unknown keyword '_Z_'\n"
              "File: main.s\n"
              "Warning 1105  (6,7)      String truncated\n"
              "File: inc/defs.s\n"
              "Warning 1105  (8,9)      String truncated\n");
}

// With one file registered, 0 is the only valid number. For -1 and 7 the reporter must not index
// the list, yet the diagnostic is still printed, with its line and column as given.
TEST_F(Reporter, NoFileLineForAFileNumberThatNamesNoFile) {
    qbx::source::source_state.source_files.push_back("main.s");
    Printed p = capture([] {
        qbx::diagnostics::report(205, {-1, -1, -1}, "invalid number");
        qbx::diagnostics::report(205, {7, 1, 1}, "invalid number");
    });
    EXPECT_EQ(p.out,
              "Error   2205  (-1,-1)    invalid number\n"
              "Error   2205  (1,1)      invalid number\n");
}

TEST_F(Reporter, DiagnosticAfterProgressDotsStartsOnAFreshLine) {
    Printed p = capture([] {
        qbx::diagnostics::write_at_line_start("Compiling...");
        // Marks the current output line as unfinished. The next diagnostic sees this and writes a
        // newline before its own text.
        diagnostics_state.open_line = true;
        qbx::diagnostics::progress_dot();
        qbx::diagnostics::progress_dot();
        qbx::diagnostics::report(105, {0, 5, 1}, "String truncated");
        qbx::diagnostics::progress_dot();
        qbx::diagnostics::report(3, {0, 6, 1}, "Possibly infinite loop");
    });
    // The first line ends in five dots, three from the text and two from progress_dot. A dot after
    // a diagnostic opens a line again, so the second diagnostic has to break that one too.
    EXPECT_EQ(p.out,
              "Compiling.....\n"
              "Warning 1105  (5,1)      String truncated\n"
              ".\n"
              "Note    0003  (6,1)      Possibly infinite loop\n");
    EXPECT_FALSE(diagnostics_state.open_line);
}

// The field has a fixed width so that messages line up. A short position is padded with blanks; a
// long one loses its end, and the message then follows without a space. For (123456,7890) the
// blank, the bracket, six digits and the comma take nine places, which leaves three for "789".
TEST_F(Reporter, PositionFieldIsCutOrPaddedToTwelve) {
    struct Case {
        Position at;
        const char* field;
    };
    const Case cases[] = {
        {{0, 1, 1}, " (1,1)      "},
        {{0, 12345, 678}, " (12345,678)"},       // exactly twelve
        {{0, 123456, 7890}, " (123456,789"},     // the closing parenthesis is lost
        {{0, 2000000000, 5}, " (2000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Printed p = report_captured(205, c.at, "msg");
        EXPECT_EQ(p.out, std::string("Error   2205 ") + c.field + "msg\n");
    }
}

TEST_F(Reporter, LenientLevelPrintsErrorsAsWarningsAndNeverEnds) {
    diagnostics_state.lenient = true;
    Printed p = capture([] {
        qbx::diagnostics::report(205, {0, 1, 2}, "invalid number");
        // Code 306 would throw FatalStop at the normal level. Here it is printed with class digit
        // 1, as 1306, and the run goes on to the note.
        qbx::diagnostics::report(306, {0, 0, 0}, "Error creating file 'x'");
        qbx::diagnostics::report(3, {0, 3, 4}, "Possibly infinite loop");
    });
    EXPECT_EQ(p.out,
              "Warning 1205  (1,2)      invalid number\n"
              "Warning 1306  (0,0)      Error creating file 'x'\n"
              "Note    0003  (3,4)      Possibly infinite loop\n");
    EXPECT_FALSE(p.stopped);
    EXPECT_EQ(diagnostics_state.exit_status, 1);
    // The counter goes by the code and not by the printed word, so both errors count although they
    // appear as warnings and the status stays at 1.
    EXPECT_EQ(diagnostics_state.errors, 2);
    EXPECT_EQ(diagnostics_state.total, 3);

    // Not even the diagnostic limit ends the process at this level.
    p = capture([] {
        // The total already stands at 3, so the limit of 256 is passed well within these 300
        // reports and the closing line is printed without a throw.
        for (int i = 0; i < 300; ++i) qbx::diagnostics::report(205, {0, 1, 2}, "invalid number");
    });
    EXPECT_FALSE(p.stopped);
    EXPECT_NE(p.out.find("Too many warnings/errors\n"), std::string::npos);
    EXPECT_EQ(diagnostics_state.exit_status, 1);
}

// The limit is inclusive: 256 diagnostics pass without remark. The next one is still printed
// itself, then the closing line follows and FatalStop is thrown, although a warning alone is not
// fatal.
TEST_F(Reporter, The257thDiagnosticEndsTheProcess) {
    Printed p = capture([] {
        for (int i = 0; i < 256; ++i) qbx::diagnostics::report(105, {0, 1, 1}, "String truncated");
    });
    EXPECT_FALSE(p.stopped);
    EXPECT_EQ(p.out.find("Too many"), std::string::npos);
    EXPECT_EQ(diagnostics_state.total, 256);

    p = report_captured(105, {0, 2, 1}, "String truncated");
    EXPECT_EQ(p.out, "Warning 1105  (2,1)      String truncated\nToo many warnings/errors\n");
    EXPECT_TRUE(p.stopped);
}

// ---- The forms for tools --------------------------------------------------------------------------

using qbx::diagnostics::Form;

// The four example lines of the message format, and an error at the lenient level, in each form for
// tools: no file is registered, so GNU names the program and JSON has a null file.
TEST_F(Reporter, ToolFormsOfTheExampleLines) {
    struct Example {
        int code;
        Position at;
        bool lenient;
        const char* message;
        // Carries its own newline, unlike the json member, to which the comparison adds one. Both
        // forms write the number without leading zeros, so note 3 is 3 and not 0003.
        const char* gnu;
        const char* json;
    };
    const Example examples[] = {
        {302, {0, 12, 5}, false, "type mismatch error", "qbx32: error: type mismatch error [2302]\n",
         R"({"file":null,"line":12,"column":5,"severity":"error","number":2302,"message":"type mismatch error","included_from":[]})"},
        {105, {0, 7, 20}, false, "String truncated", "qbx32: warning: String truncated [1105]\n",
         R"({"file":null,"line":7,"column":20,"severity":"warning","number":1105,"message":"String truncated","included_from":[]})"},
        {3, {0, 40, 3}, false, "Possibly infinite loop", "qbx32: note: Possibly infinite loop [3]\n",
         R"({"file":null,"line":40,"column":3,"severity":"note","number":3,"message":"Possibly infinite loop","included_from":[]})"},
        {304, {0, 0, 0}, false, "Out of Memory", "qbx32: error: Out of Memory [2304]\n",
         R"({"file":null,"line":0,"column":0,"severity":"error","number":2304,"message":"Out of Memory","included_from":[]})"},
        {205, {0, 1, 2}, true, "invalid number", "qbx32: warning: invalid number [1205]\n",
         R"({"file":null,"line":1,"column":2,"severity":"warning","number":1205,"message":"invalid number","included_from":[]})"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.message);
        for (Form form : {Form::gnu, Form::json}) {
            // The reset also returns the form and the lenient switch to their defaults, so both
            // are set after it, for each form anew.
            qbx::driver::reset_all();
            diagnostics_state.form = form;
            diagnostics_state.lenient = e.lenient;
            Printed p = report_captured(e.code, e.at, e.message);
            EXPECT_EQ(p.out, "");
            EXPECT_EQ(p.err, form == Form::gnu ? std::string(e.gnu) : std::string(e.json) + "\n");
        }
    }
}

// The forms for tools print no banner (quiet or not) and no progress; their diagnostics go to
// standard error, every other line stays on standard output.
TEST_F(Reporter, ToolFormsLeaveOutBannerAndProgress) {
    // The same calls serve all forms, so the differences in output come from the form alone.
    const auto run = [] {
        qbx::diagnostics::progress_line("");
        qbx::diagnostics::progress_text("File: main.s");
        qbx::diagnostics::progress_text("Compiling...");
        qbx::diagnostics::progress_dot();
        qbx::diagnostics::report(105, {0, 5, 1}, "String truncated");
        qbx::diagnostics::progress_dot();
        qbx::diagnostics::progress_line("Writing output to file 'main.mac'");
        qbx::diagnostics::write_line_at_line_start("3 files compiled, 0 failed");
    };
    diagnostics_state.quiet = false;
    Printed plain = capture(run);
    // The banner ends in a blank line, so the first double newline marks its end. The newline that
    // starts the expected text comes from the empty progress line.
    const size_t banner_end = plain.out.find("\n\n") + 2;
    EXPECT_EQ(plain.out.substr(banner_end),
              "\nFile: main.s\n"
              "Compiling....\n"
              "Warning 1105  (5,1)      String truncated\n"
              ".\n"
              "Writing output to file 'main.mac'\n"
              "3 files compiled, 0 failed\n");
    EXPECT_EQ(plain.err, "");

    for (Form form : {Form::gnu, Form::json}) {
        qbx::driver::reset_all();
        diagnostics_state.form = form;
        Printed p = capture(run);
        EXPECT_EQ(p.out, "3 files compiled, 0 failed\n");
        // Without a registered file a GNU line starts with the program name qbx32, and a JSON line
        // with its opening brace.
        EXPECT_EQ(p.err.substr(0, 1), form == Form::gnu ? "q" : "{");
        // Exactly one line: the single diagnostic, with no dot or progress text mixed in.
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
    }
}

// The message member of the one JSON line a report printed.
std::string json_message(const std::string& err) {
    // The slice runs from the end of this key to the comma before "included_from", so it keeps the
    // quotes around the value and relies on the two members being neighbours.
    const std::string key = "\"message\":";
    const size_t from = err.find(key) + key.size();
    return err.substr(from, err.find(",\"included_from\"") - from);
}

// JSON strings are UTF-8: well-formed UTF-8 passes as it is; the quote, the backslash and control
// characters are escaped; any other byte becomes the code point of the same number; the line
// breaks a message ends in are left out.
TEST_F(Reporter, JsonStringsAreValidUtf8) {
    struct Case {
        std::string message;
        std::string json;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"a\tb\nc", R"("a\tb\nc")"},
        {"\x01\x1f\x7f\r", R"("\u0001\u001f\u007f\u000d")"},
        {"Invalid option '-z'\n", R"("Invalid option '-z'")"},
        {"\n\n", R"("")"},
        {"'\xc8' (0xc8)", "\"'\\u00c8' (0xc8)\""},        // a byte of a single-byte code page
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},                // UTF-8 of two bytes
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\"\xe2\x82\xac \xf0\x9f\x98\x80\""},  // of three and four
        {"\xc3", R"("\u00c3")"},                              // cut short
        {"\xc3(", R"("\u00c3(")"},
        {"\xc0\xaf", R"("\u00c0\u00af")"},                   // overlong
        {"\xe0\x80\xaf", R"("\u00e0\u0080\u00af")"},
        {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},        // a surrogate
        {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},  // beyond U+10FFFF
        {"\xf8\x88\x80\x80\x80", R"("\u00f8\u0088\u0080\u0080\u0080")"},
    };
    diagnostics_state.form = Form::json;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.message));
        Printed p = report_captured(205, {0, 1, 1}, c.message.c_str());
        EXPECT_EQ(json_message(p.err), c.json) << p.err;
    }
}

// The full name of a file as a JSON string (on Windows its backslashes are escaped), without quotes.
std::string json_full_name(const char* name) {
    std::string out;
    // Only backslashes are doubled, which is enough for the plain file names used in these tests.
    for (char c : qbx::platform::full_path(name)) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A diagnostic in an included file carries the chain of #include directives that led there,
// innermost first; each names its file in full.
TEST_F(Reporter, JsonIncludeChainInnermostFirst) {
    auto& s = qbx::source::source_state;
    s.source_files = {"main.s", "inc/defs.s", "deep.s"};
    // Runs parallel to source_files: each entry is the place of the #include that brought in the
    // file of the same number. File 2 came from file 1 at (7,12), file 1 from file 0 at (3,10),
    // and file number -1 marks the main file, where the chain ends.
    s.included_at = {{-1, 0, 0}, {0, 3, 10}, {1, 7, 12}};
    const std::string main = json_full_name("main.s");
    const std::string defs = json_full_name("inc/defs.s");
    const std::string deep = json_full_name("deep.s");
    // If full_path returned the name unchanged, the comparisons below would pass without showing
    // that names are made full.
    ASSERT_NE(main, "main.s");  // made full
    diagnostics_state.form = Form::json;
    struct Case {
        Position at;
        std::string json;
    };
    // The chain gets one link shorter from case to case: two includes for deep.s, one for
    // inc/defs.s and an empty list for main.s.
    const Case cases[] = {
        {{2, 4, 5}, R"({"file":")" + deep + R"(","line":4,"column":5,"severity":"error","number":2205,"message":"m","included_from":[{"file":")" +
                        defs + R"(","line":7,"column":12},{"file":")" + main + R"(","line":3,"column":10}]})"},
        {{1, 1, 2}, R"({"file":")" + defs + R"(","line":1,"column":2,"severity":"error","number":2205,"message":"m","included_from":[{"file":")" +
                        main + R"(","line":3,"column":10}]})"},
        {{0, 9, 1}, R"({"file":")" + main + R"(","line":9,"column":1,"severity":"error","number":2205,"message":"m","included_from":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.file);
        EXPECT_EQ(report_captured(205, c.at, "m").err, c.json + "\n");
    }
}

// A line that adds to the diagnostic before it: as it is in the default form, a note at the same
// position in the forms for tools (in JSON without a number).
TEST_F(Reporter, DetailLineFollowsItsDiagnosticInEveryForm) {
    qbx::source::source_state.source_files = {"main.s"};
    const std::string full = qbx::platform::full_path("main.s");
    const std::string main = json_full_name("main.s");
    struct Case {
        Form form;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {Form::plain, "File: main.s\nError   2223  (3,5)      Value out of range\nmin 0  max 1  actual 5\n", ""},
        {Form::gnu, "",
         full + ":3:5: error: Value out of range [2223]\n" + full + ":3:5: note: min 0  max 1  actual 5\n"},
        {Form::json, "",
         R"({"file":")" + main + R"(","line":3,"column":5,"severity":"error","number":2223,"message":"Value out of range","included_from":[]})" "\n"
         R"({"file":")" + main + R"(","line":3,"column":5,"severity":"note","number":null,"message":"min 0  max 1  actual 5","included_from":[]})" "\n"},
    };
    for (const Case& c : cases) {
        diagnostics_state.form = c.form;
        // Makes the plain form print its "File: " line whatever was reported before. There is no
        // full reset between the cases, so main.s stays registered.
        diagnostics_state.last_file = -1;
        Printed p = capture([] {
            qbx::diagnostics::report(223, {0, 3, 5}, "Value out of range");
            // No position is passed: the detail takes over 3:5 and the file from the report just
            // before it, so nothing may be reported between the two calls.
            qbx::diagnostics::report_detail("min 0  max 1  actual 5");
        });
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(p.err, c.err);
    }
}

// In a form for tools the line after the 256th diagnostic is one more diagnostic, code 324 without
// position in the file of the one before, so that a tool reading only diagnostics sees it.
TEST_F(Reporter, TooManyDiagnosticsInTheFormsForTools) {
    for (Form form : {Form::gnu, Form::json}) {
        qbx::driver::reset_all();
        diagnostics_state.form = form;
        Printed p = capture([] {
            // Notes count towards the limit just as warnings and errors do, so 256 of them fill it
            // without stopping.
            for (int i = 0; i < 256; ++i) qbx::diagnostics::report(3, {0, 1, 1}, "Possibly infinite loop");
        });
        EXPECT_FALSE(p.stopped);
        p = report_captured(3, {0, 2, 1}, "Possibly infinite loop");
        EXPECT_TRUE(p.stopped);
        EXPECT_EQ(p.out, "");
        // The note that passes the limit comes first and the closing error second. Since no file
        // is registered, GNU names the program in both lines and JSON gives a null file.
        EXPECT_EQ(p.err, form == Form::gnu
                             ? "qbx32: note: Possibly infinite loop [3]\nqbx32: error: Too many warnings/errors [2324]\n"
                             : R"({"file":null,"line":2,"column":1,"severity":"note","number":3,"message":"Possibly infinite loop","included_from":[]})"
                               "\n"
                               R"({"file":null,"line":0,"column":0,"severity":"error","number":2324,"message":"Too many warnings/errors","included_from":[]})"
                               "\n");
    }
}

}  // namespace
