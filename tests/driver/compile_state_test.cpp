// One process, many compilations: a compilation that a fatal error stops in the middle of a construct
// leaves nothing behind, so the next compilation in the same process gives the bytes that a fresh
// process gives. The reference program is compiled first, in a process that has compiled nothing
// before (this test program holds this one test alone), and its result is what every later
// compilation of it must reproduce.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

// Statement lists open at once in the deepest body of the reference: the most the compiler accepts
// (the body's own list and 399 nested ifs).
constexpr int deepest_nesting = 400;

// `depth` - 1 ifs nested in a body, so that `depth` statement lists are open at the innermost one.
std::string nested_ifs(int depth) {
    std::string s;
    for (int i = 1; i < depth; ++i) s += "if m > 0\n";
    s += "m = 1\n";
    for (int i = 1; i < depth; ++i) s += "endif\n";
    return s;
}

// Uses every piece of state that a construct keeps while it is compiled: the lines of data and help
// definitions, a help header, menus and a menu bar whose items get key hints, a menu-or-integer
// argument given first a menu and then an integer variable (which changes how the parameter is
// passed from then on), statements nested to the limit, and `defined`, a keyword only inside #if
// conditions and a plain name everywhere else.
std::string reference_program() {
    return "<a> Up()\n"
           "<b> Down()\n"
           "integer m = 2\n"
           "integer defined = 0\n"
           "datadef Lines\n"
           "  \"first line\"\n"
           "  \"second line\"\n"
           "end Lines\n"
           "helpdef Guide title = \"Guide\"\n"
           "  \"some help\"\n"
           "  \"more help\"\n"
           "end Guide\n"
           "menu File()\n"
           "  \"&Open\", Up()\n"
           "  \"&Close\", Down()\n"
           "end File\n"
           "menubar Bar()\n"
           "  \"&File\", File\n"
           "end Bar\n"
           "#if defined(WIN32)\n"
           "integer platform = 32\n"
           "#endif\n"
           "proc Main()\n"
           "  SetMenuBar(Bar)\n"
           "  SetMenuBar(m)\n"
           "  while m < 5\n"
           "    if m > 3\n"
           "      defined = m + platform\n"
           "    endif\n"
           "    m = m + 1\n"
           "  endwhile\n"
           "end\n"
           "proc Deep()\n" +
           nested_ifs(deepest_nesting) + "end\n";
}

// Every failing source starts by switching the menu-or-integer parameter to 32-bit passing.
const std::string prelude =
    "integer m = 2\n"
    "proc Setup()\n"
    "  SetMenuBar(m)\n"
    "end\n";

using CompileState = CompileTest;

TEST_F(CompileState, ACompilationStoppedByAFatalErrorLeavesNothingForTheNext) {
    const std::string reference = reference_program();
    const Compiled fresh = compile(reference);
    ASSERT_LE(fresh.status, 1) << fresh.printed;
    ASSERT_TRUE(fresh.written) << fresh.printed;

    struct Case {
        const char* where;
        std::string source;
        std::string diagnostic;  // the fatal error that stops it
    };
    const Case cases[] = {
        // The first two lines are kept before the lexer meets the third, which it cannot finish.
        {"data definition",
         prelude + "datadef D\n  \"one\"\n  \"two\"\n  \"three\n  \"four\"\nend\n",
         diagnostic_line(330, 8, 3, "String not terminated")},
        {"help definition",
         prelude + "helpdef H title = \"Help\" width = 20 height = 3\n  \"one\"\n  \"two\"\n"
                   "#error \"stop\"\nend\n",
         diagnostic_line(350, 8, 8, "Error directive: stop")},
        // Menu A waits for its key hints when the source ends inside Extras.
        {"menu",
         prelude + "<a> Up()\nmenu A()\n  \"&a\", Up()\nend\nmenu Extras()\n  title = \"Extras\"\n  \"&x\", Up()\n"
                   "  \"&y\", Down()\n",
         diagnostic_line(326, 13, 1, "Unexpected end-of-file")},
        {"#if section",
         prelude + "#if 1\nproc P()\n  if m > 0\n    SetMenuBar(m)\n#error \"stop\"\n  endif\nend\n#endif\n",
         diagnostic_line(350, 9, 8, "Error directive: stop")},
        // The condition stops while `defined` is a keyword.
        {"#if condition",
         prelude + "#if defined(X) or " + std::string(500, '(') + "1" + std::string(500, ')') + "\n#endif\n",
         "Nesting too deep"},
        {"proc body",
         prelude + "proc P()\n  while m > 0\n    if m > 1\n      m = \"unfinished\n    endif\n  endwhile\nend\n",
         diagnostic_line(330, 8, 11, "String not terminated")},
        // One list more than the limit: the innermost if's list is refused as it opens.
        {"nested statements",
         prelude + "proc P()\n" + nested_ifs(deepest_nesting + 1) + "end\n",
         diagnostic_line(349, 406, 1, "Nesting too deep")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Compiled failed = compile(c.source, "failing.s");
        EXPECT_EQ(failed.status, 2) << failed.printed.substr(0, 2000);
        EXPECT_NE(failed.printed.find(c.diagnostic), std::string::npos) << failed.printed.substr(0, 2000);

        const Compiled again = compile(reference);
        EXPECT_EQ(again.status, fresh.status) << again.printed.substr(0, 2000);
        EXPECT_EQ(again.printed, fresh.printed);
        EXPECT_EQ(again.code, fresh.code);
        EXPECT_EQ(again.file, fresh.file);
    }
}

}  // namespace
}  // namespace qbx::test
