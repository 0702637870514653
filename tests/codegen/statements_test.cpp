// Statements compiled from whole sources: the code shape of every statement form after its jumps are
// shortened, the loop targets of break and continue, and the messages of misplaced or missing words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

// Two global integers lie before every body: a at offset 0, b at offset 4; the body starts at 8.
const std::vector<uint8_t> globals(8, 0);

struct Shape {
    const char* what;
    std::string statements;
    const char* body;  // Main's code, RET included
};

class Statements : public CompileTest {
protected:
    void check(const Shape& k, const std::string& name = "main.s") {
        SCOPED_TRACE(k.what);
        expect_code("integer a, b\nproc Main()\n" + k.statements + "\nend\n", {data_bytes(globals), listing(k.body)},
                    name);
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
        {"if alone", "if a > 5 b = 1 endif", R"(
            LDINTGB 0x0000
            PUSH
            LDLITINTB 5
            GT
            JZS L_0013
            LDLITINT1
            STINTGB 0x0004
        L_0013:
            RET
        )"},
        // JZ, JMP, JZ, JMP: both JMPs land after the chain, each JZ on the next test.
        {"if elseif else", "if a > 5 b = 1 elseif a > 6 b = 2 else b = 3 endif", R"(
            LDINTGB 0x0000
            PUSH
            LDLITINTB 5
            GT
            JZS L_0015
            LDLITINT1
            STINTGB 0x0004
            JMPS L_0027
        L_0015:
            LDINTGB 0x0000
            PUSH
            LDLITINTB 6
            GT
            JZS L_0023
            LDLITINTB 2
            STINTGB 0x0004
            JMPS L_0027
        L_0023:
            LDLITINTB 3
            STINTGB 0x0004
        L_0027:
            RET
        )"},
        // A failed last test falls out of the chain.
        {"if elseif", "if a > 5 b = 1 elseif a > 6 b = 2 endif", R"(
            LDINTGB 0x0000
            PUSH
            LDLITINTB 5
            GT
            JZS L_0015
            LDLITINT1
            STINTGB 0x0004
            JMPS L_0021
        L_0015:
            LDINTGB 0x0000
            PUSH
            LDLITINTB 6
            GT
            JZS L_0021
            LDLITINTB 2
            STINTGB 0x0004
        L_0021:
            RET
        )"},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, LoopsTestAndJumpBack) {
    const Shape shapes[] = {
        {"while", "while a < 5 a = a + 1 endwhile", R"(
        L_0008:
            LDINTGB 0x0000
            PUSH
            LDLITINTB 5
            LT
            JZS L_0017
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            JMPS L_0008
        L_0017:
            RET
        )"},
        {"repeat", "repeat a = a + 1 until a > 3", R"(
        L_0008:
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            LDINTGB 0x0000
            PUSH
            LDLITINTB 3
            GT
            JZS L_0008
            RET
        )"},
        // The test before the break jumps straight back to the top: it lands on the loop's own JMP.
        {"loop with break", "loop a = a + 1 if a > 3 break endif endloop", R"(
        L_0008:
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            LDINTGB 0x0000
            PUSH
            LDLITINTB 3
            GT
            JZS L_0008
            JMPS L_0019
            JMPS L_0008
        L_0019:
            RET
        )"},
        {"break leaves a repeat", "repeat break until a > 1", R"(
        L_0008:
            JMPS L_0011
            LDINTGB 0x0000
            PUSH
            LDLITINT1
            GT
            JZS L_0008
        L_0011:
            RET
        )"},
        // continue inside repeat belongs to the enclosing while: it goes to the while's test.
        {"continue in repeat in while", "while a < 9 repeat continue until a > 1 endwhile", R"(
        L_0008:
            LDINTGB 0x0000
            PUSH
            LDLITINTB 9
            LT
            JZS L_001B
        L_0010:
            JMPS L_0008
            LDINTGB 0x0000
            PUSH
            LDLITINT1
            GT
            JZS L_0010
            JMPS L_0008
        L_001B:
            RET
        )"},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, DoTimesCountsInAHiddenSlot) {
    const Shape shapes[] = {
        // A positive constant count needs no test before the first round.
        {"constant count", "do 3 times a = a + 1 enddo", R"(
            FRAME 4
            LDLITINTB 3
            STINTLB -4
        L_000F:
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            LDINTLB -4
            DEC
            STINTLB -4
            JNZS L_000F
            RET
        )"},
        {"variable count", "do b times a = a + 1 enddo", R"(
            FRAME 4
            LDINTGB 0x0004
            STINTLB -4
            PUSH
            LDLITINT0
            SWAP
            LT
            JZS L_0021
        L_0015:
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            LDINTLB -4
            DEC
            STINTLB -4
            JNZS L_0015
        L_0021:
            RET
        )"},
        // A count that is not positive is tested like a variable one.
        {"zero count", "do 0 times a = 1 enddo", R"(
            FRAME 4
            LDLITINT0
            STINTLB -4
            PUSH
            LDLITINT0
            SWAP
            LT
            JZS L_001E
        L_0014:
            LDLITINT1
            STINTGB 0x0000
            LDINTLB -4
            DEC
            STINTLB -4
            JNZS L_0014
        L_001E:
            RET
        )"},
        // continue ends the round through the decrement, not at the top.
        {"continue", "do 2 times if a > 1 continue endif a = a + 1 enddo", R"(
            FRAME 4
            LDLITINTB 2
            STINTLB -4
        L_000F:
            LDINTGB 0x0000
            PUSH
            LDLITINT1
            GT
            JZS L_0018
            JMPS L_001D
        L_0018:
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
        L_001D:
            LDINTLB -4
            DEC
            STINTLB -4
            JNZS L_000F
            RET
        )"},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, ForKeepsItsLimitAndStepInHiddenSlots) {
    const Shape shapes[] = {
        {"to", "for a = 1 to 3 b = b + a endfor", R"(
            FRAME 4
            LDLITINT1
            STINTGB 0x0000
            LDLITINTB 3
            STINTLB -4
            LDINTGB 0x0000
        L_0014:
            PUSH
            LDINTLB -4
            SWAP
            LT
            JNZS L_002A
            LDINTGB 0x0004
            PUSH
            LDINTGB 0x0000
            ADD
            STINTGB 0x0004
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            JMPS L_0014
        L_002A:
            RET
        )"},
        {"downto by", "for a = 3 downto 1 by 2 b = b + a endfor", R"(
            FRAME 8
            LDLITINTB 3
            STINTGB 0x0000
            LDLITINT1
            STINTLB -4
            LDLITINTB 2
            STINTLB -8
            LDINTGB 0x0000
        L_0018:
            PUSH
            LDINTLB -4
            LT
            JNZS L_0030
            LDINTGB 0x0004
            PUSH
            LDINTGB 0x0000
            ADD
            STINTGB 0x0004
            LDINTGB 0x0000
            PUSH
            LDINTLB -8
            SUB
            STINTGB 0x0000
            JMPS L_0018
        L_0030:
            RET
        )"},
        // continue goes through the step and then the test.
        {"continue", "for a = 1 to 2 continue endfor", R"(
            FRAME 4
            LDLITINT1
            STINTGB 0x0000
            LDLITINTB 2
            STINTLB -4
            LDINTGB 0x0000
        L_0014:
            PUSH
            LDINTLB -4
            SWAP
            LT
            JNZS L_0024
            JMPS L_001D
        L_001D:
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            JMPS L_0014
        L_0024:
            RET
        )"},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, ForStoresThroughAVarParameter) {
    // v lies at frame offset 12 and holds the caller's integer's address.
    expect_code(quib(R"(
        proc P(var integer v)
          for v = 1 to 2
          endfor
        end
    )"), R"(
            PARAMS 4
            FRAME 4
            LDINTLB 12      ; v = 1
            PUSH
            LDLITINT1
            STINTIND
            LDLITINTB 2     ; the limit
            STINTLB -4
            LDINTLB 12
            LDINTIND
        L_0012:
            PUSH            ; the test
            LDINTLB -4
            SWAP
            LT
            JNZS L_0023
            LDINTLB 12
            PUSH
            LDINTLB 12
            LDINTIND
            INC
            STINTIND
            JMPS L_0012
        L_0023:
            RET
    )");
}

TEST_F(Statements, CaseTestsEachValueOnACopyOfTheSelector) {
    const Shape shapes[] = {
        {"values, range and otherwise", "case a when 1, 2 b = 1 when 5..9 b = 2 otherwise b = 3 endcase", R"(
            LDINTGB 0x0000
            PUSH
            DUP
            LDLITINT1
            SWAP
            EQ
            JNZS L_0018     ; 1: on to the clause
            DUP
            LDLITINTB 2
            SWAP
            EQ
            JZS L_001E      ; 2: else the next clause
        L_0018:
            POP
            LDLITINT1
            STINTGB 0x0004
            JMPS L_0037
        L_001E:
            DUP
            LDLITINTB 5
            LT
            JNZS L_0032     ; below 5
            DUP
            LDLITINTB 9
            SWAP
            LT
            JNZS L_0032     ; above 9
            POP
            LDLITINTB 2
            STINTGB 0x0004
            JMPS L_0037
        L_0032:
            POP
            LDLITINTB 3
            STINTGB 0x0004
        L_0037:
            RET
        )"},
        // A selector below a range that a comma follows is still tested against the next value.
        {"range then value", "case a when 5..9, 1 b = 1 endcase", R"(
            LDINTGB 0x0000
            PUSH
            DUP
            LDLITINTB 5
            LT
            JNZS L_0018     ; below 5: on to the value 1
            DUP
            LDLITINTB 9
            SWAP
            LT
            JZS L_001E      ; not above 9: the clause
        L_0018:
            DUP
            LDLITINT1
            SWAP
            EQ
            JZS L_0024
        L_001E:
            POP
            LDLITINT1
            STINTGB 0x0004
            JMPS L_0025
        L_0024:
            POP
        L_0025:
            RET
        )"},
    };
    for (const Shape& k : shapes) check(k);
}

// `and`, `or`, `== 0` and `<> 0` leave a value marked boolean; an assignment makes it 0 or 1, another
// operator makes its operand 0 or 1, and a return, a format item or a condition take it as it is.
TEST_F(Statements, TheBooleanMarkAtEachConsumer) {
    const Shape shapes[] = {
        {"an operand of SUB", "b = a - (b mod 4 == 0)", R"(
            LDINTGB 0x0000
            PUSH
            LDINTGB 0x0004
            PUSH
            LDLITINTB 4
            MOD
            NOT
            TOBOOL
            SUB
            STINTGB 0x0004
            RET
        )"},
        {"assigned == 0", "b = a == 0", R"(
            LDINTGB 0x0000
            NOT
            TOBOOL
            STINTGB 0x0004
            RET
        )"},
        {"assigned or", "b = a or b", R"(
            LDINTGB 0x0000
            JNZS L_000E
            LDINTGB 0x0004
        L_000E:
            TOBOOL
            STINTGB 0x0004
            RET
        )"},
        // Message (335) of one number item: PUSHLONG, width 0, FormatIntItem (788).
        {"a format item", "Message(a <> 0)", R"(
            LDINTGB 0x0000
            PUSHLONG
            LDLITINT0
            FormatIntItem
            Message
            RET
        )"},
        // The first JZ lands on the second and goes on to its target.
        {"a condition", "if a and b halt endif", R"(
            LDINTGB 0x0000
            JZS L_0011
            LDINTGB 0x0004
            JZS L_0011
            HALT
        L_0011:
            RET
        )"},
    };
    for (const Shape& k : shapes) check(k);

    expect_code(quib(R"(
        integer a, b
        integer proc F()
          return(a or b)
        end
    )"), {data_bytes(globals), listing(R"(
            LDINTGB 0x0000
            JNZS L_000E
            LDINTGB 0x0004
        L_000E:
            RET
    )")});
}

TEST_F(Statements, ReturnGotoLabelsAndHalt) {
    const Shape shapes[] = {
        {"return", "return()", "RET"},
        {"halt", "halt", "HALT\nRET"},
        {"goto ahead", quib(R"(
            goto done
            a = 1
            done:
            b = 2
        )"), R"(
            JMPS L_000D
            LDLITINT1
            STINTGB 0x0000
        L_000D:
            LDLITINTB 2
            STINTGB 0x0004
            RET
        )"},
        {"goto back", quib(R"(
            top:
            a = a + 1
            if a < 3 goto top endif
        )"), R"(
        L_0008:
            LDINTGB 0x0000
            INC
            STINTGB 0x0000
            LDINTGB 0x0000
            PUSH
            LDLITINTB 3
            LT
            JZS L_0017
            JMPS L_0008
        L_0017:
            RET
        )"},
    };
    for (const Shape& k : shapes) check(k);
}

TEST_F(Statements, ReturnRunsCleanUpStatementsInSystemMode) {
    // The value is computed, kept on the stack while the statements run, and returned.
    Compiled c = compile(quib(R"(
        integer a, b
        integer proc F()
          return(a, b = 1)
        end
    )"), "main.si");
    EXPECT_LE(c.status, 1) << c.printed;
    EXPECT_EQ(c.printed.find("Return value expected"), std::string::npos) << c.printed;
    expect_listing(c.code, {data_bytes(globals), listing(R"(
            LDINTGB 0x0000
            PUSH
            LDLITINT1
            STINTGB 0x0004
            POP
            RET
    )")});
}

TEST_F(Statements, ALoopWithoutAWayOutIsNoted) {
    // Line 3 holds the outer loop, line 4 the inner one; only the outer one lacks an exit of its own.
    Compiled c = compile(quib(R"(
        integer a
        proc Main()
          loop a = 1
            loop break endloop
          endloop
        end
    )"));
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
    Compiled c = compile(quib(R"(
        forward keydef Keys
        proc Main()
          Keys
        end
    )"));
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
