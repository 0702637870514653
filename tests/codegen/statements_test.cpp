// Statements compiled from whole sources: the code shape of every statement form after its jumps are
// shortened, the loop targets of break and continue, and the messages of misplaced or missing words.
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

// A displacement or frame offset as its operand byte.
constexpr uint8_t d(int value) { return static_cast<uint8_t>(value & 0xFF); }

// Two global integers lie before every body: a at offset 0, b at offset 4.
constexpr uint8_t A = 0, B = 4;
constexpr int globals_size = 8;

struct Shape {
    const char* what;
    const char* statements;
    Bytes body;  // Main's code, RET included
};

class Statements : public CompileTest {
protected:
    // Main's code when `statements` are its body.
    Bytes body_of(const std::string& statements, const std::string& name = "main.s") {
        Compiled c = compile("integer a, b\nproc Main()\n" + statements + "\nend\n", name);
        EXPECT_LE(c.status, 1) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
        if (c.code.size() < globals_size) return {};
        return Bytes(c.code.begin() + globals_size, c.code.end());
    }

    void check(const Shape& k, const std::string& name = "main.s") {
        SCOPED_TRACE(k.what);
        expect_same_code(body_of(k.statements, name), k.body);
    }

    // A body that must fail with `line` among the messages, leaving no compiled file.
    void expect_failure(const std::string& statements, const std::string& line) {
        SCOPED_TRACE(statements);
        Compiled c = compile("integer a, b\nproc Main()\n" + statements + "\nend\n");
        EXPECT_EQ(c.status, 2);
        EXPECT_FALSE(c.written);
        EXPECT_NE(c.printed.find(line), std::string::npos) << c.printed;
    }
};

TEST_F(Statements, ConditionalsJumpPastTheWholeChain) {
    const Shape shapes[] = {
        {"if alone", "if a > 5 b = 1 endif",
         {LDINTGB, A, PUSH, LDLITINTB, 5, GT, JZS, 4, LDLITINT1, STINTGB, B, RET}},
        // JZ, JMP, JZ, JMP: both JMPs land after the chain, each JZ on the next test.
        {"if elseif else", "if a > 5 b = 1 elseif a > 6 b = 2 else b = 3 endif",
         {LDINTGB, A, PUSH, LDLITINTB, 5, GT, JZS, 6,  //
          LDLITINT1, STINTGB, B, JMPS, 19,             //
          LDINTGB, A, PUSH, LDLITINTB, 6, GT, JZS, 7,  //
          LDLITINTB, 2, STINTGB, B, JMPS, 5,           //
          LDLITINTB, 3, STINTGB, B, RET}},
        // A failed last test falls out of the chain.
        {"if elseif", "if a > 5 b = 1 elseif a > 6 b = 2 endif",
         {LDINTGB, A, PUSH, LDLITINTB, 5, GT, JZS, 6,  //
          LDLITINT1, STINTGB, B, JMPS, 13,             //
          LDINTGB, A, PUSH, LDLITINTB, 6, GT, JZS, 5,  //
          LDLITINTB, 2, STINTGB, B, RET}},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, LoopsTestAndJumpBack) {
    const Shape shapes[] = {
        {"while", "while a < 5 a = a + 1 endwhile",
         {LDINTGB, A, PUSH, LDLITINTB, 5, LT, JZS, 8, LDINTGB, A, INC, STINTGB, A, JMPS, d(-14), RET}},
        {"repeat", "repeat a = a + 1 until a > 3",
         {LDINTGB, A, INC, STINTGB, A, LDINTGB, A, PUSH, LDLITINTB, 3, GT, JZS, d(-12), RET}},
        // The test before the break jumps straight back to the top: it lands on the loop's own JMP.
        {"loop with break", "loop a = a + 1 if a > 3 break endif endloop",
         {LDINTGB, A, INC, STINTGB, A, LDINTGB, A, PUSH, LDLITINTB, 3, GT, JZS, d(-12), JMPS, 3, JMPS, d(-16),
          RET}},
        {"break leaves a repeat", "repeat break until a > 1",
         {JMPS, 8, LDINTGB, A, PUSH, LDLITINT1, GT, JZS, d(-8), RET}},
        // continue inside repeat belongs to the enclosing while: it goes to the while's test.
        {"continue in repeat in while", "while a < 9 repeat continue until a > 1 endwhile",
         {LDINTGB, A, PUSH, LDLITINTB, 9, LT, JZS, 12, JMPS, d(-9), LDINTGB, A, PUSH, LDLITINT1, GT, JZS, d(-8),
          JMPS, d(-18), RET}},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, DoTimesCountsInAHiddenSlot) {
    const Shape shapes[] = {
        // A positive constant count needs no test before the first round.
        {"constant count", "do 3 times a = a + 1 enddo",
         {FRAME, 4, 0, LDLITINTB, 3, STINTLB, d(-4),      //
          LDINTGB, A, INC, STINTGB, A,                    //
          LDINTLB, d(-4), DEC, STINTLB, d(-4), JNZS, d(-11), RET}},
        {"variable count", "do b times a = a + 1 enddo",
         {FRAME, 4, 0, LDINTGB, B, STINTLB, d(-4),        //
          PUSH, LDLITINT0, SWAP, LT, JZS, 13,             //
          LDINTGB, A, INC, STINTGB, A,                    //
          LDINTLB, d(-4), DEC, STINTLB, d(-4), JNZS, d(-11), RET}},
        // A count that is not positive is tested like a variable one.
        {"zero count", "do 0 times a = 1 enddo",
         {FRAME, 4, 0, LDLITINT0, STINTLB, d(-4),         //
          PUSH, LDLITINT0, SWAP, LT, JZS, 11,             //
          LDLITINT1, STINTGB, A,                          //
          LDINTLB, d(-4), DEC, STINTLB, d(-4), JNZS, d(-9), RET}},
        // continue ends the round through the decrement, not at the top.
        {"continue", "do 2 times if a > 1 continue endif a = a + 1 enddo",
         {FRAME, 4, 0, LDLITINTB, 2, STINTLB, d(-4),                 //
          LDINTGB, A, PUSH, LDLITINT1, GT, JZS, 3, JMPS, 6,          //
          LDINTGB, A, INC, STINTGB, A,                               //
          LDINTLB, d(-4), DEC, STINTLB, d(-4), JNZS, d(-20), RET}},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, ForKeepsItsLimitAndStepInHiddenSlots) {
    const Shape shapes[] = {
        {"to", "for a = 1 to 3 b = b + a endfor",
         {FRAME, 4, 0, LDLITINT1, STINTGB, A, LDLITINTB, 3, STINTLB, d(-4), LDINTGB, A,  //
          PUSH, LDINTLB, d(-4), SWAP, LT, JNZS, 16,                                       //
          LDINTGB, B, PUSH, LDINTGB, A, ADD, STINTGB, B,                                  //
          LDINTGB, A, INC, STINTGB, A, JMPS, d(-21), RET}},
        {"downto by", "for a = 3 downto 1 by 2 b = b + a endfor",
         {FRAME, 8, 0, LDLITINTB, 3, STINTGB, A, LDLITINT1, STINTLB, d(-4), LDLITINTB, 2, STINTLB, d(-8),  //
          LDINTGB, A,                                                                                     //
          PUSH, LDINTLB, d(-4), LT, JNZS, 19,                                                             //
          LDINTGB, B, PUSH, LDINTGB, A, ADD, STINTGB, B,                                                  //
          LDINTGB, A, PUSH, LDINTLB, d(-8), SUB, STINTGB, A, JMPS, d(-23), RET}},
        // continue goes through the step and then the test.
        {"continue", "for a = 1 to 2 continue endfor",
         {FRAME, 4, 0, LDLITINT1, STINTGB, A, LDLITINTB, 2, STINTLB, d(-4), LDINTGB, A,  //
          PUSH, LDINTLB, d(-4), SWAP, LT, JNZS, 10,                                       //
          JMPS, 1,                                                                        //
          LDINTGB, A, INC, STINTGB, A, JMPS, d(-15), RET}},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, ForStoresThroughAVarParameter) {
    // v lies at frame offset 12 and holds the caller's integer's address.
    Compiled c = compile("proc P(var integer v)\n  for v = 1 to 2\n  endfor\nend\n");
    EXPECT_LE(c.status, 1) << c.printed;
    const Bytes expected = {PARAMS, 4, 0, FRAME, 4, 0,                     //
                            LDINTLB, 12, PUSH, LDLITINT1, STINTIND,       // v = 1
                            LDLITINTB, 2, STINTLB, d(-4),                 // the limit
                            LDINTLB, 12, LDINTIND,                        //
                            PUSH, LDINTLB, d(-4), SWAP, LT, JNZS, 11,     // the test
                            LDINTLB, 12, PUSH, LDINTLB, 12, LDINTIND, INC, STINTIND, JMPS, d(-16), RET};
    EXPECT_EQ(c.code, expected);
}

TEST_F(Statements, CaseTestsEachValueOnACopyOfTheSelector) {
    const Shape shapes[] = {
        {"values, range and otherwise", "case a when 1, 2 b = 1 when 5..9 b = 2 otherwise b = 3 endcase",
         {LDINTGB, A, PUSH,                                                        //
          DUP, LDLITINT1, SWAP, EQ, JNZS, 8,                                       // 1: on to the clause
          DUP, LDLITINTB, 2, SWAP, EQ, JZS, 7,                                     // 2: else the next clause
          POP, LDLITINT1, STINTGB, B, JMPS, 26,                                    //
          DUP, LDLITINTB, 5, LT, JNZS, 15,                                         // below 5
          DUP, LDLITINTB, 9, SWAP, LT, JNZS, 8,                                    // above 9
          POP, LDLITINTB, 2, STINTGB, B, JMPS, 6,                                  //
          POP, LDLITINTB, 3, STINTGB, B, RET}},
        // A selector below a range that a comma follows is still tested against the next value.
        {"range then value", "case a when 5..9, 1 b = 1 endcase",
         {LDINTGB, A, PUSH,                            //
          DUP, LDLITINTB, 5, LT, JNZS, 8,              // below 5: on to the value 1
          DUP, LDLITINTB, 9, SWAP, LT, JZS, 7,         // not above 9: the clause
          DUP, LDLITINT1, SWAP, EQ, JZS, 7,            //
          POP, LDLITINT1, STINTGB, B, JMPS, 2,         //
          POP, RET}},
    };
    for (const Shape& k : shapes) check(k);
}

// `and`, `or`, `== 0` and `<> 0` leave a value marked boolean; an assignment makes it 0 or 1, another
// operator makes its operand 0 or 1, and a return, a format item or a condition take it as it is.
TEST_F(Statements, TheBooleanMarkAtEachConsumer) {
    const Shape shapes[] = {
        {"an operand of SUB", "b = a - (b mod 4 == 0)",
         {LDINTGB, A, PUSH, LDINTGB, B, PUSH, LDLITINTB, 4, MOD, NOT, TOBOOL, SUB, STINTGB, B, RET}},
        {"assigned == 0", "b = a == 0", {LDINTGB, A, NOT, TOBOOL, STINTGB, B, RET}},
        {"assigned or", "b = a or b", {LDINTGB, A, JNZS, 3, LDINTGB, B, TOBOOL, STINTGB, B, RET}},
        // Message (335) of one number item: PUSHLONG, width 0, FormatIntItem (788).
        {"a format item", "Message(a <> 0)", {LDINTGB, A, PUSHLONG, LDLITINT0, 250, 20, 248, 79, RET}},
        // The first JZ lands on the second and goes on to its target.
        {"a condition", "if a and b halt endif", {LDINTGB, A, JZS, 6, LDINTGB, B, JZS, 2, HALT, RET}},
    };
    for (const Shape& k : shapes) check(k);

    Compiled c = compile("integer a, b\ninteger proc F()\n  return(a or b)\nend\n");
    EXPECT_LE(c.status, 1) << c.printed;
    Bytes expected(globals_size, 0);
    expected.insert(expected.end(), {LDINTGB, A, JNZS, 3, LDINTGB, B, RET});
    EXPECT_EQ(c.code, expected);
}

TEST_F(Statements, ReturnGotoLabelsAndHalt) {
    const Shape shapes[] = {
        {"return", "return()", {RET}},
        {"halt", "halt", {HALT, RET}},
        {"goto ahead", "goto done\na = 1\ndone:\nb = 2",
         {JMPS, 4, LDLITINT1, STINTGB, A, LDLITINTB, 2, STINTGB, B, RET}},
        {"goto back", "top:\na = a + 1\nif a < 3 goto top endif",
         {LDINTGB, A, INC, STINTGB, A, LDINTGB, A, PUSH, LDLITINTB, 3, LT, JZS, 3, JMPS, d(-14), RET}},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, ReturnRunsCleanUpStatementsInSystemMode) {
    // The value is computed, kept on the stack while the statements run, and returned.
    Compiled c = compile("integer a, b\ninteger proc F()\n  return(a, b = 1)\nend\n", "main.si");
    EXPECT_LE(c.status, 1) << c.printed;
    EXPECT_EQ(c.printed.find("Return value expected"), std::string::npos) << c.printed;
    Bytes expected(globals_size, 0);
    expected.insert(expected.end(), {LDINTGB, A, PUSH, LDLITINT1, STINTGB, B, POP, RET});
    EXPECT_EQ(c.code, expected);
}

TEST_F(Statements, ALoopWithoutAWayOutIsNoted) {
    // Line 3 holds the outer loop, line 4 the inner one; only the outer one lacks an exit of its own.
    Compiled c = compile("integer a\nproc Main()\n  loop a = 1\n    loop break endloop\n  endloop\nend\n");
    EXPECT_EQ(c.status, 0) << c.printed;
    EXPECT_NE(c.printed.find(diagnostic_line(3, 3, 3, "Possibly infinite loop")), std::string::npos) << c.printed;
    EXPECT_EQ(c.printed.find(diagnostic_line(3, 4, 5, "Possibly infinite loop")), std::string::npos) << c.printed;

    // A break out of a while inside the loop leaves the loop's body too; halt and goto are exits.
    for (const char* body : {"loop while a < 1 break endwhile endloop", "loop halt endloop",
                             "loop goto out endloop\nout:"}) {
        SCOPED_TRACE(body);
        c = compile(std::string("integer a\nproc Main()\n") + body + "\nend\n");
        EXPECT_EQ(c.printed.find("Possibly infinite loop"), std::string::npos) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
    }
}

TEST_F(Statements, MisplacedAndMissingWords) {
    // The body starts on line 3.
    expect_failure("break", diagnostic_line(208, 3, 1, "'Break' statement only allowed in loops"));
    expect_failure("if a > 1 continue endif", diagnostic_line(208, 3, 10, "'Break' statement only allowed in loops"));
    expect_failure("do 3 a = 1 enddo", diagnostic_line(336, 3, 6, "'times' expected"));
    expect_failure("for a = 1 upto 3 endfor", diagnostic_line(336, 3, 11, "'to' or 'downto' expected"));
    expect_failure("while a < 1 a = 1 endif", diagnostic_line(336, 3, 19, "'endwhile' keyword expected"));
    expect_failure("case a when 1 b = 1 end", diagnostic_line(336, 3, 21, "'endcase' keyword expected"));
    expect_failure("5", diagnostic_line(333, 3, 1, "syntax error"));
    expect_failure("frobnicate", diagnostic_line(335, 3, 1, "Undefined symbol 'frobnicate' encountered"));
    expect_failure("here:\nhere:", diagnostic_line(214, 4, 1, "duplicate label 'here'"));
    expect_failure("for Main = 1 to 2 endfor", diagnostic_line(318, 3, 5, "Variable 'Main' not found"));
}

TEST_F(Statements, NamesThatCannotStartAStatement) {
    Compiled c = compile("forward keydef Keys\nproc Main()\n  Keys\nend\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.printed.find(diagnostic_line(328, 3, 3, "Invalid use of identifier 'Keys'")), std::string::npos)
        << c.printed;
    EXPECT_FALSE(c.written);
}

TEST_F(Statements, NestingStopsAtTheLimit) {
    // The body's own list is one level; every if adds one. 399 ifs make 400 levels.
    auto nested = [](int depth) {
        std::string s = "integer a, b\nproc Main()\n";
        for (int i = 0; i < depth; ++i) s += "if a > 0\n";
        s += "b = 1\n";
        for (int i = 0; i < depth; ++i) s += "endif\n";
        return s + "end\n";
    };
    Compiled c = compile(nested(399));
    EXPECT_LE(c.status, 1) << c.printed.substr(0, 400);
    EXPECT_TRUE(c.written);

    c = compile(nested(400));
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.printed.find(diagnostic_line(349, 403, 1, "Nesting too deep")), std::string::npos)
        << c.printed.substr(0, 400);
    EXPECT_FALSE(c.written);
}

}  // namespace
}  // namespace qbx::test
