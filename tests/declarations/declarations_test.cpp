// Global declarations compiled from source: the bytes each form lays down in the code buffer, the
// values of constants, and the messages of their limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

using Declarations = CompileTest;

TEST_F(Declarations, IntegersLayTheirValuesDownInOrder) {
    EXPECT_EQ(code_of("integer a = 5, b\ninteger c = -300, d = 0x12345678\n"),
              words({5, 0, -300, 0x12345678}));
}

TEST_F(Declarations, ConstantsCountOnFromThePreviousValue) {
    // a, b, c = 10, d gives 1, 2, 10, 11; a one-character string gives its character code.
    EXPECT_EQ(code_of("constant a, b, c = 10, d\nconstant q = \"A\"\n"
                      "integer w = a, x = b, y = c, z = d, v = q, u = -c\n"),
              words({1, 2, 10, 11, 65, -10}));
    // Constants take no storage.
    EXPECT_EQ(code_of("constant k = 7\n"), Bytes{});
}

TEST_F(Declarations, StringsHoldALengthWordAndTheirCapacity) {
    Bytes expected = {2, 0, 'h', 'i', 0, 0};  // capacity 4, "hi"
    append16(expected, 3);                    // capacity from the initialiser
    append_text(expected, "abc");
    append16(expected, 0);  // an empty string of capacity 5
    append_zeros(expected, 5);
    EXPECT_EQ(code_of("string s[4] = \"hi\", t[] = \"abc\"\nstring e[5]\n"), expected);
}

TEST_F(Declarations, ALongInitialiserIsCutToTheCapacity) {
    Compiled c = compile("string s[10] = \"abcdefghijkl\"\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.printed.find(diagnostic_line(105, 1, 16, "String truncated")), std::string::npos) << c.printed;
    Bytes expected = {10, 0};
    append_text(expected, "abcdefghij");
    EXPECT_EQ(c.code, expected);
    EXPECT_TRUE(c.written);
}

TEST_F(Declarations, StringLengthErrors) {
    struct Case {
        const char* source;
        std::string line;
        bool fatal;
    };
    const Case cases[] = {
        // Without a length and without an initialiser there is nothing to size the string by.
        {"string u[]\ninteger k\n", diagnostic_line(211, 2, 1, "constant expression expected"), false},
        {"string w[256]\n", diagnostic_line(329, 1, 13, "invalid string length"), true},
        {"string w[-1]\n", diagnostic_line(329, 1, 12, "invalid string length"), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        Compiled c = compile(k.source);
        EXPECT_EQ(c.status, 2);
        EXPECT_NE(c.printed.find(k.line), std::string::npos) << c.printed;
        EXPECT_FALSE(c.written);
    }
}

TEST_F(Declarations, ARegisterRecordTakesTenZeroedMembers) {
    Compiled c = compile("integer before = 3\nregister r\ninteger after = 4\n");
    Bytes expected = words({3});
    append_zeros(expected, 40);
    append32(expected, 4);
    EXPECT_EQ(c.code, expected);
    // The record alone is reported unused: its members are always counted as used.
    EXPECT_NE(c.printed.find(diagnostic_line(1, 2, 10, "'r' declared but never used")), std::string::npos)
        << c.printed;
    EXPECT_EQ(c.printed.find("'r."), std::string::npos) << c.printed;
}

TEST_F(Declarations, IntegerArraysInSystemMode) {
    // Three elements given four values: the fourth is dropped, with a warning at the comma before it
    // and one at the value itself.
    Compiled c = compile("integer arr[3] = [1, 2, 3, 4]\ninteger e[] = [5, , 7]\ninteger z[2]\n", "main.si");
    EXPECT_EQ(c.status, 1) << c.printed;
    const std::string warning = "Too many elements in array.... additional elements ignored";
    EXPECT_NE(c.printed.find(diagnostic_line(107, 1, 26, warning) + diagnostic_line(107, 1, 28, warning)),
              std::string::npos)
        << c.printed;
    EXPECT_EQ(c.code, words({1, 2, 3, 5, 0, 7, 0, 0}));

    // Outside system mode a bracket after an integer name is not accepted.
    c = compile("integer arr[3]\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.printed.find(diagnostic_line(333, 1, 12, "syntax error")), std::string::npos) << c.printed;
}

TEST_F(Declarations, AForwardDeclarationEmitsNothing) {
    EXPECT_EQ(code_of("integer a = 1\nforward keydef Keys\nforward datadef Data\ninteger b = 2\n"),
              words({1, 2}));
    Compiled c = compile("forward integer\n");
    EXPECT_EQ(c.status, 2);
    c = compile("forward constant\n");
    EXPECT_NE(c.printed.find(diagnostic_line(341, 1, 9, "Procedure, Menu, or KeyDef expected")),
              std::string::npos)
        << c.printed;
}

TEST_F(Declarations, TopLevelSyntaxErrors) {
    struct Case {
        const char* source;
        std::string line;
    };
    const Case cases[] = {
        {"integer a\n= 5 7\n", diagnostic_line(333, 2, 5, "syntax error")},
        {"constant\n", diagnostic_line(326, 2, 1, "Unexpected end-of-file")},
        {"integer string\n", diagnostic_line(342, 1, 9, "Reserved keyword 'string'")},
        {"integer a, a\n", diagnostic_line(327, 1, 12, "duplicate identifier 'a'")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        Compiled c = compile(k.source);
        EXPECT_EQ(c.status, 2);
        EXPECT_NE(c.printed.find(k.line), std::string::npos) << c.printed;
        EXPECT_FALSE(c.written);
    }
}

}  // namespace
}  // namespace qbx::test
