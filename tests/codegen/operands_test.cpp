// Data operands and assignment: substrings in their three forms, references, arrays, and the store
// form of every kind of target.
#include "tests/codegen/expression_fixture.h"

#include "codegen/opcodes.h"
#include "tests/support/messages.h"

namespace qbx::codegen::test {
namespace {

using qbx::test::diagnostic_line;

// The locals take 28 bytes, so a temporary of capacity c lies at -(28 + c + 2) when it is the
// statement's first.
TEST_F(ExpressionTest, SubstringsReadIntoATemporaryOfTheirCapacity) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        // s[3] is s[3:1]: a one-character string.
        {"s[3]", {op::LDADDRG, 0x40, 0, op::PUSH, op::LDLITINTB, 3, op::PUSH, op::PUSHLIT1, op::LDADDRL, 0xE1, 0xFF,
                  op::SUBSTR, 1}},
        {"s[2:3]", {op::LDADDRG, 0x40, 0, op::PUSH, op::LDLITINTB, 2, op::PUSH, op::LDLITINTB, 3, op::PUSH,
                    op::LDADDRL, 0xDF, 0xFF, op::SUBSTR, 3}},
        // Constant bounds: the end index itself is pushed, and the capacity makes it a length.
        {"s[2..4]", {op::LDADDRG, 0x40, 0, op::PUSH, op::LDLITINTB, 2, op::PUSH, op::LDLITINTB, 4, op::PUSH,
                     op::LDADDRL, 0xDF, 0xFF, op::SUBSTR, 3}},
        // A start of 1 is pushed by PUSHLIT1, which leaves ACC alone: the second push repeats it.
        {"s[1..y]", {op::LDADDRG, 0x40, 0, op::PUSH, op::PUSHLIT1, op::PUSHLIT1, op::LDINTLB, 0xF8, op::SUB, op::NEG,
                     op::INC, op::PUSH, op::LDADDRL, 0xD8, 0xFF, op::SUBSTR, 10}},
        {"s[0:2]", {op::LDADDRG, 0x40, 0, op::PUSH, op::PUSHLIT0, op::LDLITINTB, 2, op::PUSH, op::LDADDRL, 0xE2,
                    0xFF, op::SUBSTR, 0}},
        {"s[3..0]", {op::LDADDRG, 0x40, 0, op::PUSH, op::LDLITINTB, 3, op::PUSH, op::PUSHLIT0, op::LDADDRL, 0xE2,
                     0xFF, op::SUBSTR, 0}},
        // Through a reference the capacity is unknown: 255.
        {"p[2:x]", {op::LDINTLB, 12, op::PUSH, op::LDLITINTB, 2, op::PUSH, op::LDINTLB, 0xFC, op::PUSH, op::LDADDRL,
                    0xE3, 0xFE, op::SUBSTR, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(compile(c.text), c.bytes) << c.text;
}

TEST_F(ExpressionTest, AssignmentsStoreByTheKindOfTheirTarget) {
    struct Case {
        const char* target;
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        // Integer operands of "and": the value is made 0 or 1 before it is stored.
        {"x", "= y and z", {op::LDINTLB, 0xF8, op::JZ, 2, 0, op::LDINTLB, 0xF4, op::TOBOOL, op::STINTLB, 0xFC}},
        {"g", "= 5", {op::LDLITINTB, 5, op::STINTGW, 0x2C, 0x01}},
        {"t", "= \"a\"", {op::LDADDRL, 0xE4, 0xFF, op::PUSH, op::LDLITINTB, 'a', op::STCHR, 10}},
        {"t", "= s", {op::LDADDRL, 0xE4, 0xFF, op::PUSH, op::LDADDRG, 0x40, 0, op::STSTR, 10}},
        {"r", "= 3", {op::LDINTLB, 16, op::PUSH, op::LDLITINTB, 3, op::STINTIND}},
        // s[2..4] = "ab": the length 4 - 2 + 1 is worked out at run time, as the read form does.
        {"s", "[2..4] = \"ab\"", {op::LDLITINTB, 2, op::PUSH, op::PUSH, op::LDLITINTB, 4, op::SUB, op::NEG, op::INC,
                                 op::PUSH, op::LDADDRG, 0x40, 0, op::PUSH, op::LDLITSTR, 2, 0, 'a', 'b', op::STSUBSTR,
                                 10}},
        // s[3] = "z": the length 1 is pushed by PUSHLIT1; the character becomes a string.
        {"s", "[3] = \"z\"", {op::LDLITINTB, 3, op::PUSH, op::PUSHLIT1, op::LDADDRG, 0x40, 0, op::PUSH,
                             op::LDLITSTR, 1, 0, 'z', op::STSUBSTR, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assign(c.target, c.text), c.bytes) << c.target << " " << c.text;
        const symbols::Symbol* s = symbols::lookup_symbol(c.target);
        EXPECT_EQ(s->flags & symbols::flag::Written, symbols::flag::Written) << c.target;
    }
}

TEST_F(ExpressionTest, VarStringParametersPassTheirCapacity) {
    open("= t");
    add("v", false, 20, symbols::type::var_string, symbols::flag::Written);
    const int32_t start = code_position();
    compile_assignment(*symbols::lookup_symbol("v"), false);
    // The address slot at 20, its capacity in the slot below at 16.
    EXPECT_EQ(Bytes(buffer().data + start, buffer().data + code_position()),
              (Bytes{op::LDINTLB, 20, op::PUSH, op::LDADDRL, 0xE4, 0xFF, op::PUSH, op::LDINTLB, 16, op::STSTRV}));
}

TEST_F(ExpressionTest, ArrayElementsUseTheElementCountBothWays) {
    system_mode_ = true;
    open("arr[2]");
    symbols::Symbol& arr = add("arr", true, 0x50, symbols::type::integer_array, symbols::flag::Written);
    arr.size = 4;
    arr.count = 5;
    Operand o;
    expression(o);
    EXPECT_EQ(Bytes(buffer().data, buffer().data + code_position()),
              (Bytes{op::LDADDRG, 0x50, 0, op::PUSH, op::LDLITINTB, 2, op::INDEX, 5, 0, op::LDINTIND}));

    open("[1] = 7");
    symbols::Symbol& again = add("arr", true, 0x50, symbols::type::integer_array, symbols::flag::Written);
    again.size = 4;
    again.count = 5;
    compile_assignment(again, false);
    EXPECT_EQ(Bytes(buffer().data, buffer().data + code_position()),
              (Bytes{op::LDADDRG, 0x50, 0, op::PUSH, op::LDLITINT1, op::INDEX, 5, 0, op::PUSH, op::LDLITINTB, 7,
                     op::STINTIND}));
}

TEST_F(ExpressionTest, AssignmentErrors) {
    EXPECT_EQ(fatal([&] { assign("p", "= \"xy\""); }),
              diagnostic_line(338, 1, 1, "cannot reassign constant string parameter"));
    EXPECT_EQ(fatal([&] { assign("x", "= t"); }), diagnostic_line(302, 1, 1, "type mismatch error"));
    EXPECT_EQ(fatal([&] { assign("s", "[1 x] = t"); }), diagnostic_line(333, 1, 4, "syntax error"));
    EXPECT_EQ(printed_by([&] { assign("k", "= 1"); }), diagnostic_line(210, 1, 1, "Constant identifier not allowed"));
}

}  // namespace
}  // namespace qbx::codegen::test
