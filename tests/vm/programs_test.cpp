// Programs compiled in this process and run by the interpreter, each with the output worked out by
// hand from the language's rules: integer arithmetic, strings, statements, procs, arrays and format
// lists. Values come from variables wherever folding would otherwise compute them at compile time.
#include <gtest/gtest.h>

#include <string>

#include "tests/vm/run_fixture.h"

namespace qbx::test {
namespace {

// Compiles short sources and compares everything each run prints, line ends included, with exact
// text. Most tests hand a table to expect_outputs, which passes each source to output_of; that
// goes through run_source and also fails the test when the run does not end cleanly. A source
// built at run time goes to output_of directly, and the test that needs a smaller stack calls
// run_source itself and checks the result on its own.
class Programs : public RunTest {};

// Worked values for the first row: 2147483647 + 1 wraps to -2147483648, twice 2147483647 is
// 4294967294 and reads as -2, and -2147483647 - 2 wraps round to 2147483647. Dividing the smallest
// integer by -1 has no 32-bit result and is undefined in C++, so the interpreter cannot leave it
// to a plain int division.
TEST_F(Programs, IntegerArithmeticWrapsIn32BitsAndKeepsPrecedence) {
    // The precedence row tells the possible groupings apart: a + b shl 1 is (2 + 3) shl 1 = 10,
    // where shifting first would give 8, and a | b & 1 is 2 | (3 & 1) = 3, where the other order
    // would give 1.
    expect_outputs({
        {"overflow wraps",
         "proc Main()\n  integer a, b\n  a = 2147483647\n  b = 1\n"
         "  Message(a + b, \" \", a * 2, \" \", -a - 2)\nend\n",
         "-2147483648 -2 2147483647\n"},
        {"division truncates toward zero, remainder has the dividend's sign",
         "proc Main()\n  integer a, b\n  a = -7\n  b = 2\n"
         "  Message(a / b, \" \", a mod b, \" \", b / a, \" \", b mod a)\nend\n",
         "-3 -1 0 2\n"},
        {"the smallest integer divided by -1, negated and made absolute stays itself",
         "proc Main()\n  integer a, b\n  a = -2147483647 - 1\n  b = -1\n"
         "  Message(a / b, \" \", a mod b, \" \", abs(a), \" \", -a)\nend\n",
         "-2147483648 0 -2147483648 -2147483648\n"},
        {"shift counts of 32 and more leave the value, shr copies the sign",
         "proc Main()\n  integer a, b, c\n  a = 1\n  b = 31\n  c = -8\n"
         "  Message(a shl b, \" \", a shl 32, \" \", c shr 1, \" \", c shr 40)\nend\n",
         "-2147483648 1 -4 -8\n"},
        {"precedence",
         "proc Main()\n  integer a, b\n  a = 2\n  b = 3\n"
         "  Message(a + b * 4, \" \", (a + b) * 4, \" \", 10 - a - b, \" \", a + b shl 1, \" \", a | b & 1)\nend\n",
         "14 20 5 10 3\n"},
        {"comparisons and logic give 1 or 0",
         "proc Main()\n  integer a, b\n  a = 3\n  b = 5\n"
         "  Message(a < b, a > b, a <= 3, a >= 4, a == 3, a <> 3, (a < b) and (b < a), (a < b) or (b < a),"
         " not (a == 3))\nend\n",
         "101010010\n"},
        {"bitwise operators, min and max",
         "proc Main()\n  integer a, b\n  a = 12\n  b = 10\n"
         "  Message(a & b, \" \", a | b, \" \", a ^ b, \" \", ~a, \" \", min(a, b), \" \", max(a, -b))\nend\n",
         "8 14 6 -13 10 12\n"},
    });
}

TEST_F(Programs, StringsAreCutToTheirCapacity) {
    // A literal may be longer than 255 characters; what is stored of it is cut.
    const std::string literal = "\"" + std::string(150, 'A') + std::string(150, 'B') + "\"";
    // The store keeps 255 of the 300 characters. The second Message passes the literal itself,
    // without a variable in between, and takes both ends of it.
    EXPECT_EQ(output_of("proc Main()\n  string s[255]\n  s = " + literal + "\n  Message(length(s))\n"
                        "  Message(LeftStr(" + literal + ", 3), RightStr(" + literal + ", 2))\nend\n"),
              "255\nAAABB\n");
    // In the first row t would be the 13 characters abcdexyzabcde and is cut to 10. Position 0
    // lies before the string but still uses up length: t[0:2] covers positions 0 and 1, so it
    // reads just "h", and assigning "X" to it in "abc" replaces only the "a". Assigning past the
    // end appends without a gap, so t[5] on "abc" gives "abcZ". Replacing one character of
    // "abcdef" by "1234" makes ab1234def, cut to 6. In the byte comparison "B" (66) sorts before
    // "a" (97).
    expect_outputs({
        {"assignment and concatenation",
         "proc Main()\n  string s[5], t[10]\n  s = \"abcdefgh\"\n  t = s + \"xyz\" + s\n"
         "  Message(s, \" \", length(s), \" \", t, \" \", length(t))\nend\n",
         "abcde 5 abcdexyzab 10\n"},
        {"substrings read only the characters that exist",
         "proc Main()\n  string t[10]\n  integer i\n  t = \"hello\"\n  i = 2\n"
         "  Message(t[i:3], \"|\", t[4], \"|\", t[i - 2:2], \"|\", t[5:9], \"|\", t[i..4], \"|\", t[9], \"|\")\nend\n",
         "ell|l|h|o|ell||\n"},
        {"substring assignment replaces, appends and cuts",
         "proc Main()\n  string t[6]\n"
         "  t = \"hello\"\n  t[2:3] = \"EY\"\n  Write(t, \"|\")\n"
         "  t = \"abc\"\n  t[5] = \"Z\"\n  Write(t, \"|\")\n"
         "  t = \"abc\"\n  t[0:2] = \"X\"\n  Write(t, \"|\")\n"
         "  t = \"abcdef\"\n  t[3:1] = \"1234\"\n  WriteLine(t)\nend\n",
         "hEYo|abcZ|Xbc|ab1234\n"},
        {"comparisons by unsigned bytes, a prefix is smaller",
         "proc Main()\n  string s[10], t[10]\n  s = \"abc\"\n  t = \"abd\"\n"
         "  Write(s < t, s > t, s == t, s <> t, s <= t, s >= t, \"|\")\n"
         "  t = \"ab\"\n  Write(t < s, s < t, \"|\")\n"
         "  s = \"a\"\n  t = \"B\"\n  WriteLine(t < s, s == \"a\")\nend\n",
         "100110|10|11\n"},
        {"characters and strings",
         "proc Main()\n  string s[3]\n  integer a\n  a = 65\n  s = \"ab\" + chr(a) + \"cd\"\n"
         "  Message(s, asc(s), length(chr(a)))\nend\n",
         "abA971\n"},
    });
}

TEST_F(Programs, StatementsRunTheirBodiesTheRightNumberOfTimes) {
    // The while body adds to i before it tests for continue, otherwise 3 would repeat for ever. A
    // for loop leaves its variable one step past the limit, so 1 to 3 ends with 4; a loop that
    // runs no body still assigns the start value, so 5 to 4 leaves 5. In the case row 0, 5 and 6
    // match no clause and reach otherwise.
    expect_outputs({
        {"while with continue and break",
         "proc Main()\n  integer i\n  i = 0\n  while i < 10\n    i = i + 1\n    if i == 3\n      continue\n"
         "    endif\n    if i == 6\n      break\n    endif\n    Write(i)\n  endwhile\n  WriteLine()\nend\n",
         "1245\n"},
        {"repeat until",
         "proc Main()\n  integer i\n  i = 0\n  repeat\n    i = i + 2\n  until i >= 7\n  Message(i)\nend\n", "8\n"},
        {"loop left by goto",
         "proc Main()\n  integer i\n  i = 0\n  loop\n    i = i + 1\n    if i > 4\n      goto done\n    endif\n"
         "  endloop\ndone:\n  Message(i)\nend\n",
         "5\n"},
        {"for up, down by a step, and not at all",
         "proc Main()\n  integer i\n  for i = 1 to 3\n    Write(i)\n  endfor\n  Write(\" \", i, \" \")\n"
         "  for i = 3 downto 1 by 2\n    Write(i)\n  endfor\n  Write(\" \")\n"
         "  for i = 5 to 4\n    Write(\"never\")\n  endfor\n  WriteLine(i)\nend\n",
         "123 4 31 5\n"},
        {"do times skips counts of 0 and below",
         "proc Main()\n  integer n\n  n = 3\n  do n times\n    Write(\"x\")\n  enddo\n"
         "  n = 0\n  do n times\n    Write(\"y\")\n  enddo\n  n = -2\n  do n times\n    Write(\"z\")\n  enddo\n"
         "  do 2 times\n    Write(\"w\")\n  enddo\n  WriteLine(\"|\")\nend\n",
         "xxxww|\n"},
        {"case with lists, ranges and otherwise",
         "proc Main()\n  integer i\n  for i = 0 to 6\n    case i\n      when 1, 2\n        Write(\"a\")\n"
         "      when 3..4\n        Write(\"b\")\n      otherwise\n        Write(\"-\")\n    endcase\n  endfor\n"
         "  WriteLine()\nend\n",
         "-aabb--\n"},
        {"case on a string",
         "proc Main()\n  string s[5]\n  s = \"yy\"\n  case s\n    when \"x\"\n      Message(1)\n"
         "    when \"yy\", \"zz\"\n      Message(2)\n    otherwise\n      Message(3)\n  endcase\nend\n",
         "2\n"},
        {"if, elseif, else",
         "proc Main()\n  integer i\n  for i = 1 to 3\n    if i == 1\n      Write(\"one\")\n    elseif i == 2\n"
         "      Write(\"two\")\n    else\n      Write(\"many\")\n    endif\n  endfor\n  WriteLine()\nend\n",
         "onetwomany\n"},
        {"halt ends the run; the begun line is ended",
         "proc Main()\n  Write(\"a\")\n  halt\n  Write(\"b\")\nend\n", "a\n"},
    });
}

TEST_F(Programs, ProcsPassValuesAndReferences) {
    // Fact(13) is 6227020800, which less 4294967296 gives the printed 1932053504. In Fill, w + w
    // is abcdabcd: small keeps 3 characters, so n = 10 + 3 = 13, while big keeps all 8 and n = 18.
    // Count changes k through its reference, so Main sees the value after the loop, 4, and total
    // is 1 + 2 + 3 = 6.
    expect_outputs({
        {"recursion",
         "integer proc Fact(integer n)\n  if n <= 1\n    return (1)\n  endif\n  return (n * Fact(n - 1))\nend\n"
         "integer proc Fib(integer n)\n  if n < 2\n    return (n)\n  endif\n  return (Fib(n - 1) + Fib(n - 2))\nend\n"
         "proc Main()\n  Message(Fact(10), \" \", Fib(15), \" \", Fact(13))\nend\n",
         "3628800 610 1932053504\n"},
        {"var string parameters keep the caller's capacity",
         "proc Fill(var string v, var integer n, string w, integer k)\n  v = w + w\n  v[1:1] = \"Q\"\n"
         "  n = k + length(v)\nend\n"
         "proc Main()\n  string small[3], big[20]\n  integer n\n  small = \"\"\n  big = \"\"\n"
         "  Fill(small, n, \"abcd\", 10)\n"
         "  Write(small, \" \", n, \" \")\n  Fill(big, n, \"abcd\", 10)\n  WriteLine(big, \" \", n)\nend\n",
         "Qbc 13 Qbcdabcd 18\n"},
        {"string results, nested",
         "string proc Twice(string s)\n  return (s + s)\nend\n"
         "proc Main()\n  string r[6]\n  r = Twice(Twice(\"ab\"))\n"
         "  Message(Twice(Twice(\"ab\")), \" \", r, \" \", Twice(\"\"), \"|\")\nend\n",
         "abababab ababab |\n"},
        {"a var integer as the loop variable, a global",
         "integer total\n"
         "proc Count(var integer c)\n  for c = 1 to 3\n    total = total + c\n  endfor\nend\n"
         "proc Main()\n  integer k\n  Count(k)\n  Message(k, \" \", total)\nend\n",
         "4 6\n"},
    });
}

// A return inside a case clause leaves the selector behind; RET must drop it, or a small stack fills.
TEST_F(Programs, ReturnFromInsideACaseLeavesNothingBehind) {
    // Pick returns from inside the case for remainders 1 and 2; for remainder 0 no clause matches
    // and the return after endcase is used.
    const char* source =
        "integer proc Pick(integer x)\n  case x\n    when 1\n      return (10)\n    when 2\n      return (20)\n"
        "  endcase\n  return (0)\nend\n"
        "proc Main()\n  integer i, sum\n  sum = 0\n  for i = 1 to 30000\n    sum = sum + Pick(i mod 3)\n"
        "  endfor\n  Message(sum)\nend\n";
    vm::Options options;
    // 20000 of the calls return from inside the case, so even one unit of stack left behind by
    // each would go far beyond 4096.
    options.stack_size = 4096;
    std::string output;
    // Called directly because output_of has no parameter for options; the clean end must therefore
    // be checked here.
    const vm::RunResult r = run_source(source, output, "main.s", options);
    EXPECT_TRUE(r.ok) << r.message;
    // 10000 values of i leave 1 and 10000 leave 2.
    EXPECT_EQ(output, "300000\n");
}

TEST_F(Programs, IntegerArraysCountFromZero) {
    // The gap in the initialiser and the element after its end are both 0, so ga is 7, 0, 9, 0.
    // Then la is 7 * 2 + 0 = 14, 0 * 2 + 1 = 1 and 9 * 2 + 2 = 20, with sum 35. sizeof gives the
    // number of elements, 4, not bytes. The file name argument at the end selects system mode.
    expect_outputs(
        {
            {"global initialised, local assigned",
             "integer ga[4] = [7, , 9]\n"
             "proc Main()\n  integer la[3]\n  integer i, sum\n  for i = 0 to 2\n    la[i] = ga[i] * 2 + i\n"
             "  endfor\n  sum = 0\n  for i = 0 to 2\n    sum = sum + la[i]\n  endfor\n"
             "  Message(la[0], \" \", la[1], \" \", la[2], \" \", sum, \" \", ga[3], \" \", sizeof(ga))\n"
             "end\n",
             "14 1 20 35 0 4\n"},
        },
        "main.si");
}

TEST_F(Programs, FormatItemsPadToTheirWidth) {
    // A negative width pads on the right, and a width smaller than the text does not cut it, so
    // s:1 prints ab. The parts after the width are the fill and the base: v * 51 is 255, printed
    // as FF behind four stars. The width applies to the whole expression, so -v * 2:4 pads -10. In
    // the last row Message first ends the line that Write began, the second WriteLine makes the
    // empty line, and the end of the run closes "tail".
    expect_outputs({
        {"widths, fills and bases",
         "proc Main()\n  integer v\n  string s[5]\n  v = 5\n  s = \"ab\"\n"
         "  Message(v:3, \"|\", v:-3, \"|\", s:4, \"|\", s:-4, \"|\", s:1, \"|\", v * 51:6:'*':16, \"|\", v:0:' ':2,"
         " \"|\", -v * 2:4, \"|\", s:5:'.')\nend\n",
         "  5|5  |  ab|ab  |ab|****FF|101| -10|...ab\n"},
        {"a formatted string holds at most 255 characters",
         "proc Main()\n  integer v\n  string s[5]\n  v = 5\n  s = \"ab\"\n"
         "  Message(length(Format(v:300)), \" \", length(Format(s:-256, \"z\")), \" \", Format(v:2, \"x\"))\nend\n",
         "255 255  5x\n"},
        {"Write continues a line, Message and Warn are lines of their own",
         "proc Main()\n  Write(\"a\", 1)\n  Message(\"m\")\n  Write(\"b\")\n  WriteLine()\n  WriteLine()\n"
         "  Warn(\"w\")\n  Write(\"tail\")\nend\n",
         "a1\nm\nb\n\nw\ntail\n"},
    });
}

}  // namespace
}  // namespace qbx::test
