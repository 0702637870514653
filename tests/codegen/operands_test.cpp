// Data operands and assignment: substrings in their three forms, references, arrays, and the store
// form of every kind of target.
#include "tests/codegen/expression_fixture.h"

#include "tests/support/messages.h"

namespace qbx::codegen::test {
namespace {

using qbx::test::diagnostic_line;

// The locals take 28 bytes, so a temporary of capacity c lies at -(28 + c + 2) when it is the
// statement's first. s is the global string at 0x40 (capacity 10), p a string parameter at 12.
TEST_F(ExpressionTest, SubstringsReadIntoATemporaryOfTheirCapacity) {
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        // s[3] is s[3:1]: a one-character string.
        {"s[3]", R"(
            LDADDRG 0x0040
            PUSH
            LDLITINTB 3
            PUSH
            PUSHLIT1
            LDADDRL -31
            SUBSTR 1
        )"},
        {"s[2:3]", R"(
            LDADDRG 0x0040
            PUSH
            LDLITINTB 2
            PUSH
            LDLITINTB 3
            PUSH
            LDADDRL -33
            SUBSTR 3
        )"},
        // Constant bounds: the end index itself is pushed, and the capacity makes it a length.
        {"s[2..4]", R"(
            LDADDRG 0x0040
            PUSH
            LDLITINTB 2
            PUSH
            LDLITINTB 4
            PUSH
            LDADDRL -33
            SUBSTR 3
        )"},
        // A start of 1 is pushed by PUSHLIT1, which leaves ACC alone: the second push repeats it.
        {"s[1..y]", R"(
            LDADDRG 0x0040
            PUSH
            PUSHLIT1
            PUSHLIT1
            LDINTLB -8
            SUB
            NEG
            INC
            PUSH
            LDADDRL -40
            SUBSTR 10
        )"},
        {"s[0:2]", R"(
            LDADDRG 0x0040
            PUSH
            PUSHLIT0
            LDLITINTB 2
            PUSH
            LDADDRL -30
            SUBSTR 0
        )"},
        {"s[3..0]", R"(
            LDADDRG 0x0040
            PUSH
            LDLITINTB 3
            PUSH
            PUSHLIT0
            LDADDRL -30
            SUBSTR 0
        )"},
        // Through a reference the capacity is unknown: 255.
        {"p[2:x]", R"(
            LDINTLB 12
            PUSH
            LDLITINTB 2
            PUSH
            LDINTLB -4
            PUSH
            LDADDRL -285
            SUBSTR 255
        )"},
    };
    for (const Case& c : cases) expect_code(c.text, c.code);
}

TEST_F(ExpressionTest, AssignmentsStoreByTheKindOfTheirTarget) {
    struct Case {
        const char* target;
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        // Integer operands of "and": the value is made 0 or 1 before it is stored.
        {"x", "= y and z", R"(
            LDINTLB -8
            JZ L_0005
        L_0005:
            LDINTLB -12
            TOBOOL
            STINTLB -4
        )"},
        {"g", "= 5", "LDLITINTB 5\nSTINTGW 0x012C"},
        {"t", R"(= "a")", R"(
            LDADDRL -28
            PUSH
            LDLITINTB 97    ; 'a'
            STCHR 10
        )"},
        {"t", "= s", R"(
            LDADDRL -28
            PUSH
            LDADDRG 0x0040
            STSTR 10
        )"},
        {"r", "= 3", R"(
            LDINTLB 16
            PUSH
            LDLITINTB 3
            STINTIND
        )"},
        // s[2..4] = "ab": the length 4 - 2 + 1 is worked out at run time, as the read form does.
        {"s", R"([2..4] = "ab")", R"(
            LDLITINTB 2
            PUSH
            PUSH
            LDLITINTB 4
            SUB
            NEG
            INC
            PUSH
            LDADDRG 0x0040
            PUSH
            LDLITSTR "ab"
            STSUBSTR 10
        )"},
        // s[3] = "z": the length 1 is pushed by PUSHLIT1; the character becomes a string.
        {"s", R"([3] = "z")", R"(
            LDLITINTB 3
            PUSH
            PUSHLIT1
            LDADDRG 0x0040
            PUSH
            LDLITSTR "z"
            STSUBSTR 10
        )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.text);
        expect_listing(assign(c.target, c.text), c.code);
        const symbols::Symbol* s = symbols::lookup_symbol(c.target);
        EXPECT_EQ(s->flags & symbols::flag::Written, symbols::flag::Written);
    }
}

TEST_F(ExpressionTest, VarStringParametersPassTheirCapacity) {
    open("= t");
    add("v", false, 20, symbols::type::var_string, symbols::flag::Written);
    const int32_t start = code_position();
    compile_assignment(*symbols::lookup_symbol("v"), false);
    // The address slot at 20, its capacity in the slot below at 16.
    expect_emitted(start, R"(
        LDINTLB 20
        PUSH
        LDADDRL -28
        PUSH
        LDINTLB 16
        STSTRV
    )");
}

TEST_F(ExpressionTest, ArrayElementsUseTheElementCountBothWays) {
    system_mode_ = true;
    open("arr[2]");
    symbols::Symbol& arr = add("arr", true, 0x50, symbols::type::integer_array, symbols::flag::Written);
    arr.size = 4;
    arr.count = 5;
    Operand o;
    expression(o);
    expect_emitted(0, R"(
        LDADDRG 0x0050
        PUSH
        LDLITINTB 2
        INDEX 5
        LDINTIND
    )");

    open("[1] = 7");
    symbols::Symbol& again = add("arr", true, 0x50, symbols::type::integer_array, symbols::flag::Written);
    again.size = 4;
    again.count = 5;
    compile_assignment(again, false);
    expect_emitted(0, R"(
        LDADDRG 0x0050
        PUSH
        LDLITINT1
        INDEX 5
        PUSH
        LDLITINTB 7
        STINTIND
    )");
}

TEST_F(ExpressionTest, AssignmentErrors) {
    EXPECT_EQ(fatal([&] { assign("p", R"(= "xy")"); }),
              diagnostic_line(338, 1, 1, "cannot reassign constant string parameter"));
    EXPECT_EQ(fatal([&] { assign("x", "= t"); }), diagnostic_line(302, 1, 1, "type mismatch error"));
    EXPECT_EQ(fatal([&] { assign("s", "[1 x] = t"); }), diagnostic_line(333, 1, 4, "syntax error"));
    EXPECT_EQ(printed_by([&] { assign("k", "= 1"); }), diagnostic_line(210, 1, 1, "Constant identifier not allowed"));
}

}  // namespace
}  // namespace qbx::codegen::test
