// Calls compiled from whole sources: the code of builtin calls by class, argument lists with their
// defaults and passing modes, repeat counts, format lists, proc calls and the run-time access to
// configuration variables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "tests/support/code_diff.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace codegen::op;

// A statement list compiled as the body of one proc after some global declarations, and the code
// expected for it: the globals' bytes, then the body, then RET.
struct Case {
    const char* globals;
    const char* statements;
    Bytes global_bytes;
    Bytes body;
};

class Calls : public CompileTest {
protected:
    void check(const Case& k, const std::string& name = "main.s") {
        SCOPED_TRACE(k.statements);
        const std::string source = std::string(k.globals) + "proc P()\n" + k.statements + "\nend\n";
        Bytes expected = join({k.global_bytes, k.body});
        expected.push_back(RET);
        expect_same_code(code_of(source, name), expected);
    }

    // Compiles a source that must fail and expects `line` among what was printed.
    void expect_failure(const std::string& source, const std::string& line, const std::string& name = "main.s") {
        SCOPED_TRACE(source);
        Compiled c = compile(source, name);
        EXPECT_EQ(c.status, 2);
        EXPECT_FALSE(c.written);
        EXPECT_NE(c.printed.find(line), std::string::npos) << c.printed;
    }
};

// FRAME with the bytes of one 255-character temporary (257).
const Bytes frame_one_temporary = {FRAME, 0x01, 0x01};
// LDADDRL of that temporary, at frame offset -257.
const Bytes first_temporary = {LDADDRL, 0xFF, 0xFE};

TEST_F(Calls, RepeatCountsAreUnrolledWhenThatIsShorter) {
    // Left is command 1, repeatable. The loop form is the count, PUSH, the command and LOOPB back
    // onto the command (-2); it is replaced when count commands take fewer bytes than it does.
    const Case cases[] = {
        {"", "  Left()", {}, {1}},
        {"", "  Left(3)", {}, {1, 1, 1}},
        {"", "  Left(5)", {}, {1, 1, 1, 1, 1}},
        // Six commands are no shorter than the six bytes of the loop.
        {"", "  Left(6)", {}, {LDLITINTB, 6, PUSH, 1, LOOPB, 0xFE}},
        {"", "  Left(0)", {}, {}},
        // 300 is beyond what is ever unrolled.
        {"", "  Left(300)", {}, {LDLITINT, 0x2C, 0x01, PUSH, 1, LOOPB, 0xFE}},
        // A count known only at run time is tested first: JZS skips the loop for 0 and lands on
        // the RET five bytes after its displacement byte.
        {"integer n = 2\n", "  Left(n)", {2, 0, 0, 0}, {LDINTGB, 0, JZS, 5, PUSH, 1, LOOPB, 0xFE}},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, OmittedAndEmptyArgumentsTakeTheirDefaults) {
    const Case cases[] = {
        // StartPgm (918) takes three strings, each passed in a fresh 255-character buffer, and a
        // 32-bit integer; the last three may be left out: empty strings, each in a buffer of its
        // own (at -257, -514 and -771), and 0.
        {"", "  StartPgm(\"ab\")", {},
         {FRAME, 0x03, 0x03, LDLITSTR, 2, 0, 'a', 'b', PUSHBUF, 0xFF, 0xFE, 0xFF, LDLITSTR, 0, 0, PUSHBUF, 0xFE,
          0xFD, 0xFF, LDLITSTR, 0, 0, PUSHBUF, 0xFD, 0xFC, 0xFF, LDLITINT0, PUSHLONG, 250, 150}},
        // ChooseFont (1369) takes a string variable by reference (address, capacity) and two integer
        // variables by address, the last two omittable.
        {"string s[4]\ninteger x\n", "  ChooseFont(s, x)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {LDADDRG, 0, 0, PUSHLONG, LDLITINTB, 4, PUSHINT, LDADDRG, 6, 0, PUSHLONG, LDLITINT0, PUSHLONG, 252, 89}},
        {"string s[4]\n", "  ChooseFont(s)", {0, 0, 0, 0, 0, 0},
         {LDADDRG, 0, 0, PUSHLONG, LDLITINTB, 4, PUSHINT, LDLITINT0, PUSHLONG, LDLITINT0, PUSHLONG, 252, 89}},
        // AbandonEditor (291) may leave out its 16-bit integer: 0.
        {"", "  AbandonEditor()", {}, {LDLITINT0, PUSHINT, 248, 35}},
        // VGotoXY (266): two 16-bit integers that may be left empty, which passes -1.
        {"", "  VGotoXY(, 5)", {}, {LDLITINT, 0xFF, 0xFF, PUSHINT, LDLITINTB, 5, PUSHINT, 248, 10}},
        {"", "  VGotoXY(5, )", {}, {LDLITINTB, 5, PUSHINT, LDLITINT, 0xFF, 0xFF, PUSHINT, 248, 10}},
        // SubStr (774) without its length passes 255; its string result goes to a temporary pushed
        // first, which a command below 1024 fills itself.
        {"string s[4] = \"ab\"\n", "  SubStr(s, 2)", {2, 0, 'a', 'b', 0, 0},
         join({frame_one_temporary, first_temporary,
               {PUSH, LDADDRG, 0, 0, PUSHSTR, LDLITINTB, 2, PUSHINT, LDLITINT, 0xFF, 0, PUSHINT, 250, 6}})},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, PassingModesVariantsAndStringResults) {
    const Case cases[] = {
        // AbandonFile is command 329 without arguments, its variant 346 with one 32-bit argument.
        {"", "  AbandonFile()", {}, {248, 73}},
        {"", "  AbandonFile(2)", {}, {LDLITINTB, 2, PUSHLONG, 248, 90}},
        // isAutoLoaded (1383) and its variant isAutoLoaded2 (1384), whose string goes through a
        // fresh 255-character buffer: the temporary's LDADDRL becomes PUSHBUF with the capacity.
        {"", "  isAutoLoaded()", {}, {252, 103}},
        {"", "  isAutoLoaded(\"ab\")", {},
         join({frame_one_temporary, {LDLITSTR, 2, 0, 'a', 'b', PUSHBUF, 0xFF, 0xFE, 0xFF, 252, 104}})},
        // GetMarkedText (1034) leaves its string in ACC, copied into the pushed temporary by STSTR.
        {"", "  GetMarkedText()", {}, join({frame_one_temporary, first_temporary, {PUSH, 251, 10, STSTR, 255}})},
        // VersionStr (994) fills its own temporary of 23 characters (25 bytes of frame).
        {"", "  VersionStr()", {}, {FRAME, 25, 0, LDADDRL, 0xE7, 0xFF, PUSH, 250, 226}},
        // SetMenuBar (953) takes a menu or an integer variable; the variable's value is passed as
        // 32 bits.
        {"integer m = 2\n", "  SetMenuBar(m)", {2, 0, 0, 0}, {LDINTGB, 0, PUSHLONG, 250, 185}},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, UnsupportedBuiltinsAreReportedAndCompilationGoesOn) {
    Compiled c = compile("register r\nproc P()\n  Intr(5, r)\n  FindNext()\nend\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_FALSE(c.written);
    EXPECT_NE(c.printed.find(diagnostic_line(227, 3, 3, "'Intr' not supported in the Win32 version. ") +
                             diagnostic_line(227, 4, 3,
                                             "'FindNext' not supported in the Win32 version. "
                                             "See FindNextFile() command")),
              std::string::npos)
        << c.printed;
}

TEST_F(Calls, ArgumentCountsAndKindsAreChecked) {
    // Too few arguments miss a comma, too many the closing parenthesis.
    expect_failure("proc P()\n  MsgBoxEx(\"ab\")\nend\n", diagnostic_line(336, 2, 16, "',' expected"));
    expect_failure("proc P()\n  Left(1, 2)\nend\n", diagnostic_line(336, 2, 9, "')' expected"));
    expect_failure("integer x\nproc P()\n  HookDisplay(x)\nend\n", diagnostic_line(336, 3, 15, "'Proc' type expected"));
    expect_failure("proc P()\n  Pos(\"a\", \"b\", 1)\nend\n", diagnostic_line(336, 2, 15, "')' expected"));
    // A literal where the command writes its result back into a variable.
    expect_failure("proc P()\n  GetDate(3)\nend\n", diagnostic_line(336, 2, 11, "Integer variable expected"));
    expect_failure("proc P()\n  Ask(\"q\", \"x\")\nend\n", diagnostic_line(336, 2, 12, "String variable expected"));
}

TEST_F(Calls, ProcCallsReferToTheirTargetDirectlyOrThroughTheGlobalTable) {
    // A (offset 0) is defined before B, C (offset 11) after it: each call of C leaves a global
    // reference at its operand (5 and 8), patched at the end.
    const Bytes code = code_of("forward proc C()\nproc A()\nend\nproc B()\n  A()\n  C()\n  C()\nend\nproc C()\nend\n");
    EXPECT_EQ(code, (Bytes{RET, CALL, 0, 0, CALL, 11, 0, CALL, 11, 0, RET, RET}));
    std::vector<std::pair<int32_t, int32_t>> references;  // origin, destination
    const codegen::FixupTable& global = codegen::jump_state.global;
    for (int32_t i = 0; i < global.used; ++i) {
        const codegen::Fixup& f = global.entries[static_cast<size_t>(i)];
        if (f.active && f.kind == codegen::body_reference_kind) references.emplace_back(f.origin, f.destination);
    }
    EXPECT_EQ(references, (std::vector<std::pair<int32_t, int32_t>>{{5, 11}, {8, 11}}));
}

TEST_F(Calls, AProcPassedAsAnArgumentAlwaysGoesThroughTheTable) {
    // Hook (352) takes an integer and a proc's code offset as LDLITINT, both passed as 16 bits.
    const Bytes code = code_of("proc A()\nend\nproc P()\n  Hook(2, A)\nend\n");
    EXPECT_EQ(code, (Bytes{RET, LDLITINTB, 2, PUSHINT, LDLITINT, 0, 0, PUSHINT, 248, 96, RET}));
    const codegen::FixupTable& global = codegen::jump_state.global;
    ASSERT_EQ(global.used, 1);
    EXPECT_EQ(global.entries[0].origin, 5);
    EXPECT_EQ(global.entries[0].destination, 0);
}

TEST_F(Calls, ProcArgumentsFollowTheParameterModes) {
    // Q's parameters pass an integer and a string by PUSH and a var string as its address and its
    // capacity. u is a global of capacity 10 at offset 0; Q lies at 12 (PARAMS 16, RET).
    const std::string q = "string u[10]\nproc Q(integer a, string s, var string t)\nend\n";
    Bytes expected;
    append_zeros(expected, 12);  // u: an empty length word and 10 characters
    expected = join({expected, {PARAMS, 16, 0, RET},
                     {PUSHLIT1, LDLITSTR, 2, 0, 'a', 'b', PUSH, LDADDRG, 0, 0, PUSH, LDLITINTB, 10, PUSH, CALL, 12, 0,
                      RET}});
    EXPECT_EQ(code_of(q + "proc P()\n  Q(1, \"ab\", u)\nend\n"), expected);

    // A var string parameter passed on: the address from its slot (16), the capacity from the
    // hidden slot below it (12).
    const Bytes code = code_of(q + "proc R(var string v)\n  Q(1, \"ab\", v)\nend\n");
    const Bytes r = {PARAMS, 8, 0, PUSHLIT1, LDLITSTR, 2, 0, 'a', 'b', PUSH, LDINTLB, 16, PUSH, LDINTLB, 12, PUSH,
                     CALL, 12, 0, RET};
    ASSERT_GE(code.size(), r.size());
    EXPECT_EQ(Bytes(code.end() - static_cast<std::ptrdiff_t>(r.size()), code.end()), r);
}

TEST_F(Calls, DllFunctionsTakeTheirArgumentsAfterDllArgs) {
    // The block holds its header (5 bytes), then F's entry record at offset 5 and the names; integer
    // and string parameters of a dll function are passed as 32 bits.
    const Bytes code = code_of("dll \"k.dll\"\n  integer proc F(integer a, string s)\nend\n"
                               "proc P()\n  F(2, \"ab\")\nend\n");
    const Bytes p = {DLLARGS, LDLITINTB, 2, PUSHLONG, LDLITSTR, 2, 0, 'a', 'b', PUSHLONG, CALLDLL, 5, 0, RET};
    ASSERT_GE(code.size(), p.size());
    EXPECT_EQ(Bytes(code.end() - static_cast<std::ptrdiff_t>(p.size()), code.end()), p);
}

TEST_F(Calls, AStringProcResultIsCopiedIntoATemporary) {
    // t = S(): t's address is pushed, then the temporary, and S's result is copied into it before
    // the assignment copies it into t.
    const Bytes code = code_of("string t[10]\nstring proc S()\n  return(\"ab\")\nend\nproc P()\n  t = S()\nend\n");
    const Bytes p = join({frame_one_temporary, {LDADDRG, 0, 0, PUSH}, first_temporary,
                          {PUSH, CALL, 12, 0, STSTR, 255, STSTR, 10, RET}});
    ASSERT_GE(code.size(), p.size());
    EXPECT_EQ(Bytes(code.end() - static_cast<std::ptrdiff_t>(p.size()), code.end()), p);
}

TEST_F(Calls, FormatListsJoinTheirItems) {
    // Write is 274, WriteLine 275, Message 335, FormatStrItem 787, FormatIntItem 788,
    // FormatField4 799, FormatField3 800.
    const Bytes join_first = join({{PUSH}, first_temporary, {SWAP, STSTR, 255, PUSH}});
    const Case cases[] = {
        {"", "  WriteLine()", {}, {248, 19}},
        {"", "  WriteLine(\"ab\", 5)", {},
         join({frame_one_temporary, {LDLITSTR, 2, 0, 'a', 'b'}, join_first,
               {LDLITINTB, 5, PUSHLONG, LDLITINT0, 250, 20, CATSTR, 255, 248, 18, 248, 19}})},
        // A semicolon is an item of one blank.
        {"", "  Write(\"a\"; \"b\")", {},
         join({frame_one_temporary, {LDLITSTR, 1, 0, 'a'}, join_first,
               {LDLITSTR, 1, 0, ' ', CATSTR, 255, PUSH, LDLITSTR, 1, 0, 'b', CATSTR, 255, 248, 18}})},
        {"", "  Message(\"ab\")", {}, {LDLITSTR, 2, 0, 'a', 'b', 248, 79}},
        {"", "  Write(\"ab\":10)", {}, {LDLITSTR, 2, 0, 'a', 'b', PUSHSTR, LDLITINTB, 10, 250, 19, 248, 18}},
        {"", "  Write(\"ab\":10:\"*\")", {},
         {LDLITSTR, 2, 0, 'a', 'b', PUSHSTR, LDLITINTB, 10, PUSH, LDLITINTB, '*', 250, 32, POP, 250, 19, 248, 18}},
        {"", "  Write(7:4:\"0\":2)", {},
         {LDLITINTB, 7, PUSHLONG, LDLITINTB, 4, PUSH, LDLITINTB, '0', PUSH, LDLITINTB, 2, 250, 31, POP, 250, 32,
          POP, 250, 20, 248, 18}},
        // Format has no command: its value is the item's string. The text a format command made is
        // copied into a temporary, so that a later format item cannot change it.
        {"string t[20]\n", "  t = Format(3)", Bytes(22, 0),
         join({frame_one_temporary, {LDADDRG, 0, 0, PUSH, LDLITINTB, 3, PUSHLONG, LDLITINT0, 250, 20, PUSH},
               first_temporary, {SWAP, STSTR, 255, STSTR, 20}})},
        // A string item without a width is the string itself: nothing to copy.
        {"string t[20]\n", "  t = Format(t)", Bytes(22, 0), {LDADDRG, 0, 0, PUSH, LDADDRG, 0, 0, STSTR, 20}},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, ConfigurationVariablesAtRunTime) {
    const Case cases[] = {
        // BlockBegCol is read by command 525; Attr is set by command 514 and read by the next one.
        {"", "  Query(BlockBegCol)", {}, {249, 13}},
        {"", "  Query(Attr)", {}, {249, 3}},
        {"", "  Set(Attr, 7)", {}, {LDLITINTB, 7, PUSHLONG, 249, 2}},
        // Stored variables by number: TabWidth 158, Insert 152, DefaultExt string number 15.
        {"", "  Query(TabWidth)", {}, {CFGGETINT, 158}},
        {"", "  Set(tabwidth, 4)", {}, {LDLITINTB, 4, CFGSETINT, 158}},
        {"", "  Toggle(Insert)", {}, {CFGTOGGLE, 152}},
        // WordWrap (161) is a switch that macros toggle; Break (179) is named like the keyword.
        {"", "  Toggle(WordWrap)", {}, {CFGTOGGLE, 161}},
        {"", "  Set(Break, 1)", {}, {LDLITINT1, CFGSETINT, 179}},
        {"", "  Query(break)", {}, {CFGGETINT, 179}},
        {"", "  Query(DefaultExt)", {}, {CFGGETSTR, 15}},
        {"", "  Set(DefaultExt, \"cpp\")", {}, {LDLITSTR, 3, 0, 'c', 'p', 'p', CFGSETSTR, 15}},
        // As the argument of AddTrailingSlash (862) the string is copied into a second temporary,
        // then passed in a fresh buffer of 255 (a third); the command fills the first itself.
        {"", "  AddTrailingSlash(Query(DefaultExt))", {},
         join({{FRAME, 0x03, 0x03}, first_temporary,
               {PUSH, LDADDRL, 0xFE, 0xFD, PUSH, CFGGETSTR, 15, STSTR, 255, PUSHBUF, 0xFD, 0xFC, 0xFF, 250, 94}})},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, ConfigurationNumbersInSystemMode) {
    const Case cases[] = {
        // cfgint and cfgstr give the numbers as constants.
        {"integer i\n", "  i = cfgint(TabWidth)", {0, 0, 0, 0}, {LDLITINT, 158, 0, STINTGB, 0}},
        {"integer i\n", "  i = cfgstr(DefaultExt)", {0, 0, 0, 0}, {LDLITINTB, 15, STINTGB, 0}},
        {"integer i\n", "  i = cfgint(StartupVideoMode)", {0, 0, 0, 0}, {LDLITINTB, 73, STINTGB, 0}},
        // QueryInt 768, SetInt 770 and SetStr 771 take the numbers at run time.
        {"", "  QueryInt(158)", {}, {LDLITINT, 158, 0, PUSHLONG, 250, 0}},
        {"", "  SetInt(158, 4)", {}, {LDLITINT, 158, 0, PUSHLONG, LDLITINTB, 4, 250, 2}},
        {"", "  SetStr(15, \"c\")", {}, {LDLITINTB, 15, PUSHLONG, LDLITSTR, 1, 0, 'c', 250, 3}},
    };
    for (const Case& k : cases) check(k, "main.si");
}

TEST_F(Calls, ConfigurationAccessThatIsRefused) {
    expect_failure("proc P()\n  Set(BlockBegCol, 1)\nend\n", diagnostic_line(301, 2, 7, "Cannot Set 'BlockBegCol'"));
    expect_failure("proc P()\n  Toggle(TabWidth)\nend\n", diagnostic_line(301, 2, 10, "Cannot Toggle 'TabWidth'"));
    expect_failure("proc P()\n  Query(Nonsense)\nend\n", diagnostic_line(336, 2, 9, "configuration variable expected"));
    expect_failure("integer i\nproc P()\n  i = cfgstr(TabWidth)\nend\n",
                   diagnostic_line(347, 3, 14, "Invalid config string"), "main.si");

    // A variable the editor no longer uses is still accepted, with a warning.
    Compiled c = compile("proc P()\n  Query(AnsiColor)\nend\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.printed.find(diagnostic_line(108, 2, 9, "'AnsiColor' not used in the Win32 version. ")),
              std::string::npos)
        << c.printed;
}

}  // namespace
}  // namespace qbx::test
