// Expressions: folding, the peepholes of binary and unary operators, strings, membership, the
// function-like operators, and the messages of their type rules.
#include "tests/codegen/expression_fixture.h"

#include "codegen/opcodes.h"
#include "tests/support/messages.h"

namespace qbx::codegen::test {
namespace {

using qbx::test::diagnostic_line;

TEST_F(ExpressionTest, ConstantsFoldWithWrapAround) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"2 + 3 * 4", {op::LDLITINTB, 14}},
        {"(2 + 3) * 4", {op::LDLITINTB, 20}},
        {"10 - 4 - 3", {op::LDLITINTB, 3}},
        {"-7 / 2", {op::LDLITINTB, 0xFD}},
        {"-7 mod 2", {op::LDLITINTB, 0xFF}},
        {"1 shl 31", {op::LDLITINTL, 0, 0, 0, 0x80}},
        {"1 shl 32", {op::LDLITINT1}},
        {"1 shl 40", {op::LDLITINT1}},
        {"-8 shr 1", {op::LDLITINTB, 0xFC}},
        {"2147483647 + 1", {op::LDLITINTL, 0, 0, 0, 0x80}},
        {"k * 2 + 1", {op::LDLITINTB, 15}},
        {"3 > 2 and 0 or 1", {op::LDLITINT1}},
        {"~0", {op::LDLITINTB, 0xFF}},
        {"not 5", {op::LDLITINT0}},
        {"abs(-5)", {op::LDLITINTB, 5}},
        {"min(1, 2)", {op::PUSHLIT1, op::LDLITINTB, 2, op::MIN}},
        {"color(bright white on blue)", {op::LDLITINTB, 31}},
        {"color(blink red)", {op::LDLITINT, 132, 0}},
        {"length(\"\")", {op::LDLITINT0}},
        {"length(\"abc\")", {op::LDLITINTB, 3}},
        {"sizeof(s)", {op::LDLITINTB, 10}},
    };
    for (const Case& c : cases) {
        Operand o;
        EXPECT_EQ(compile(c.text, &o), c.bytes) << c.text;
        if (std::string_view(c.text).substr(0, 3) != "min") {
            EXPECT_TRUE(o.constant) << c.text;
        }
    }
}

TEST_F(ExpressionTest, DivisionByAConstantZeroWarnsAndGivesZero) {
    // The warning comes at the token current when the division folds: the closing parenthesis.
    struct Case {
        const char* text;
        int column;
    };
    for (const Case& c : {Case{"(7 / 0)", 7}, Case{"(7 mod 0)", 9}}) {
        Bytes code;
        const std::string printed = printed_by([&] { code = compile(c.text); });
        EXPECT_EQ(code, (Bytes{op::LDLITINT0})) << c.text;
        EXPECT_EQ(printed, diagnostic_line(103, 1, c.column, "Division by zero")) << c.text;
    }
}

TEST_F(ExpressionTest, PeepholesOfPlusMinusAndUnaryOperators) {
    const Bytes x = {op::LDINTLB, 0xFC};
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"x + 0", x},
        {"x - 0", x},
        {"x + 1", {op::LDINTLB, 0xFC, op::INC}},
        {"x - 1", {op::LDINTLB, 0xFC, op::DEC}},
        {"x + 2", {op::LDINTLB, 0xFC, op::PUSH, op::LDLITINTB, 2, op::ADD}},
        {"x == 0", {op::LDINTLB, 0xFC, op::NOT}},
        {"x <> 0", x},
        {"x == y", {op::LDINTLB, 0xFC, op::PUSH, op::LDINTLB, 0xF8, op::EQ}},
        {"-(-x)", x},
        {"~~x", x},
        {"-x", {op::LDINTLB, 0xFC, op::NEG}},
        {"+x", x},
        {"not x", {op::LDINTLB, 0xFC, op::NOT}},
        {"x * y + z", {op::LDINTLB, 0xFC, op::PUSH, op::LDINTLB, 0xF8, op::MUL, op::PUSH, op::LDINTLB, 0xF4, op::ADD}},
        {"x + y * z", {op::LDINTLB, 0xFC, op::PUSH, op::LDINTLB, 0xF8, op::PUSH, op::LDINTLB, 0xF4, op::MUL, op::ADD}},
        {"g", {op::LDINTGW, 0x2C, 0x01}},
        {"r", {op::LDINTLB, 16, op::LDINTIND}},
        {"abs(x)", {op::LDINTLB, 0xFC, op::ABS}},
    };
    for (const Case& c : cases) EXPECT_EQ(compile(c.text), c.bytes) << c.text;
}

TEST_F(ExpressionTest, PlusOneAfterAFoldedPushKeepsTheLeftOperand) {
    // The comparison folds to the literal 1 but is not a constant, so its push becomes PUSHLIT1;
    // removing "the PUSH before the literal" would then remove the left operand itself.
    const Bytes code = compile("(\"ab\" < \"abc\") + 1");
    EXPECT_EQ(code, (Bytes{op::PUSHLIT1, op::LDLITINT1, op::ADD}));
}

TEST_F(ExpressionTest, AndOrJumpOverTheRightOperand) {
    Operand o;
    const Bytes code = compile("x and y", &o);
    EXPECT_EQ(code, (Bytes{op::LDINTLB, 0xFC, op::JZ, 2, 0, op::LDINTLB, 0xF8}));
    EXPECT_FALSE(o.constant);
    EXPECT_EQ(o.type, symbols::type::integer);  // integer operands: marked, typed integer
    EXPECT_EQ(o.boolean_marker, 0x80);
    ASSERT_EQ(jump_state.local.used, 1);
    EXPECT_EQ(jump_state.local.entries[0].origin, 3);
    EXPECT_EQ(jump_state.local.entries[0].destination, 7);

    // Comparisons are booleans already: the result is boolean.
    compile("x > 1 or y > 2", &o);
    EXPECT_EQ(o.type, symbols::type::boolean);
}

// The value of `and`, `or` and `<> 0` is the operand that decided it, marked boolean while typed
// integer. Only the operands of the other binary operators and of the unary operators are made 0 or 1
// first (TOBOOL), and `== 0` keeps the mark; a numeric expression (an argument, an item, a return
// value) and each value of an iif take the value as it is.
TEST_F(ExpressionTest, TheBooleanMarkIsResolvedOnlyByOperators) {
    struct Case {
        const char* text;
        Bytes code;
        uint32_t type;
        uint8_t marker;
    };
    const uint32_t integer = symbols::type::integer, boolean = symbols::type::boolean;
    const Case cases[] = {
        {"x <> 0", {op::LDINTLB, 0xFC}, integer, 0x80},
        {"x == 0", {op::LDINTLB, 0xFC, op::NOT}, integer, 0x80},
        {"(x > y) == 0", {op::LDINTLB, 0xFC, op::PUSH, op::LDINTLB, 0xF8, op::GT, op::NOT}, boolean, 0x80},
        {"x and y", {op::LDINTLB, 0xFC, op::JZ, 2, 0, op::LDINTLB, 0xF8}, integer, 0x80},
        {"x or y", {op::LDINTLB, 0xFC, op::JNZ, 2, 0, op::LDINTLB, 0xF8}, integer, 0x80},
        // A marked operand of another operator is made 0 or 1 first.
        {"y - (x mod 4 == 0)",
         {op::LDINTLB, 0xF8, op::PUSH, op::LDINTLB, 0xFC, op::PUSH, op::LDLITINTB, 4, op::MOD, op::NOT, op::TOBOOL,
          op::SUB},
         integer, 0},
        {"(x or y) + 2",
         {op::LDINTLB, 0xFC, op::JNZ, 2, 0, op::LDINTLB, 0xF8, op::TOBOOL, op::PUSH, op::LDLITINTB, 2, op::ADD},
         integer, 0},
        {"(x <> 0) > y", {op::LDINTLB, 0xFC, op::TOBOOL, op::PUSH, op::LDINTLB, 0xF8, op::GT}, boolean, 0x80},
        {"-(x and y)", {op::LDINTLB, 0xFC, op::JZ, 2, 0, op::LDINTLB, 0xF8, op::TOBOOL, op::NEG}, integer, 0},
        {"not (x <> 0)", {op::LDINTLB, 0xFC, op::TOBOOL, op::NOT}, boolean, 0},
        // `and` and `or` test their operands as they are.
        {"(x <> 0) or (y <> 0)", {op::LDINTLB, 0xFC, op::JNZ, 2, 0, op::LDINTLB, 0xF8}, integer, 0x80},
        // abs and min take a numeric expression: no TOBOOL.
        {"abs(x or y)", {op::LDINTLB, 0xFC, op::JNZ, 2, 0, op::LDINTLB, 0xF8, op::ABS}, integer, 0},
        {"min(x <> 0, y)", {op::LDINTLB, 0xFC, op::PUSH, op::LDINTLB, 0xF8, op::MIN}, integer, 0},
    };
    for (const Case& c : cases) {
        open(c.text);
        const int32_t start = code_position();
        Operand o;
        numeric_expression(o);
        EXPECT_EQ(Bytes(buffer().data + start, buffer().data + code_position()), c.code) << c.text;
        EXPECT_EQ(o.type, c.type) << c.text;
        EXPECT_EQ(o.boolean_marker, c.marker) << c.text;
    }

    // Each value of an iif is taken as it is; the iif has the type of its first value.
    Operand o;
    Bytes expected;
    append(expected, {op::LDINTLB, 0xF4, op::JZ, 2, 0});
    append(expected, {op::LDINTLB, 0xFC, op::JMP, 2, 0});
    append(expected, {op::LDINTLB, 0xF8});
    EXPECT_EQ(compile("iif(z, x <> 0, y <> 0)", &o), expected);
    EXPECT_EQ(o.type, integer);
    compile("iif(z, 0, 251)", &o);
    EXPECT_EQ(o.type, boolean);
    EXPECT_EQ(o.boolean_marker, 0);
}

// The jump of `or` lands after its right operand, so the literal 1 there must stay a load of its own:
// folded into PUSHLIT1, the path through the jump would push 1 in place of the left value. Both
// operands are booleans, so no TOBOOL comes between.
TEST_F(ExpressionTest, NoPeepholeReachesBackOverAnAndOrJoin) {
    Bytes expected;
    append(expected, {op::LDINTLB, 0xFC, op::PUSH, op::LDINTLB, 0xF8, op::GT, op::JNZ, 2, 0, op::LDLITINT1});
    append(expected, {op::PUSH, op::LDLITINTB, 2, op::ADD});
    Operand o;
    EXPECT_EQ(compile("(x > y or 1) + 2", &o), expected);
    EXPECT_EQ(o.type, symbols::type::integer);
}

TEST_F(ExpressionTest, StringComparisonsFoldButAreNeverConstant) {
    struct Case {
        const char* text;
        int result;
    };
    const Case cases[] = {
        {"\"abc\" < \"abd\"", 1}, {"\"ab\" < \"abc\"", 1}, {"\"B\" < \"a\"", 1},
        {"\"abc\" == \"abc\"", 1}, {"\"b\" <= \"a\"", 0},  {"\"abc\" > \"ab\"", 1},
    };
    for (const Case& c : cases) {
        Operand o;
        EXPECT_EQ(compile(c.text, &o), (Bytes{static_cast<uint8_t>(c.result ? op::LDLITINT1 : op::LDLITINT0)}))
            << c.text;
        EXPECT_FALSE(o.constant) << c.text;
    }
    EXPECT_EQ(compile("s == t"), (Bytes{op::LDADDRG, 0x40, 0, op::PUSH, op::LDADDRL, 0xE4, 0xFF, op::EQSTR}));
}

TEST_F(ExpressionTest, ConcatenationCopiesIntoOneTemporary) {
    // Two constants fold into one literal, of any length.
    EXPECT_EQ(compile("\"ab\" + \"cd\""), (Bytes{op::LDLITSTR, 4, 0, 'a', 'b', 'c', 'd'}));
    const std::string a(130, 'a'), b(130, 'b');
    Bytes long_literal = {op::LDLITSTR, 4, 1};  // 260 characters
    long_literal.insert(long_literal.end(), a.begin(), a.end());
    long_literal.insert(long_literal.end(), b.begin(), b.end());
    Operand o;
    EXPECT_EQ(compile("\"" + a + "\" + \"" + b + "\"", &o), long_literal);
    EXPECT_EQ(o.size, 260);
    // s is copied into a temporary below the 28 bytes of locals (-(28 + 257) = -285), then both
    // appended to it.
    const Bytes code = compile("s + \"x!\" + t");
    Bytes expected;
    append(expected, {op::LDADDRG, 0x40, 0, op::PUSH, op::LDADDRL, 0xE3, 0xFE, op::SWAP, op::STSTR, 255, op::PUSH});
    append(expected, {op::LDLITSTR, 2, 0, 'x', '!', op::CATSTR, 255});
    append(expected, {op::PUSH, op::LDADDRL, 0xE4, 0xFF, op::CATSTR, 255});
    EXPECT_EQ(code, expected);
}

TEST_F(ExpressionTest, OneCharacterLiteralsAreCharactersInABody) {
    Operand o;
    EXPECT_EQ(compile("\"a\"", &o), (Bytes{op::LDLITINTB, 'a'}));
    EXPECT_EQ(o.type, symbols::type::character);
    EXPECT_TRUE(o.constant);
    // A character appended to a string.
    EXPECT_EQ(compile("t + \"a\""), (Bytes{op::LDADDRL, 0xE4, 0xFF, op::PUSH, op::LDADDRL, 0xE3, 0xFE, op::SWAP,
                                         op::STSTR, 255, op::PUSH, op::LDLITINTB, 'a', op::CATCHR, 255}));
}

TEST_F(ExpressionTest, MembershipTestsValuesAndRanges) {
    // The hidden slot lies below the locals at -32.
    Operand o;
    const Bytes code = compile("x in 1, 3..5", &o);
    Bytes expected;
    append(expected, {op::LDINTLB, 0xFC, op::STINTLB, 0xE0, op::PUSH});
    append(expected, {op::LDLITINT1, op::EQ, op::JNZ, 2, 0, op::LDINTLB, 0xE0, op::PUSH});
    append(expected, {op::LDLITINTB, 3, op::LT, op::NOT, op::JZ, 2, 0});
    append(expected, {op::LDLITINTB, 5, op::PUSH, op::LDINTLB, 0xE0, op::LT, op::NOT});
    EXPECT_EQ(code, expected);
    EXPECT_EQ(o.type, symbols::type::boolean);
    // Both the "yes" jump and the range's "no" jump land after the last test.
    const int32_t end = static_cast<int32_t>(expected.size());
    ASSERT_EQ(jump_state.local.used, 2);
    EXPECT_EQ(jump_state.local.entries[0].destination, end);
    EXPECT_EQ(jump_state.local.entries[1].destination, end);
    // The slot is free again afterwards.
    EXPECT_EQ(codegen_state.temporaries.statement_base, 0);
}

TEST_F(ExpressionTest, FunctionLikeOperatorsWithCode) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"length(t)", {op::LDADDRL, 0xE4, 0xFF, op::STRLEN}},
        {"asc(t)", {op::LDADDRL, 0xE4, 0xFF, op::INC, op::INC, op::LDCHAR}},
        {"asc(\"A\")", {op::LDLITINTB, 'A'}},
        {"chr(x)", {op::LDINTLB, 0xFC}},
        // An omitted base is passed as 0; the command number 780 takes a prefix byte.
        {"str(x)", {op::LDADDRL, 0xE3, 0xFE, op::PUSH, op::LDINTLB, 0xFC, op::PUSHLONG, op::LDLITINT0,
                    op::PUSHINT, 250, 12}},
        {"keyname(x)", {op::LDINTLB, 0xFC, op::PUSHINT, op::LDADDRL, 0xE3, 0xFE, op::PUSH, 250, 65}},
        {"sizeof(p)", {op::LDLITINT, 0xFF, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(compile(c.text), c.bytes) << c.text;
}

TEST_F(ExpressionTest, StrFoldsOnlyInSystemMode) {
    system_mode_ = true;
    EXPECT_EQ(compile("str(42)"), (Bytes{op::LDLITSTR, 2, 0, '4', '2'}));
    EXPECT_EQ(compile("str(255, 16)"), (Bytes{op::LDLITSTR, 2, 0, 'F', 'F'}));
    EXPECT_EQ(compile("str(-12)"), (Bytes{op::LDLITSTR, 3, 0, '-', '1', '2'}));
}

TEST_F(ExpressionTest, CharacterAndTabSets) {
    Bytes complement(32, 0xFF);
    complement[12] = 0x01;  // 'a' (97) to 'g' (103) cleared, 96 kept
    complement[13] = 0x00;
    complement[14] = 0x00;
    complement[15] = 0xF8;  // 'x' 'y' 'z' (120..122) cleared
    Bytes expected = {op::LDLITSTR, 32, 0};
    expected.insert(expected.end(), complement.begin(), complement.end());
    EXPECT_EQ(compile("chrset(\"~a-z\")"), expected);

    Bytes escapes(32, 0);
    escapes[1] = 0x02;             // \t: 9
    escapes[65 / 8] |= 1 << (65 % 8);  // \x41
    escapes['-' / 8] |= 1 << ('-' % 8);  // a final "-" is a character
    expected = {op::LDLITSTR, 32, 0};
    expected.insert(expected.end(), escapes.begin(), escapes.end());
    EXPECT_EQ(compile("chrset(\"\\t\\x41-\")"), expected);

    Bytes tabs(32, 0);
    tabs[0] = 0x10;  // 4
    tabs[1] = 0x01;  // 8
    expected = {op::LDLITSTR, 32, 0};
    expected.insert(expected.end(), tabs.begin(), tabs.end());
    EXPECT_EQ(compile("tabset(\"4 8\")"), expected);

    EXPECT_EQ(printed_by([&] { compile("chrset(\"z-a\")"); }),
              diagnostic_line(206, 1, 8, "Invalid Character Set"));
    EXPECT_EQ(printed_by([&] { compile("tabset(\"4 8 300\")"); }), diagnostic_line(206, 1, 8, "Invalid Tab Set"));
}

TEST_F(ExpressionTest, IifJoinsBothValues) {
    Operand o;
    const Bytes code = compile("iif(x > 1, \"a\", t)", &o);
    EXPECT_EQ(o.type, symbols::type::string);  // the character became a string
    Bytes expected;
    append(expected, {op::LDINTLB, 0xFC, op::PUSH, op::LDLITINT1, op::GT, op::JZ, 2, 0});
    append(expected, {op::LDLITSTR, 1, 0, 'a', op::JMP, 2, 0});
    append(expected, {op::LDADDRL, 0xE4, 0xFF});
    EXPECT_EQ(code, expected);
    EXPECT_EQ(last_opcode(), -1);
}

TEST_F(ExpressionTest, TypeErrors) {
    struct Case {
        const char* text;
        std::string line;
    };
    const Case cases[] = {
        {"x + s", diagnostic_line(302, 1, 5, "type mismatch error")},
        {"s + 1", diagnostic_line(302, 1, 5, "type mismatch error")},
        // The right operand of a string comparison is a single operand: the + then meets a boolean.
        {"s == t + t", diagnostic_line(302, 1, 10, "type mismatch error")},
        {"s * t", diagnostic_line(302, 1, 1, "type mismatch error")},
        {"iif(x > 1, 5, t)", diagnostic_line(302, 1, 15, "type mismatch error")},
        {"asc(\"\")", diagnostic_line(333, 1, 5, "syntax error")},
        {"chr(256)", diagnostic_line(340, 1, 5, "constant out of range")},
        {"x = 1)", diagnostic_line(333, 1, 6, "invalid operation")},
        {"nosuch", diagnostic_line(335, 1, 1, "Undefined symbol 'nosuch' encountered")},
    };
    for (const Case& c : cases) EXPECT_EQ(fatal([&] { compile(c.text); }), c.line) << c.text;
}

TEST_F(ExpressionTest, ErrorsThatLetCompilationGoOn) {
    EXPECT_EQ(printed_by([&] { compile("u + 1"); }),
              diagnostic_line(101, 1, 1, "Variable 'u' possibly used before initialization"));
    EXPECT_EQ(printed_by([&] { compile(")"); }), diagnostic_line(204, 1, 1, "Unknown operand ')'"));
    EXPECT_EQ(printed_by([&] { compile("sizeof(x)"); }), diagnostic_line(222, 1, 8, "Size of 'x' not known"));
    EXPECT_EQ(printed_by([&] { compile("sizeof(nothing)"); }),
              diagnostic_line(221, 1, 8, "'nothing' not yet declared"));
}

TEST_F(ExpressionTest, ConditionsNeedAComparison) {
    system_mode_ = true;
    open("(x = 5)");
    EXPECT_EQ(printed_by([] { condition(); }), diagnostic_line(226, 1, 1, "Comparison required in expression"));
    EXPECT_EQ(Bytes(buffer().data, buffer().data + code_position()),
              (Bytes{op::LDLITINTB, 5, op::STINTLB, 0xFC}));
}

TEST_F(ExpressionTest, DeepNestingStopsCleanly) {
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_NE(fatal([&] { compile(deep); }).find("Nesting too deep"), std::string::npos);
    const std::string unary(20000, '-');
    EXPECT_NE(fatal([&] { compile(unary + "x"); }).find("Nesting too deep"), std::string::npos);
}

}  // namespace
}  // namespace qbx::codegen::test
