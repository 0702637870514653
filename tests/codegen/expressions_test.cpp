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
        const char* code;
    };
    const Case cases[] = {
        {"2 + 3 * 4", "LDLITINTB 14"},
        {"(2 + 3) * 4", "LDLITINTB 20"},
        {"10 - 4 - 3", "LDLITINTB 3"},
        {"-7 / 2", "LDLITINTB -3"},
        {"-7 mod 2", "LDLITINTB -1"},
        {"1 shl 31", "LDLITINTL -2147483648"},
        {"1 shl 32", "LDLITINT1"},
        {"1 shl 40", "LDLITINT1"},
        {"-8 shr 1", "LDLITINTB -4"},
        {"2147483647 + 1", "LDLITINTL -2147483648"},
        {"k * 2 + 1", "LDLITINTB 15"},
        {"3 > 2 and 0 or 1", "LDLITINT1"},
        {"~0", "LDLITINTB -1"},
        {"not 5", "LDLITINT0"},
        {"abs(-5)", "LDLITINTB 5"},
        {"min(1, 2)", R"(
            PUSHLIT1
            LDLITINTB 2
            MIN
        )"},
        {"color(bright white on blue)", "LDLITINTB 31"},
        {"color(blink red)", "LDLITINT 132"},
        {R"(length(""))", "LDLITINT0"},
        {R"(length("abc"))", "LDLITINTB 3"},
        {"sizeof(s)", "LDLITINTB 10"},
    };
    for (const Case& c : cases) {
        Operand o;
        expect_code(c.text, c.code, &o);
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
        SCOPED_TRACE(c.text);
        Bytes code;
        const std::string printed = printed_by([&] { code = compile(c.text); });
        expect_listing(code, "LDLITINT0");
        EXPECT_EQ(printed, diagnostic_line(103, 1, c.column, "Division by zero"));
    }
}

TEST_F(ExpressionTest, PeepholesOfPlusMinusAndUnaryOperators) {
    // x is the local at -4, y at -8, z at -12.
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {"x + 0", "LDINTLB -4"},
        {"x - 0", "LDINTLB -4"},
        {"x + 1", "LDINTLB -4\nINC"},
        {"x - 1", "LDINTLB -4\nDEC"},
        {"x + 2", R"(
            LDINTLB -4
            PUSH
            LDLITINTB 2
            ADD
        )"},
        {"x == 0", "LDINTLB -4\nNOT"},
        {"x <> 0", "LDINTLB -4"},
        {"x == y", R"(
            LDINTLB -4
            PUSH
            LDINTLB -8
            EQ
        )"},
        {"-(-x)", "LDINTLB -4"},
        {"~~x", "LDINTLB -4"},
        {"-x", "LDINTLB -4\nNEG"},
        {"+x", "LDINTLB -4"},
        {"not x", "LDINTLB -4\nNOT"},
        {"x * y + z", R"(
            LDINTLB -4
            PUSH
            LDINTLB -8
            MUL
            PUSH
            LDINTLB -12
            ADD
        )"},
        {"x + y * z", R"(
            LDINTLB -4
            PUSH
            LDINTLB -8
            PUSH
            LDINTLB -12
            MUL
            ADD
        )"},
        {"g", "LDINTGW 0x012C"},
        {"r", "LDINTLB 16\nLDINTIND"},
        {"abs(x)", "LDINTLB -4\nABS"},
    };
    for (const Case& c : cases) expect_code(c.text, c.code);
}

TEST_F(ExpressionTest, PlusOneAfterAFoldedPushKeepsTheLeftOperand) {
    // The comparison folds to the literal 1 but is not a constant, so its push becomes PUSHLIT1;
    // removing "the PUSH before the literal" would then remove the left operand itself.
    expect_code(R"(("ab" < "abc") + 1)", R"(
        PUSHLIT1
        LDLITINT1
        ADD
    )");
}

TEST_F(ExpressionTest, AndOrJumpOverTheRightOperand) {
    Operand o;
    expect_code("x and y", R"(
        LDINTLB -4
        JZ L_0005
    L_0005:
        LDINTLB -8
    )", &o);
    EXPECT_FALSE(o.constant);
    EXPECT_EQ(o.type, symbols::type::integer);  // integer operands: marked, typed integer
    EXPECT_EQ(o.boolean_marker, 0x80);
    // The jump's operand lies at 3; it will lead past the right operand, to 7.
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
        const char* code;
        uint32_t type;
        uint8_t marker;
    };
    const uint32_t integer = symbols::type::integer, boolean = symbols::type::boolean;
    const Case cases[] = {
        {"x <> 0", "LDINTLB -4", integer, 0x80},
        {"x == 0", "LDINTLB -4\nNOT", integer, 0x80},
        {"(x > y) == 0", R"(
            LDINTLB -4
            PUSH
            LDINTLB -8
            GT
            NOT
        )", boolean, 0x80},
        {"x and y", R"(
            LDINTLB -4
            JZ L_0005
        L_0005:
            LDINTLB -8
        )", integer, 0x80},
        {"x or y", R"(
            LDINTLB -4
            JNZ L_0005
        L_0005:
            LDINTLB -8
        )", integer, 0x80},
        // A marked operand of another operator is made 0 or 1 first.
        {"y - (x mod 4 == 0)", R"(
            LDINTLB -8
            PUSH
            LDINTLB -4
            PUSH
            LDLITINTB 4
            MOD
            NOT
            TOBOOL
            SUB
        )", integer, 0},
        {"(x or y) + 2", R"(
            LDINTLB -4
            JNZ L_0005
        L_0005:
            LDINTLB -8
            TOBOOL
            PUSH
            LDLITINTB 2
            ADD
        )", integer, 0},
        {"(x <> 0) > y", R"(
            LDINTLB -4
            TOBOOL
            PUSH
            LDINTLB -8
            GT
        )", boolean, 0x80},
        {"-(x and y)", R"(
            LDINTLB -4
            JZ L_0005
        L_0005:
            LDINTLB -8
            TOBOOL
            NEG
        )", integer, 0},
        {"not (x <> 0)", "LDINTLB -4\nTOBOOL\nNOT", boolean, 0},
        // `and` and `or` test their operands as they are.
        {"(x <> 0) or (y <> 0)", R"(
            LDINTLB -4
            JNZ L_0005
        L_0005:
            LDINTLB -8
        )", integer, 0x80},
        // abs and min take a numeric expression: no TOBOOL.
        {"abs(x or y)", R"(
            LDINTLB -4
            JNZ L_0005
        L_0005:
            LDINTLB -8
            ABS
        )", integer, 0},
        {"min(x <> 0, y)", R"(
            LDINTLB -4
            PUSH
            LDINTLB -8
            MIN
        )", integer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        open(c.text);
        const int32_t start = code_position();
        Operand o;
        numeric_expression(o);
        expect_emitted(start, c.code);
        EXPECT_EQ(o.type, c.type);
        EXPECT_EQ(o.boolean_marker, c.marker);
    }

    // Each value of an iif is taken as it is; the iif has the type of its first value.
    Operand o;
    expect_code("iif(z, x <> 0, y <> 0)", R"(
        LDINTLB -12
        JZ L_0005
    L_0005:
        LDINTLB -4
        JMP L_000A
    L_000A:
        LDINTLB -8
    )", &o);
    EXPECT_EQ(o.type, integer);
    compile("iif(z, 0, 251)", &o);
    EXPECT_EQ(o.type, boolean);
    EXPECT_EQ(o.boolean_marker, 0);
}

// The jump of `or` lands after its right operand, so the literal 1 there must stay a load of its own:
// folded into PUSHLIT1, the path through the jump would push 1 in place of the left value. Both
// operands are booleans, so no TOBOOL comes between.
TEST_F(ExpressionTest, NoPeepholeReachesBackOverAnAndOrJoin) {
    Operand o;
    expect_code("(x > y or 1) + 2", R"(
        LDINTLB -4
        PUSH
        LDINTLB -8
        GT
        JNZ L_0009
    L_0009:
        LDLITINT1
        PUSH
        LDLITINTB 2
        ADD
    )", &o);
    EXPECT_EQ(o.type, symbols::type::integer);
}

TEST_F(ExpressionTest, StringComparisonsFoldButAreNeverConstant) {
    struct Case {
        const char* text;
        int result;
    };
    const Case cases[] = {
        {R"("abc" < "abd")", 1},  {R"("ab" < "abc")", 1}, {R"("B" < "a")", 1},
        {R"("abc" == "abc")", 1}, {R"("b" <= "a")", 0},   {R"("abc" > "ab")", 1},
    };
    for (const Case& c : cases) {
        Operand o;
        expect_code(c.text, c.result ? "LDLITINT1" : "LDLITINT0", &o);
        EXPECT_FALSE(o.constant) << c.text;
    }
    // s is the global at 0x40, t the local at -28.
    expect_code("s == t", R"(
        LDADDRG 0x0040
        PUSH
        LDADDRL -28
        EQSTR
    )");
}

TEST_F(ExpressionTest, ConcatenationCopiesIntoOneTemporary) {
    // Two constants fold into one literal, of any length.
    expect_code(R"("ab" + "cd")", R"(LDLITSTR "abcd")");
    const std::string a(130, 'a'), b(130, 'b');
    Operand o;
    expect_code("\"" + a + "\" + \"" + b + "\"", "LDLITSTR \"" + a + b + "\"", &o);
    EXPECT_EQ(o.size, 260);
    // s is copied into a temporary below the 28 bytes of locals (-(28 + 257) = -285), then both
    // appended to it.
    expect_code(R"(s + "x!" + t)", R"(
        LDADDRG 0x0040
        PUSH
        LDADDRL -285
        SWAP
        STSTR 255
        PUSH
        LDLITSTR "x!"
        CATSTR 255
        PUSH
        LDADDRL -28
        CATSTR 255
    )");
}

TEST_F(ExpressionTest, OneCharacterLiteralsAreCharactersInABody) {
    Operand o;
    expect_code(R"("a")", "LDLITINTB 97", &o);  // 'a'
    EXPECT_EQ(o.type, symbols::type::character);
    EXPECT_TRUE(o.constant);
    // A character appended to a string.
    expect_code(R"(t + "a")", R"(
        LDADDRL -28
        PUSH
        LDADDRL -285
        SWAP
        STSTR 255
        PUSH
        LDLITINTB 97
        CATCHR 255
    )");
}

TEST_F(ExpressionTest, MembershipTestsValuesAndRanges) {
    // The hidden slot lies below the locals at -32.
    Operand o;
    const Bytes code = compile("x in 1, 3..5", &o);
    expect_listing(code, R"(
        LDINTLB -4
        STINTLB -32
        PUSH
        LDLITINT1
        EQ
        JNZ L_000A
    L_000A:
        LDINTLB -32
        PUSH
        LDLITINTB 3
        LT
        NOT
        JZ L_0014
    L_0014:
        LDLITINTB 5
        PUSH
        LDINTLB -32
        LT
        NOT
    )");
    EXPECT_EQ(o.type, symbols::type::boolean);
    // Both the "yes" jump and the range's "no" jump land after the last test.
    const auto end = static_cast<int32_t>(code.size());
    ASSERT_EQ(jump_state.local.used, 2);
    EXPECT_EQ(jump_state.local.entries[0].destination, end);
    EXPECT_EQ(jump_state.local.entries[1].destination, end);
    // The slot is free again afterwards.
    EXPECT_EQ(codegen_state.temporaries.statement_base, 0);
}

TEST_F(ExpressionTest, FunctionLikeOperatorsWithCode) {
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {"length(t)", "LDADDRL -28\nSTRLEN"},
        {"asc(t)", R"(
            LDADDRL -28
            INC
            INC
            LDCHAR
        )"},
        {R"(asc("A"))", "LDLITINTB 65"},
        {"chr(x)", "LDINTLB -4"},
        // An omitted base is passed as 0; Str is command 780, KeyName 833.
        {"str(x)", R"(
            LDADDRL -285
            PUSH
            LDINTLB -4
            PUSHLONG
            LDLITINT0
            PUSHINT
            Str
        )"},
        {"keyname(x)", R"(
            LDINTLB -4
            PUSHINT
            LDADDRL -285
            PUSH
            KeyName
        )"},
        {"sizeof(p)", "LDLITINT 255"},
    };
    for (const Case& c : cases) expect_code(c.text, c.code);
}

TEST_F(ExpressionTest, StrFoldsOnlyInSystemMode) {
    system_mode_ = true;
    expect_code("str(42)", R"(LDLITSTR "42")");
    expect_code("str(255, 16)", R"(LDLITSTR "FF")");
    expect_code("str(-12)", R"(LDLITSTR "-12")");
}

// A set is a 32-byte literal with a bit for each character (tab position): its bytes are stated.
Bytes set_literal(const Bytes& set) {
    Bytes out = {op::LDLITSTR, 32, 0};
    for (uint8_t b : set) out.push_back(b);  // byte by byte: a range insert trips a false warning of g++ 12
    return out;
}

TEST_F(ExpressionTest, CharacterAndTabSets) {
    Bytes complement(32, 0xFF);
    complement[12] = 0x01;  // 'a' (97) to 'g' (103) cleared, 96 kept
    complement[13] = 0x00;
    complement[14] = 0x00;
    complement[15] = 0xF8;  // 'x' 'y' 'z' (120..122) cleared
    EXPECT_EQ(compile(R"(chrset("~a-z"))"), set_literal(complement));

    Bytes escapes(32, 0);
    escapes[1] = 0x02;             // \t: 9
    escapes[65 / 8] |= 1 << (65 % 8);  // \x41
    escapes['-' / 8] |= 1 << ('-' % 8);  // a final "-" is a character
    EXPECT_EQ(compile(R"(chrset("\t\x41-"))"), set_literal(escapes));

    Bytes tabs(32, 0);
    tabs[0] = 0x10;  // 4
    tabs[1] = 0x01;  // 8
    EXPECT_EQ(compile(R"(tabset("4 8"))"), set_literal(tabs));

    EXPECT_EQ(printed_by([&] { compile(R"(chrset("z-a"))"); }),
              diagnostic_line(206, 1, 8, "Invalid Character Set"));
    EXPECT_EQ(printed_by([&] { compile(R"(tabset("4 8 300"))"); }), diagnostic_line(206, 1, 8, "Invalid Tab Set"));
}

TEST_F(ExpressionTest, IifJoinsBothValues) {
    Operand o;
    expect_code(R"(iif(x > 1, "a", t))", R"(
        LDINTLB -4
        PUSH
        LDLITINT1
        GT
        JZ L_0008
    L_0008:
        LDLITSTR "a"
        JMP L_000F
    L_000F:
        LDADDRL -28
    )", &o);
    EXPECT_EQ(o.type, symbols::type::string);  // the character became a string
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
        {R"(asc(""))", diagnostic_line(333, 1, 5, "syntax error")},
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
    expect_emitted(0, "LDLITINTB 5\nSTINTLB -4");
}

TEST_F(ExpressionTest, DeepNestingStopsCleanly) {
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_NE(fatal([&] { compile(deep); }).find("Nesting too deep"), std::string::npos);
    const std::string unary(20000, '-');
    EXPECT_NE(fatal([&] { compile(unary + "x"); }).find("Nesting too deep"), std::string::npos);
}

}  // namespace
}  // namespace qbx::codegen::test
