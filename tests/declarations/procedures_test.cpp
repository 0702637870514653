// Procedures compiled from whole sources: parameter slots and signatures, the prologue and its
// removal, the end of a body, redeclarations, references ahead of a definition, dll tables and the
// refused binary blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/opcodes.h"
#include "tests/support/code_diff.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace codegen::op;

constexpr uint8_t d(int value) { return static_cast<uint8_t>(value & 0xFF); }

class Procedures : public CompileTest {
protected:
    // Compiles a source that must fail with `line` among the messages and no compiled file.
    Compiled expect_failure(const std::string& source, const std::string& line, const std::string& name = "main.s") {
        SCOPED_TRACE(source);
        Compiled c = compile(source, name);
        EXPECT_EQ(c.status, 2);
        EXPECT_FALSE(c.written);
        EXPECT_NE(c.printed.find(line), std::string::npos) << c.printed;
        return c;
    }
};

TEST_F(Procedures, ParametersTakeSlotsFromTheLastOneUp) {
    // t: capacity at 12, address at 16; s at 20; a at 24; 16 bytes of parameters. The call passes
    // a by value, s as a pushed address, t as its address and capacity.
    const Bytes code = code_of(
        "string buf[10]\n"
        "proc P(integer a, string s, var string t)\n  a = 1\n  t = s\nend\n"
        "proc Main()\n  P(5, \"xy\", buf)\nend\n");
    Bytes expected(12, 0);  // buf: length word and ten characters, at 0
    const Bytes p = {PARAMS, 16, 0,                                            // P at 12
                     LDLITINT1, STINTLB, 24,                                   // a = 1
                     LDINTLB, 16, PUSH, LDINTLB, 20, PUSH, LDINTLB, 12, STSTRV, // t = s
                     RET};
    const Bytes main = {LDLITINTB, 5, PUSH,                      //
                        LDLITSTR, 2, 0, 'x', 'y', PUSH,          //
                        LDADDRG, 0, 0, PUSH, LDLITINTB, 10, PUSH,  //
                        CALL, 12, 0, RET};
    EXPECT_EQ(code, join({expected, p, main}));
}

TEST_F(Procedures, TheFrameInstructionGoesWhenNothingNeedsIt) {
    struct Case {
        const char* source;
        Bytes code;
    };
    const Case cases[] = {
        {"proc Main()\nend\n", {RET}},
        {"proc P(integer a)\nend\n", {PARAMS, 4, 0, RET}},
        // Locals: i at -4, s (capacity 3) at -9.
        {"proc Main()\n  integer i = 2\n  string s[3]\n  i = i\nend\n",
         {FRAME, 9, 0, LDLITINTB, 2, STINTLB, d(-4), CLRSTR, d(-9), 0xFF, LDINTLB, d(-4), STINTLB, d(-4), RET}},
        {"proc P(integer a)\n  integer i\n  i = a\nend\n",
         {PARAMS, 4, 0, FRAME, 4, 0, LDINTLB, 12, STINTLB, d(-4), RET}},
        // A hidden slot alone needs a frame too; the loop's jump is unchanged by the frame.
        {"proc Main()\n  do 2 times\n  enddo\nend\n",
         {FRAME, 4, 0, LDLITINTB, 2, STINTLB, d(-4), LDINTLB, d(-4), DEC, STINTLB, d(-4), JNZS, d(-6), RET}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        expect_same_code(code_of(k.source), k.code);
    }
}

TEST_F(Procedures, ACallAheadOfTheDefinitionIsPatched) {
    // Main's FRAME goes, which moves its CALL operand from 4 to 1; Later lands at 4.
    expect_same_code(code_of("forward proc Later()\nproc Main()\n  Later()\nend\nproc Later()\nend\n"),
              (Bytes{CALL, 4, 0, RET, RET}));
}

TEST_F(Procedures, AResultMustBeReturned) {
    struct Case {
        const char* source;
        Bytes code;
        int warned_line;  // 0: no warning
    };
    const Case cases[] = {
        {"integer proc F()\nend\n", {RET}, 2},
        // A string proc that falls off its end returns the empty string.
        {"string proc S()\nend\n", {LDLITSTR, 0, 0, RET}, 2},
        {"integer proc F()\n  return(1)\nend\n", {LDLITINT1, RET}, 0},
        // The else branch's end is a jump target, so the last RET does not finish every path.
        {"integer proc F(integer a)\n  if a > 0 return(1) else return(2) endif\nend\n",
         {PARAMS, 4, 0, LDINTLB, 12, PUSH, LDLITINT0, GT, JZS, 5, LDLITINT1, RET, JMPS, 4, LDLITINTB, 2, RET, RET},
         3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        Compiled c = compile(k.source);
        EXPECT_TRUE(c.written) << c.printed;
        expect_same_code(c.code, k.code);
        const std::string warning = diagnostic_line(104, k.warned_line, 1, "Return value expected");
        if (k.warned_line != 0) {
            EXPECT_EQ(c.status, 1);
            EXPECT_NE(c.printed.find(warning), std::string::npos) << c.printed;
        } else {
            EXPECT_EQ(c.printed.find("Return value expected"), std::string::npos) << c.printed;
        }
    }
}

TEST_F(Procedures, RedeclarationsAndTheEndName) {
    expect_failure("forward proc P(integer a)\nproc P(string s)\nend\n",
                   diagnostic_line(217, 2, 6, "Error in redeclaration of 'P'"));
    expect_failure("integer proc Main()\n  return(0)\nend\n",
                   diagnostic_line(217, 1, 14, "Error in redeclaration of 'Main'"));
    expect_failure("proc P()\nend\nproc P()\nend\n", diagnostic_line(327, 3, 6, "duplicate identifier 'P'"));
    expect_failure("proc Main()\nend Other\n", diagnostic_line(336, 2, 5, "identifier 'Main' expected"));

    // The same parameter list again, and the name after `end` in any letter case, are accepted.
    for (const char* source : {"forward proc P(integer a)\nproc P(integer b)\nend\nproc Main()\n  P(1)\nend\n",
                               "proc Main()\nend MAIN\nproc Other()\nend Other\n"}) {
        SCOPED_TRACE(source);
        Compiled c = compile(source);
        EXPECT_LE(c.status, 1) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
    }
}

TEST_F(Procedures, ParameterListErrors) {
    expect_failure("proc P(foo a)\nend\n", diagnostic_line(325, 1, 8, "Invalid parameter type"));
    expect_failure("proc P(keydef k)\nend\n", diagnostic_line(325, 1, 8, "Invalid parameter type"));
    expect_failure("proc P(var keydef k)\nend\n", diagnostic_line(325, 1, 12, "Invalid parameter type"), "main.si");
    expect_failure("proc P(integer a,)\nend\n", diagnostic_line(333, 1, 18, "syntax error"));
    expect_failure("proc P(integer a, integer a)\nend\n", diagnostic_line(327, 1, 27, "duplicate identifier 'a'"));
    expect_failure("public proc P(integer a)\nend\n",
                   diagnostic_line(202, 1, 1, "Parameters not allowed for 'PUBLIC' procedures"));

    // System mode allows definition parameters and parameters on public procs.
    expect_same_code(code_of("proc P(keydef k)\nend\npublic proc Q(integer a)\nend\n", "main.si"),
              (Bytes{PARAMS, 4, 0, RET, PARAMS, 4, 0, RET}));
}

TEST_F(Procedures, DllBlocksLayDownAnEntryTable) {
    // Entries at 5 and 10; names from 15: the dll, then each entry's name.
    Bytes expected = {0xC0, 15, 0, 0, 0, 0x00, 26, 0, 0, 0, 0x20, 38, 0, 0, 0};
    append_text(expected, std::string("user32.dll\0MessageBeep\0Second\0", 30));
    expect_same_code(code_of("dll <user32.dll>\n  proc pascal Chime(integer n) : \"MessageBeep\"\n"
                      "  integer proc Second()\nend\n"),
              expected);

    // Brackets inside the string mark the header the same way and are not kept; a name without them
    // is kept whole with the plain header.
    struct Case {
        const char* name;
        uint8_t header;
        std::string kept;
    };
    const Case cases[] = {
        {"\"<user32.dll>\"", 0xC0, std::string("user32.dll\0", 11)},
        {"\"user32.dll\"", 0x80, std::string("user32.dll\0", 11)},
        {"\"<k.dll\"", 0x80, std::string("<k.dll\0", 7)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The entry at 5; names from 10: the dll, then "Beep".
        const auto entry_name = static_cast<uint8_t>(10 + k.kept.size());
        Bytes bytes = {k.header, 10, 0, 0, 0, 0x20, entry_name, 0, 0, 0};
        append_text(bytes, k.kept + std::string("Beep\0", 5));
        expect_same_code(code_of(std::string("dll ") + k.name + "\n  proc Beep()\nend\n"), bytes);
    }
}

TEST_F(Procedures, DllParametersPassByTheirModes) {
    // F's entry at 5, names at 10 ("k.dll", "F"), buf at 18, Main at 25.
    Bytes expected = {0x80, 10, 0, 0, 0, 0x20, 16, 0, 0, 0};
    append_text(expected, std::string("k.dll\0F\0", 8));
    append_zeros(expected, 7);
    const Bytes main = {DLLARGS,                                 //
                        LDLITINT1, PUSHBYTE,                     // a : byte
                        LDLITINTB, 2, PUSHLONG,                  // b
                        LDLITSTR, 2, 0, 'a', 'b', INC, INC, PUSHLONG,  // s : strptr
                        LDADDRG, 18, 0, PUSHLONG, LDLITINTB, 5, PUSHINT,  // var string t
                        CALLDLL, 5, 0, RET};
    expect_same_code(code_of("dll \"k.dll\"\n  proc F(integer a : byte, integer b, string s : strptr, var string t)\nend\n"
                      "string buf[5]\nproc Main()\n  F(1, 2, \"ab\", buf)\nend\n"),
              join({expected, main}));
}

TEST_F(Procedures, RefusedAndUnknownModifiers) {
    // A refused modifier passes the string as strptr does.
    Compiled c = expect_failure("dll \"k.dll\"\n  proc F(string s : STRREF)\nend\nproc Main()\n  F(\"ab\")\nend\n",
                                diagnostic_line(230, 2, 21, "Incompatible modifier 'STRREF'"));
    Bytes expected = {0x80, 10, 0, 0, 0, 0x20, 16, 0, 0, 0};
    append_text(expected, std::string("k.dll\0F\0", 8));
    const Bytes main = {DLLARGS, LDLITSTR, 2, 0, 'a', 'b', INC, INC, PUSHLONG, CALLDLL, 5, 0, RET};
    expect_same_code(c.code, join({expected, main}));

    expect_failure("dll \"k.dll\"\n  proc F(integer n : huge)\nend\n",
                   diagnostic_line(335, 2, 22, "Undefined symbol 'huge' encountered"));
}

TEST_F(Procedures, BinaryBlocksAreRefusedButRead) {
    // x, padding to 16, the word 0x1234; P's entry lies 2 bytes into the block, where Main begins.
    Compiled c = expect_failure("integer x = 1\nbinary\n  0x1234\n  proc P() : 2\nend\nproc Main()\n  P()\nend\n",
                                diagnostic_line(227, 2, 1, "'Binary' not supported in the Win32 version. "));
    Bytes expected = {1, 0, 0, 0};
    expected.insert(expected.end(), 12, 0x90);
    expected.insert(expected.end(), {0x34, 0x12, DLLARGS, CALLDLL, 18, 0, RET});
    expect_same_code(c.code, expected);

    // A file's bytes, found beside the source; Q's entry lies 1 byte into them.
    write_file("blob.bin", std::string("\x01\x02\x03\x04\x05", 5));
    c = expect_failure("binary [\"blob.bin\"]\n  proc Q() : 1\nend\nproc Main()\n  Q()\nend\n",
                       diagnostic_line(227, 1, 1, "'Binary' not supported in the Win32 version. "));
    expect_same_code(c.code, (Bytes{1, 2, 3, 4, 5, DLLARGS, CALLDLL, 1, 0, RET}));
}

}  // namespace
}  // namespace qbx::test
