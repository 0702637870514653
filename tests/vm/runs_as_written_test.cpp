// Programs whose code once computed something other than what their source says. Each was found by
// running generated programs against an independent evaluation; each now runs as written.

#include "tests/vm/run_fixture.h"

namespace qbx::test {
namespace {

using RunsAsWritten = RunTest;

// `and`, `or` and `<> 0` leave the operand that decided in ACC. An assignment and the operands of
// other operators make it 0 or 1; an item, an argument, a return value, an iif value, a case selector,
// `in` and `abs` take it as it is.
TEST_F(RunsAsWritten, BooleanOperatorsGiveTheOperandThatDecided) {
    expect_outputs({
        {"printed and assigned",
         "proc Main()\n"
         "    integer x = 5, y = 3, z\n"
         "    Message(x <> 0)\n"
         "    Message(x and y)\n"
         "    Message(y or x)\n"
         "    Message(x == 0)\n"
         "    z = x and y\n"
         "    Message(z)\n"
         "    z = x <> 0\n"
         "    Message(z)\n"
         "end\n",
         "5\n3\n3\n0\n1\n1\n"},
        {"operands of other operators",
         "proc Main()\n"
         "    integer x = 5, y = 3\n"
         "    Message(-(x or y))\n"
         "    Message((x or y) + 0)\n"
         "    Message((x <> 0) * 7)\n"
         "    Message(y - (x mod 4 == 0))\n"
         "    x = 8\n"
         "    Message(y - (x mod 4 == 0))\n"
         "end\n",
         "-1\n1\n7\n3\n2\n"},
        {"abs, iif value, case selector, in, argument, return",
         "integer proc Twice(integer n)\n"
         "    return(n * 2)\n"
         "end\n"
         "integer proc Either(integer a, integer b)\n"
         "    return(a or b)\n"
         "end\n"
         "proc Main()\n"
         "    integer a = 6, b = 0, x = 5, y = 3\n"
         "    Message(abs(a or b))\n"
         "    Message(abs(-a <> 0))\n"
         "    Message(iif(x > 1, x and y, 7))\n"
         "    case x and y\n"
         "        when 1 Message(\"one\")\n"
         "        when 3 Message(\"three\")\n"
         "    endcase\n"
         "    Message((x or y) in 1)\n"
         "    Message(Twice(x <> 0))\n"
         "    Message(Either(0, 9))\n"
         "    Message(Either(-4, 9))\n"
         "end\n",
         "6\n6\n3\nthree\n0\n10\n9\n-4\n"},
    });
}

// `== 0` and `<> 0` drop the push of their left operand; when that push had swallowed the literal
// the left operand ended in (a folded string comparison, the length of a character), the literal
// must come back, or the test reads whatever ACC held and a word stays on the stack.
TEST_F(RunsAsWritten, ComparingAFoldedValueWithZeroKeepsIt) {
    expect_outputs({
        {"string comparisons of constants",
         "proc Main()\n"
         "    Message((\"\" == \"ab\") == 0)\n"
         "    Message((\"\" < \"ab\") <> 0)\n"
         "    Message((\"b\" < \"ab\") <> 0)\n"
         "end\n",
         "1\n1\n0\n"},
        {"length of a character",
         "proc Main()\n"
         "    integer x = 66\n"
         "    Message(length(chr(x)) == 0)\n"
         "    Message(length(chr(x)) <> 0)\n"
         "end\n",
         "0\n1\n"},
    });
}

// An `iif` has the type of its first value: with the literal 0 or 1 first it is a boolean, so `<> 0`
// and `or` with a comparison leave its value as it is, and storing it adds no TOBOOL.
TEST_F(RunsAsWritten, IifTakesTheTypeOfItsFirstValue) {
    expect_outputs({
        {"literal first",
         "proc Main()\n"
         "    integer c = 0, x = 9, y\n"
         "    Message(iif(c, 0, 251) <> 0)\n"
         "    y = iif(c, 1, 5) or (x < 3)\n"
         "    Message(y)\n"
         "    y = iif(c, 7, 5) or (x < 3)\n"
         "    Message(y)\n"
         "end\n",
         "251\n5\n1\n"},
    });
}

// After an `iif` whose other branch is a variable, a concatenation must copy before it appends: the
// character branch's own temporary once made it append to the variable in place.
TEST_F(RunsAsWritten, ConcatenationAfterIifLeavesTheVariableAlone) {
    expect_outputs({
        {"character branch",
         "integer g = 65\n"
         "string s[10] = \"abc\"\n"
         "proc Main()\n"
         "    integer c = 0\n"
         "    Message(iif(c, s, chr(g)) + \"ab\")\n"
         "    Message(s)\n"
         "    c = 1\n"
         "    Message(iif(c, s, chr(g)) + \"cd\")\n"
         "    Message(s)\n"
         "end\n",
         "Aab\nabc\nabccd\nabc\n"},
    });
}

// In system mode `str` of constants folds into a literal; undoing its temporary inside a folded
// concatenation once left the next `+` appending into the literal inside the code, so the second run
// of the same code went wrong.
TEST_F(RunsAsWritten, FoldedStrInAConcatenationIsCopiedBeforeAppending) {
    expect_outputs(
        {
            {"folded str then a variable",
             "integer g = 5\n"
             "proc P()\n"
             "    Message(\"q\" + str(7) + str(g))\n"
             "end\n"
             "proc Main()\n"
             "    P()\n"
             "    P()\n"
             "end\n",
             "q75\nq75\n"},
            {"a fold inside the folded str",
             "string s[5] = \"yz\"\n"
             "proc P()\n"
             "    Message(str(length(\"a\" + \"b\")) + s)\n"
             "end\n"
             "proc Main()\n"
             "    P()\n"
             "    P()\n"
             "    Message(s)\n"
             "end\n",
             "2yz\n2yz\nyz\n"},
        },
        "main.si");
}

// The value of Format with one number is the text the format command made; passed to a proc, it must
// not change when the proc formats other items.
TEST_F(RunsAsWritten, FormatOfOneItemKeepsItsText) {
    expect_outputs({
        {"string parameter",
         "integer proc F(string a)\n"
         "    Message(1, 2, 3, 4, 5, 6, 7, 8, 9)\n"
         "    Message(a)\n"
         "    return(0)\n"
         "end\n"
         "proc Main()\n"
         "    integer v = F(Format(42))\n"
         "    Message(v)\n"
         "end\n",
         "123456789\n42\n0\n"},
        {"two arguments of one call",
         "proc G(string a, string b)\n"
         "    Message(a; b)\n"
         "end\n"
         "proc Main()\n"
         "    G(Format(1), Format(2:3))\n"
         "end\n",
         "1   2\n"},
    });
}

// In system mode return(value, statements) computes the value, runs the statements, and returns the
// value: the statements must neither replace it in ACC nor build their strings in its temporary.
TEST_F(RunsAsWritten, ReturnWithCleanUpStatementsReturnsItsValue) {
    expect_outputs(
        {
            {"integer",
             "integer proc G(integer a)\n"
             "    return(a + 1, a = 7 Message(a))\n"
             "end\n"
             "proc Main()\n"
             "    Message(G(4))\n"
             "end\n",
             "7\n5\n"},
            {"string",
             "string gs[10] = \"abc\"\n"
             "string proc F(string s)\n"
             "    return(s + \"x\", Message(gs + \"yy\"))\n"
             "end\n"
             "proc Main()\n"
             "    Message(F(\"q\"))\n"
             "end\n",
             "abcyy\nqx\n"},
        },
        "main.si");
}

// Two constants are joined into one literal of any length; a store cuts it to the capacity, and a
// concatenation at run time holds at most 255 characters.
TEST_F(RunsAsWritten, AJoinedConstantKeepsItsLength) {
    const std::string a(130, 'A'), b(130, 'B');
    const std::string joined = "\"" + a + "\" + \"" + b + "\"";
    EXPECT_EQ(output_of("string g[255]\n"
                        "proc Main()\n"
                        "    string t[20] = \"\"\n"
                        "    g = " + joined + "\n"
                        "    Message(length(g))\n"
                        "    Message(length(" + joined + "))\n"
                        "    Message(length(t + " + joined + "))\n"
                        "end\n"),
              "255\n260\n255\n");
}

}  // namespace
}  // namespace qbx::test
