// Calls compiled from whole sources: the code of builtin calls by class, argument lists with their
// defaults and passing modes, repeat counts, format lists, proc calls and the run-time access to
// configuration variables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "codegen/jumps.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A statement list compiled as the body of one proc after some global declarations (a line of their
// own), and the code expected for it: the globals' bytes, then the body as a listing; the body's RET
// is added.
struct Case {
    const char* globals;
    const char* statements;
    Bytes global_bytes;
    const char* body;
};

class Calls : public CompileTest {
protected:
    void check(const Case& k, const std::string& name = "main.s") {
        SCOPED_TRACE(k.statements);
        const std::string globals = *k.globals != '\0' ? std::string(k.globals) + "\n" : "";
        const std::string source = globals + "proc P()\n" + k.statements + "\nend\n";
        expect_code(source, {data_bytes(k.global_bytes), listing(std::string(k.body) + "\nRET")}, name);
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

// A string result or a fresh copy of a string takes a 255-character temporary: 257 bytes of frame,
// the first at frame offset -257, the next at -514 and -771.

TEST_F(Calls, RepeatCountsAreUnrolledWhenThatIsShorter) {
    // Left is command 1, repeatable. The loop form is the count, PUSH, the command and LOOPB back
    // onto the command; it is replaced when count commands take fewer bytes than it does.
    const Case cases[] = {
        {"", "  Left()", {}, "Left"},
        {"", "  Left(3)", {}, "Left\nLeft\nLeft"},
        {"", "  Left(5)", {}, "Left\nLeft\nLeft\nLeft\nLeft"},
        // Six commands are no shorter than the six bytes of the loop.
        {"", "  Left(6)", {}, R"(
            LDLITINTB 6
            PUSH
        L_0003:
            Left
            LOOPB L_0003
        )"},
        {"", "  Left(0)", {}, ""},
        // 300 is beyond what is ever unrolled.
        {"", "  Left(300)", {}, R"(
            LDLITINT 300
            PUSH
        L_0004:
            Left
            LOOPB L_0004
        )"},
        // A count known only at run time is tested first: JZS skips the loop for 0 and lands on
        // the RET.
        {"integer n = 2", "  Left(n)", {2, 0, 0, 0}, R"(
            LDINTGB 0x0000
            JZS L_000C
            PUSH
        L_0009:
            Left
            LOOPB L_0009
        L_000C:
        )"},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, OmittedAndEmptyArgumentsTakeTheirDefaults) {
    const Case cases[] = {
        // StartPgm (918) takes three strings, each passed in a fresh 255-character buffer, and a
        // 32-bit integer; the last three may be left out: empty strings, each in a buffer of its
        // own, and 0.
        {"", R"(  StartPgm("ab"))", {}, R"(
            FRAME 771
            LDLITSTR "ab"
            PUSHBUF -257, 255
            LDLITSTR ""
            PUSHBUF -514, 255
            LDLITSTR ""
            PUSHBUF -771, 255
            LDLITINT0
            PUSHLONG
            StartPgm
        )"},
        // ChooseFont (1369) takes a string variable by reference (address, capacity) and two integer
        // variables by address, the last two omittable.
        {"string s[4]\ninteger x", "  ChooseFont(s, x)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, R"(
            LDADDRG 0x0000
            PUSHLONG
            LDLITINTB 4
            PUSHINT
            LDADDRG 0x0006
            PUSHLONG
            LDLITINT0
            PUSHLONG
            ChooseFont
        )"},
        {"string s[4]", "  ChooseFont(s)", {0, 0, 0, 0, 0, 0}, R"(
            LDADDRG 0x0000
            PUSHLONG
            LDLITINTB 4
            PUSHINT
            LDLITINT0
            PUSHLONG
            LDLITINT0
            PUSHLONG
            ChooseFont
        )"},
        // AbandonEditor (291) may leave out its 16-bit integer: 0.
        {"", "  AbandonEditor()", {}, "LDLITINT0\nPUSHINT\nAbandonEditor"},
        // VGotoXY (266): two 16-bit integers that may be left empty, which passes -1.
        {"", "  VGotoXY(, 5)", {}, "LDLITINT -1\nPUSHINT\nLDLITINTB 5\nPUSHINT\nVGotoXY"},
        {"", "  VGotoXY(5, )", {}, "LDLITINTB 5\nPUSHINT\nLDLITINT -1\nPUSHINT\nVGotoXY"},
        // SubStr (774) without its length passes 255; its string result goes to a temporary pushed
        // first, which a command below 1024 fills itself.
        {R"(string s[4] = "ab")", "  SubStr(s, 2)", {2, 0, 'a', 'b', 0, 0}, R"(
            FRAME 257
            LDADDRL -257
            PUSH
            LDADDRG 0x0000
            PUSHSTR
            LDLITINTB 2
            PUSHINT
            LDLITINT 255
            PUSHINT
            SubStr
        )"},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, PassingModesVariantsAndStringResults) {
    const Case cases[] = {
        // AbandonFile is command 329 without arguments, its variant 346 with one 32-bit argument.
        {"", "  AbandonFile()", {}, "AbandonFile"},
        {"", "  AbandonFile(2)", {}, "LDLITINTB 2\nPUSHLONG\nAbandonFile+"},
        // isAutoLoaded (1383) and its variant isAutoLoaded2 (1384), whose string goes through a
        // fresh 255-character buffer: the temporary's LDADDRL becomes PUSHBUF with the capacity.
        {"", "  isAutoLoaded()", {}, "isAutoLoaded"},
        {"", R"(  isAutoLoaded("ab"))", {}, R"(
            FRAME 257
            LDLITSTR "ab"
            PUSHBUF -257, 255
            isAutoLoaded2
        )"},
        // GetMarkedText (1034) leaves its string in ACC, copied into the pushed temporary by STSTR.
        {"", "  GetMarkedText()", {}, R"(
            FRAME 257
            LDADDRL -257
            PUSH
            GetMarkedText
            STSTR 255
        )"},
        // VersionStr (994) fills its own temporary of 23 characters (25 bytes of frame).
        {"", "  VersionStr()", {}, R"(
            FRAME 25
            LDADDRL -25
            PUSH
            VersionStr [assumed number]
        )"},
        // SetMenuBar (953) takes a menu or an integer variable; the variable's value is passed as
        // 32 bits.
        {"integer m = 2", "  SetMenuBar(m)", {2, 0, 0, 0}, R"(
            LDINTGB 0x0000
            PUSHLONG
            SetMenuBar [assumed number]
        )"},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, UnsupportedBuiltinsAreReportedAndCompilationGoesOn) {
    Compiled c = compile(quib(R"(
        register r
        proc P()
          Intr(5, r)
          FindNext()
        end
    )"));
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
    expect_failure(quib(R"(
        proc P()
          MsgBoxEx("ab")
        end
    )"), diagnostic_line(336, 2, 16, "',' expected"));
    expect_failure(quib(R"(
        proc P()
          Left(1, 2)
        end
    )"), diagnostic_line(336, 2, 9, "')' expected"));
    expect_failure(quib(R"(
        integer x
        proc P()
          HookDisplay(x)
        end
    )"), diagnostic_line(336, 3, 15, "'Proc' type expected"));
    expect_failure(quib(R"(
        proc P()
          Pos("a", "b", 1)
        end
    )"), diagnostic_line(336, 2, 15, "')' expected"));
    // A literal where the command writes its result back into a variable.
    expect_failure(quib(R"(
        proc P()
          GetDate(3)
        end
    )"), diagnostic_line(336, 2, 11, "Integer variable expected"));
    expect_failure(quib(R"(
        proc P()
          Ask("q", "x")
        end
    )"), diagnostic_line(336, 2, 12, "String variable expected"));
}

TEST_F(Calls, ProcCallsReferToTheirTargetDirectlyOrThroughTheGlobalTable) {
    // A (offset 0) is defined before B, C (offset 11) after it: each call of C leaves a global
    // reference at its operand (5 and 8), patched at the end.
    expect_code(quib(R"(
        forward proc C()
        proc A()
        end
        proc B()
          A()
          C()
          C()
        end
        proc C()
        end
    )"), R"(
        RET             ; A
        CALL P_0000     ; B
        CALL P_000B
        CALL P_000B
        RET
        RET             ; C
    )");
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
    expect_code(quib(R"(
        proc A()
        end
        proc P()
          Hook(2, A)
        end
    )"), R"(
        RET             ; A
        LDLITINTB 2     ; P
        PUSHINT
        LDLITINT 0
        PUSHINT
        Hook
        RET
    )");
    const codegen::FixupTable& global = codegen::jump_state.global;
    ASSERT_EQ(global.used, 1);
    EXPECT_EQ(global.entries[0].origin, 5);
    EXPECT_EQ(global.entries[0].destination, 0);
}

TEST_F(Calls, ProcArgumentsFollowTheParameterModes) {
    // Q's parameters pass an integer and a string by PUSH and a var string as its address and its
    // capacity. u is a global of capacity 10 at offset 0; Q lies at 12 (PARAMS 16, RET).
    const std::string q = quib(R"(
        string u[10]
        proc Q(integer a, string s, var string t)
        end
    )");
    const CodePart u = data_bytes(Bytes(12, 0));  // an empty length word and 10 characters
    const char* q_code = "PARAMS 16\nRET";
    expect_code(q + quib(R"(
        proc P()
          Q(1, "ab", u)
        end
    )"), {u, listing(q_code), listing(R"(
        PUSHLIT1
        LDLITSTR "ab"
        PUSH
        LDADDRG 0x0000
        PUSH
        LDLITINTB 10
        PUSH
        CALL P_000C
        RET
    )")});

    // A var string parameter passed on: the address from its slot (16), the capacity from the
    // hidden slot below it (12).
    expect_code(q + quib(R"(
        proc R(var string v)
          Q(1, "ab", v)
        end
    )"), {u, listing(q_code), listing(R"(
        PARAMS 8
        PUSHLIT1
        LDLITSTR "ab"
        PUSH
        LDINTLB 16
        PUSH
        LDINTLB 12
        PUSH
        CALL P_000C
        RET
    )")});
}

TEST_F(Calls, DllFunctionsTakeTheirArgumentsAfterDllArgs) {
    // The block holds its header (5 bytes), then F's entry record at offset 5 and the names; integer
    // and string parameters of a dll function are passed as 32 bits.
    Bytes block = {0x80, 10, 0, 0, 0, 0x20, 16, 0, 0, 0};
    append_text(block, std::string("k.dll\0F\0", 8));
    expect_code(quib(R"(
        dll "k.dll"
          integer proc F(integer a, string s)
        end
        proc P()
          F(2, "ab")
        end
    )"), {data_bytes(block), listing(R"(
        DLLARGS
        LDLITINTB 2
        PUSHLONG
        LDLITSTR "ab"
        PUSHLONG
        CALLDLL 0x0005
        RET
    )")});
}

TEST_F(Calls, AStringProcResultIsCopiedIntoATemporary) {
    // t = S(): t's address is pushed, then the temporary, and S's result is copied into it before
    // the assignment copies it into t. t takes 12 bytes at 0, S lies at 12.
    expect_code(quib(R"(
        string t[10]
        string proc S()
          return("ab")
        end
        proc P()
          t = S()
        end
    )"), {data_bytes(Bytes(12, 0)), listing(R"(
        LDLITSTR "ab"   ; S
        RET
        FRAME 257       ; P
        LDADDRG 0x0000
        PUSH
        LDADDRL -257
        PUSH
        CALL P_000C
        STSTR 255
        STSTR 10
        RET
    )")});
}

TEST_F(Calls, FormatListsJoinTheirItems) {
    // Write is 274, WriteLine 275, Message 335, FormatStrItem 787, FormatIntItem 788,
    // FormatField4 799, FormatField3 800. The first item is copied into a temporary, which the
    // others are appended to.
    const Case cases[] = {
        {"", "  WriteLine()", {}, "WriteLine"},
        {"", R"(  WriteLine("ab", 5))", {}, R"(
            FRAME 257
            LDLITSTR "ab"
            PUSH
            LDADDRL -257
            SWAP
            STSTR 255
            PUSH
            LDLITINTB 5
            PUSHLONG
            LDLITINT0
            FormatIntItem
            CATSTR 255
            Write
            WriteLine
        )"},
        // A semicolon is an item of one blank.
        {"", R"(  Write("a"; "b"))", {}, R"(
            FRAME 257
            LDLITSTR "a"
            PUSH
            LDADDRL -257
            SWAP
            STSTR 255
            PUSH
            LDLITSTR " "
            CATSTR 255
            PUSH
            LDLITSTR "b"
            CATSTR 255
            Write
        )"},
        {"", R"(  Message("ab"))", {}, "LDLITSTR \"ab\"\nMessage"},
        {"", R"(  Write("ab":10))", {}, R"(
            LDLITSTR "ab"
            PUSHSTR
            LDLITINTB 10
            FormatStrItem
            Write
        )"},
        {"", R"(  Write("ab":10:"*"))", {}, R"(
            LDLITSTR "ab"
            PUSHSTR
            LDLITINTB 10
            PUSH
            LDLITINTB 42    ; '*'
            FormatField3
            POP
            FormatStrItem
            Write
        )"},
        {"", R"(  Write(7:4:"0":2))", {}, R"(
            LDLITINTB 7
            PUSHLONG
            LDLITINTB 4
            PUSH
            LDLITINTB 48    ; '0'
            PUSH
            LDLITINTB 2
            FormatField4
            POP
            FormatField3
            POP
            FormatIntItem
            Write
        )"},
        // Format has no command: its value is the item's string. The text a format command made is
        // copied into a temporary, so that a later format item cannot change it.
        {"string t[20]", "  t = Format(3)", Bytes(22, 0), R"(
            FRAME 257
            LDADDRG 0x0000
            PUSH
            LDLITINTB 3
            PUSHLONG
            LDLITINT0
            FormatIntItem
            PUSH
            LDADDRL -257
            SWAP
            STSTR 255
            STSTR 20
        )"},
        // A string item without a width is the string itself: nothing to copy.
        {"string t[20]", "  t = Format(t)", Bytes(22, 0), R"(
            LDADDRG 0x0000
            PUSH
            LDADDRG 0x0000
            STSTR 20
        )"},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, ConfigurationVariablesAtRunTime) {
    const Case cases[] = {
        // BlockBegCol is read by command 525; Attr is set by command 514 and read by the next one.
        // No builtin has these numbers: the listing shows them as numbers.
        {"", "  Query(BlockBegCol)", {}, "cmd 525"},
        {"", "  Query(Attr)", {}, "cmd 515"},
        {"", "  Set(Attr, 7)", {}, "LDLITINTB 7\nPUSHLONG\ncmd 514"},
        // Stored variables by number: TabWidth 158, Insert 152, DefaultExt string number 15.
        {"", "  Query(TabWidth)", {}, "CFGGETINT 158"},
        {"", "  Set(tabwidth, 4)", {}, "LDLITINTB 4\nCFGSETINT 158"},
        {"", "  Toggle(Insert)", {}, "CFGTOGGLE 152"},
        // WordWrap (161) is a switch that macros toggle; Break (179) is named like the keyword.
        {"", "  Toggle(WordWrap)", {}, "CFGTOGGLE 161"},
        {"", "  Set(Break, 1)", {}, "LDLITINT1\nCFGSETINT 179"},
        {"", "  Query(break)", {}, "CFGGETINT 179"},
        {"", "  Query(DefaultExt)", {}, "CFGGETSTR 15"},
        {"", R"(  Set(DefaultExt, "cpp"))", {}, "LDLITSTR \"cpp\"\nCFGSETSTR 15"},
        // As the argument of AddTrailingSlash (862) the string is copied into a second temporary,
        // then passed in a fresh buffer of 255 (a third); the command fills the first itself.
        {"", "  AddTrailingSlash(Query(DefaultExt))", {}, R"(
            FRAME 771
            LDADDRL -257
            PUSH
            LDADDRL -514
            PUSH
            CFGGETSTR 15
            STSTR 255
            PUSHBUF -771, 255
            AddTrailingSlash
        )"},
    };
    for (const Case& k : cases) check(k);
}

TEST_F(Calls, ConfigurationNumbersInSystemMode) {
    const Case cases[] = {
        // cfgint and cfgstr give the numbers as constants.
        {"integer i", "  i = cfgint(TabWidth)", {0, 0, 0, 0}, "LDLITINT 158\nSTINTGB 0x0000"},
        {"integer i", "  i = cfgstr(DefaultExt)", {0, 0, 0, 0}, "LDLITINTB 15\nSTINTGB 0x0000"},
        {"integer i", "  i = cfgint(StartupVideoMode)", {0, 0, 0, 0}, "LDLITINTB 73\nSTINTGB 0x0000"},
        // QueryInt 768, SetInt 770 and SetStr 771 take the numbers at run time.
        {"", "  QueryInt(158)", {}, "LDLITINT 158\nPUSHLONG\nQueryInt"},
        {"", "  SetInt(158, 4)", {}, "LDLITINT 158\nPUSHLONG\nLDLITINTB 4\nSetInt"},
        {"", R"(  SetStr(15, "c"))", {}, "LDLITINTB 15\nPUSHLONG\nLDLITSTR \"c\"\nSetStr"},
    };
    for (const Case& k : cases) check(k, "main.si");
}

TEST_F(Calls, ConfigurationAccessThatIsRefused) {
    expect_failure(quib(R"(
        proc P()
          Set(BlockBegCol, 1)
        end
    )"), diagnostic_line(301, 2, 7, "Cannot Set 'BlockBegCol'"));
    expect_failure(quib(R"(
        proc P()
          Toggle(TabWidth)
        end
    )"), diagnostic_line(301, 2, 10, "Cannot Toggle 'TabWidth'"));
    expect_failure(quib(R"(
        proc P()
          Query(Nonsense)
        end
    )"), diagnostic_line(336, 2, 9, "configuration variable expected"));
    expect_failure(quib(R"(
        integer i
        proc P()
          i = cfgstr(TabWidth)
        end
    )"), diagnostic_line(347, 3, 14, "Invalid config string"), "main.si");

    // A variable the editor no longer uses is still accepted, with a warning.
    Compiled c = compile(quib(R"(
        proc P()
          Query(AnsiColor)
        end
    )"));
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.printed.find(diagnostic_line(108, 2, 9, "'AnsiColor' not used in the Win32 version. ")),
              std::string::npos)
        << c.printed;
}

}  // namespace
}  // namespace qbx::test
