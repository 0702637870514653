// Procedures compiled from whole sources: parameter slots and signatures, the prologue and its
// removal, the end of a body, redeclarations, references ahead of a definition, dll tables and the
// refused binary blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;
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
    expect_code(quib(R"(
        string buf[10]
        proc P(integer a, string s, var string t)
          a = 1
          t = s
        end
        proc Main()
          P(5, "xy", buf)
        end
    )"), {data_bytes(Bytes(12, 0)),  // buf: length word and ten characters, at 0
          listing(R"(
            PARAMS 16       ; P at 12
            LDLITINT1       ; a = 1
            STINTLB 24
            LDINTLB 16      ; t = s
            PUSH
            LDINTLB 20
            PUSH
            LDINTLB 12
            STSTRV
            RET
            LDLITINTB 5     ; Main
            PUSH
            LDLITSTR "xy"
            PUSH
            LDADDRG 0x0000
            PUSH
            LDLITINTB 10
            PUSH
            CALL P_000C
            RET
          )")});
}

TEST_F(Procedures, TheFrameInstructionGoesWhenNothingNeedsIt) {
    struct Case {
        std::string source;
        const char* code;
    };
    const Case cases[] = {
        {quib(R"(
            proc Main()
            end
         )"), "RET"},
        {quib(R"(
            proc P(integer a)
            end
         )"), "PARAMS 4\nRET"},
        // Locals: i at -4, s (capacity 3) at -9.
        {quib(R"(
            proc Main()
              integer i = 2
              string s[3]
              i = i
            end
         )"), R"(
            FRAME 9
            LDLITINTB 2
            STINTLB -4
            CLRSTR -9
            LDINTLB -4
            STINTLB -4
            RET
        )"},
        {quib(R"(
            proc P(integer a)
              integer i
              i = a
            end
         )"), R"(
            PARAMS 4
            FRAME 4
            LDINTLB 12
            STINTLB -4
            RET
        )"},
        // A hidden slot alone needs a frame too; the loop's jump is unchanged by the frame.
        {quib(R"(
            proc Main()
              do 2 times
              enddo
            end
         )"), R"(
            FRAME 4
            LDLITINTB 2
            STINTLB -4
        L_0007:
            LDINTLB -4
            DEC
            STINTLB -4
            JNZS L_0007
            RET
        )"},
    };
    for (const Case& k : cases) expect_code(k.source, k.code);
}

TEST_F(Procedures, ACallAheadOfTheDefinitionIsPatched) {
    // Main's FRAME goes, which moves its CALL operand from 4 to 1; Later lands at 4.
    expect_code(quib(R"(
        forward proc Later()
        proc Main()
          Later()
        end
        proc Later()
        end
    )"), R"(
        CALL P_0004
        RET
        RET             ; Later
    )");
}

TEST_F(Procedures, AResultMustBeReturned) {
    struct Case {
        std::string source;
        const char* code;
        int warned_line;  // 0: no warning
    };
    const Case cases[] = {
        {quib(R"(
            integer proc F()
            end
         )"), "RET", 2},
        // A string proc that falls off its end returns the empty string.
        {quib(R"(
            string proc S()
            end
         )"), R"(
            LDLITSTR ""
            RET
        )", 2},
        {quib(R"(
            integer proc F()
              return(1)
            end
         )"), "LDLITINT1\nRET", 0},
        // The else branch's end is a jump target, so the last RET does not finish every path.
        {quib(R"(
            integer proc F(integer a)
              if a > 0 return(1) else return(2) endif
            end
         )"), R"(
            PARAMS 4
            LDINTLB 12
            PUSH
            LDLITINT0
            GT
            JZS L_000E
            LDLITINT1
            RET
            JMPS L_0011
        L_000E:
            LDLITINTB 2
            RET
        L_0011:
            RET
        )", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        Compiled c = compile(k.source);
        EXPECT_TRUE(c.written) << c.printed;
        expect_listing(c.code, k.code);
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
    expect_failure(quib(R"(
        forward proc P(integer a)
        proc P(string s)
        end
    )"), diagnostic_line(217, 2, 6, "Error in redeclaration of 'P'"));
    expect_failure(quib(R"(
        integer proc Main()
          return(0)
        end
    )"), diagnostic_line(217, 1, 14, "Error in redeclaration of 'Main'"));
    expect_failure(quib(R"(
        proc P()
        end
        proc P()
        end
    )"), diagnostic_line(327, 3, 6, "duplicate identifier 'P'"));
    expect_failure(quib(R"(
        proc Main()
        end Other
    )"), diagnostic_line(336, 2, 5, "identifier 'Main' expected"));

    // The same parameter list again, and the name after `end` in any letter case, are accepted.
    const std::string sources[] = {quib(R"(
        forward proc P(integer a)
        proc P(integer b)
        end
        proc Main()
          P(1)
        end
    )"), quib(R"(
        proc Main()
        end MAIN
        proc Other()
        end Other
    )")};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        Compiled c = compile(source);
        EXPECT_LE(c.status, 1) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
    }
}

TEST_F(Procedures, ParameterListErrors) {
    expect_failure(quib(R"(
        proc P(foo a)
        end
    )"), diagnostic_line(325, 1, 8, "Invalid parameter type"));
    expect_failure(quib(R"(
        proc P(keydef k)
        end
    )"), diagnostic_line(325, 1, 8, "Invalid parameter type"));
    expect_failure(quib(R"(
        proc P(var keydef k)
        end
    )"), diagnostic_line(325, 1, 12, "Invalid parameter type"), "main.si");
    expect_failure(quib(R"(
        proc P(integer a,)
        end
    )"), diagnostic_line(333, 1, 18, "syntax error"));
    expect_failure(quib(R"(
        proc P(integer a, integer a)
        end
    )"), diagnostic_line(327, 1, 27, "duplicate identifier 'a'"));
    expect_failure(quib(R"(
        public proc P(integer a)
        end
    )"), diagnostic_line(202, 1, 1, "Parameters not allowed for 'PUBLIC' procedures"));

    // System mode allows definition parameters and parameters on public procs.
    expect_code(quib(R"(
        proc P(keydef k)
        end
        public proc Q(integer a)
        end
    )"), R"(
        PARAMS 4        ; P
        RET
        PARAMS 4        ; Q
        RET
    )", "main.si");
}

TEST_F(Procedures, DllBlocksLayDownAnEntryTable) {
    // Entries at 5 and 10; names from 15: the dll, then each entry's name.
    Bytes expected = {0xC0, 15, 0, 0, 0, 0x00, 26, 0, 0, 0, 0x20, 38, 0, 0, 0};
    append_text(expected, std::string("user32.dll\0MessageBeep\0Second\0", 30));
    expect_code(quib(R"(
        dll <user32.dll>
          proc pascal Chime(integer n) : "MessageBeep"
          integer proc Second()
        end
    )"), {data_bytes(expected)});

    // Brackets inside the string mark the header the same way and are not kept; a name without them
    // is kept whole with the plain header.
    struct Case {
        const char* name;
        uint8_t header;
        std::string kept;
    };
    const Case cases[] = {
        {R"("<user32.dll>")", 0xC0, std::string("user32.dll\0", 11)},
        {R"("user32.dll")", 0x80, std::string("user32.dll\0", 11)},
        {R"("<k.dll")", 0x80, std::string("<k.dll\0", 7)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The entry at 5; names from 10: the dll, then "Beep".
        const auto entry_name = static_cast<uint8_t>(10 + k.kept.size());
        Bytes bytes = {k.header, 10, 0, 0, 0, 0x20, entry_name, 0, 0, 0};
        append_text(bytes, k.kept + std::string("Beep\0", 5));
        expect_code(std::string("dll ") + k.name + "\n  proc Beep()\nend\n", {data_bytes(bytes)});
    }
}

TEST_F(Procedures, DllParametersPassByTheirModes) {
    // F's entry at 5, names at 10 ("k.dll", "F"), buf at 18, Main at 25.
    Bytes expected = {0x80, 10, 0, 0, 0, 0x20, 16, 0, 0, 0};
    append_text(expected, std::string("k.dll\0F\0", 8));
    append_zeros(expected, 7);
    expect_code(quib(R"(
        dll "k.dll"
          proc F(integer a : byte, integer b, string s : strptr, var string t)
        end
        string buf[5]
        proc Main()
          F(1, 2, "ab", buf)
        end
    )"), {data_bytes(expected), listing(R"(
        DLLARGS
        LDLITINT1           ; a : byte
        PUSHBYTE
        LDLITINTB 2         ; b
        PUSHLONG
        LDLITSTR "ab"       ; s : strptr
        INC
        INC
        PUSHLONG
        LDADDRG 0x0012      ; var string t
        PUSHLONG
        LDLITINTB 5
        PUSHINT
        CALLDLL 0x0005
        RET
    )")});
}

TEST_F(Procedures, RefusedAndUnknownModifiers) {
    // A refused modifier passes the string as strptr does.
    Compiled c = expect_failure(quib(R"(
        dll "k.dll"
          proc F(string s : STRREF)
        end
        proc Main()
          F("ab")
        end
    )"), diagnostic_line(230, 2, 21, "Incompatible modifier 'STRREF'"));
    Bytes expected = {0x80, 10, 0, 0, 0, 0x20, 16, 0, 0, 0};
    append_text(expected, std::string("k.dll\0F\0", 8));
    expect_listing(c.code, {data_bytes(expected), listing(R"(
        DLLARGS
        LDLITSTR "ab"
        INC
        INC
        PUSHLONG
        CALLDLL 0x0005
        RET
    )")});

    expect_failure(quib(R"(
        dll "k.dll"
          proc F(integer n : huge)
        end
    )"), diagnostic_line(335, 2, 22, "Undefined symbol 'huge' encountered"));
}

TEST_F(Procedures, BinaryBlocksAreRefusedButRead) {
    // x, padding to 16, the word 0x1234; P's entry lies 2 bytes into the block, where Main begins.
    Compiled c = expect_failure(quib(R"(
        integer x = 1
        binary
          0x1234
          proc P() : 2
        end
        proc Main()
          P()
        end
    )"), diagnostic_line(227, 2, 1, "'Binary' not supported in the Win32 version. "));
    Bytes expected = {1, 0, 0, 0};
    expected.insert(expected.end(), 12, 0x90);
    expected.insert(expected.end(), {0x34, 0x12});
    expect_listing(c.code, {data_bytes(expected), listing("DLLARGS\nCALLDLL 0x0012\nRET")});

    // A file's bytes, found beside the source; Q's entry lies 1 byte into them.
    write_file("blob.bin", std::string("\x01\x02\x03\x04\x05", 5));
    c = expect_failure(quib(R"(
        binary ["blob.bin"]
          proc Q() : 1
        end
        proc Main()
          Q()
        end
    )"), diagnostic_line(227, 1, 1, "'Binary' not supported in the Win32 version. "));
    expect_listing(c.code, {data_bytes({1, 2, 3, 4, 5}), listing("DLLARGS\nCALLDLL 0x0001\nRET")});
}

}  // namespace
}  // namespace qbx::test
