// The string and number commands, each row the items of one Message and the line it prints, all
// rows run as one program; and a repeat count loop (LOOPB) in a hand-made image, since no repeatable
// command is one the interpreter carries out.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bytecode/opcodes.h"
#include "tests/vm/run_fixture.h"

namespace qbx::test {
namespace {

struct Row {
    const char* items;
    const char* line;
};

class Builtins : public RunTest {
protected:
    void expect_lines(std::initializer_list<Row> rows) {
        std::string source = "proc Main()\n";
        for (const Row& r : rows) source += std::string("  Message(") + r.items + ")\n";
        source += "end\n";
        std::istringstream printed(output_of(source));
        std::string line;
        for (const Row& r : rows) {
            std::getline(printed, line);
            EXPECT_EQ(line, r.line) << r.items;
        }
        EXPECT_FALSE(std::getline(printed, line)) << "more lines than rows";
    }
};

TEST_F(Builtins, StrWritesTheValueInItsBase) {
    expect_lines({
        {"str(255, 2)", "11111111"},
        {"str(255, 16)", "FF"},
        {"str(255, 36)", "73"},
        {"str(255, 37)", "255"},
        {"str(-1, 16)", "FFFFFFFF"},
        {"str(-255)", "-255"},
        {"str(-1, 1)", "-1"},
        {"str(-2147483647 - 1)", "-2147483648"},
    });
}

TEST_F(Builtins, ValReadsBlanksSignAndDigits) {
    expect_lines({
        {"Val(\"  +42\")", "42"},
        {"Val(\"12ab\")", "12"},
        {"Val(\" 1 2\")", "1"},
        {"Val(\"x\")", "0"},
        {"Val(\"-\")", "0"},
        {"Val(\"2147483648\")", "-2147483648"},
        {"Val(\"777\", 8)", "511"},
        {"Val(\"zZ\", 36)", "1295"},
        {"Val(\"-ff\", 16)", "-255"},
        {"Val(\"19\", 1)", "19"},
    });
}

TEST_F(Builtins, StringCommandsCountPositionsFromOne) {
    expect_lines({
        {"SubStr(\"hello\", 2, 3)", "ell"},
        {"SubStr(\"hello\", 4)", "lo"},
        {"SubStr(\"hello\", 0, 2)", "h"},
        {"SubStr(\"hello\", 9, 2), \"|\"", "|"},
        {"SubStr(\"hello\", 2, -1), \"|\"", "|"},
        {"LeftStr(\"hello\", 2)", "he"},
        {"LeftStr(\"hello\", 0), \"|\"", "|"},
        {"LeftStr(\"hi\", 5)", "hi"},
        {"RightStr(\"hello\", 3)", "llo"},
        {"RightStr(\"hi\", 9)", "hi"},
        {"RightStr(\"hi\", -1), \"|\"", "|"},
        {"Pos(\"l\", \"hello\"), Pos(\"lo\", \"hello\"), Pos(\"x\", \"hello\"), Pos(\"\", \"hello\"),"
         " Pos(\"hello!\", \"hello\")",
         "34000"},
        {"Upper(\"aBc1-z\"), Lower(\"AbC[Z]\")", "ABC1-Zabc[z]"},
        {"\"[\", Trim(\"  a b  \"), \"][\", LTrim(\"  a b  \"), \"][\", RTrim(\"  a b  \"), \"][\", Trim(\"   \"), \"]\"",
         "[a b][a b  ][  a b][]"},
        {"InsStr(\"XY\", \"abc\", 2), \" \", InsStr(\"XY\", \"abc\", 9), \" \", InsStr(\"XY\", \"abc\", 0)",
         "aXYbc abcXY XYabc"},
        {"DelStr(\"abcdef\", 2, 3), \" \", DelStr(\"abc\", 0, 2), \" \", DelStr(\"abc\", 3, 9), \" \","
         " DelStr(\"abc\", 2, 0)",
         "aef bc ab abc"},
        {"CmpiStr(\"abc\", \"ABC\"), CmpiStr(\"abc\", \"abd\"), CmpiStr(\"b\", \"A\"), CmpiStr(\"ab\", \"ABC\")",
         "0-11-1"},
        {"isDigit(\"5\"), isDigit(\"a\"), isAlpha(\"q\"), isUpper(\"q\"), isLower(\"q\"), isHexDigit(\"F\"),"
         " isWhite(\" \")",
         "1010111"},
    });
}

// Each call takes its own arguments from the end of those passed: Pos and Val run while SubStr's
// string waits.
TEST_F(Builtins, NestedCallsTakeTheirOwnArguments) {
    expect_lines({{"SubStr(\"abcdef\", Pos(\"c\", \"abc\"), Val(\"2\"))", "cd"}});
}

TEST_F(Builtins, CommandsOutsideTheInterpreterStopTheRunByName) {
    // Main at 0: LDLITSTR "before" (9 bytes), Message (2 bytes), then Up, command 101, at 11.
    std::string output;
    const vm::RunResult r = run_source("proc Main()\n  Message(\"before\")\n  Up()\nend\n", output);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "'Up' is not available in the interpreter");
    EXPECT_EQ(r.offset, 11u);
    EXPECT_EQ(output, "before\n");
}

// PUSH the count, Write (command 274: 248 - 247 = 1, then 18), LOOPB back onto the Write.
TEST(RepeatCount, LoopbRunsTheCommandCountTimes) {
    using namespace bytecode::op;
    struct Case {
        int8_t count;
        const char* output;
    };
    for (const Case& c : {Case{3, "xxx\n"}, Case{1, "x\n"}, Case{-2, "x\n"}}) {
        const std::vector<uint8_t> code = {
            LDLITINTB, static_cast<uint8_t>(c.count), PUSH,  // 0, 2
            LDLITSTR, 1, 0, 'x',                             // 3: ACC = 4
            248, 18,                                         // 7: Write
            LOOPB, 0xFD,                                     // 9: field 10, 10 - 3 = 7
            RET};                                            // 11
        std::string output;
        const vm::RunResult r = vm::run_code(code, 0, output);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(output, c.output) << int{c.count};
    }
}

}  // namespace
}  // namespace qbx::test
