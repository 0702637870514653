// The string rules at the edges programs reach only with extreme values: positions and lengths near
// the 32-bit limits, widths beyond a string's size, numbers that wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vm/string_rules.h"

namespace qbx::vm {
namespace {

constexpr int64_t int_min = INT32_MIN, int_max = INT32_MAX;

TEST(StringRules, SubstringAndReplaceKeepToTheCharactersThatExist) {
    struct Case {
        int64_t start, length;
        const char* read;      // substring of "hello"
        const char* replaced;  // "hello" with that part replaced by "X"
    };
    const Case cases[] = {
        {2, 3, "ell", "hXo"},
        {-1, 4, "he", "Xllo"},          // positions -1 .. 2: 1 and 2 exist
        {0, 3, "he", "Xllo"},
        {6, 1, "", "helloX"},
        {9, 2, "", "helloX"},
        {3, 0, "", "heXllo"},
        {3, -5, "", "heXllo"},
        {int_min, int_max, "", "Xhello"},  // ends at -2
        {int_max, int_max, "", "helloX"},
        {1, int_max, "hello", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.length));
        EXPECT_EQ(substring("hello", c.start, c.length), c.read);
        EXPECT_EQ(replace("hello", c.start, c.length, "X"), c.replaced);
    }
}

TEST(StringRules, NumbersInABaseAndBack) {
    EXPECT_EQ(number_text(INT32_MIN, 10), "-2147483648");
    EXPECT_EQ(number_text(INT32_MIN, 2), "1" + std::string(31, '0'));
    EXPECT_EQ(number_text(0, 16), "0");
    EXPECT_EQ(number_text(35, 36), "Z");
    EXPECT_EQ(number_text(-5, 0), "-5");
    EXPECT_EQ(parse_number("4294967297", 10), 1);
    EXPECT_EQ(parse_number("-2147483648", 10), INT32_MIN);
    EXPECT_EQ(parse_number("7fffffff", 16), INT32_MAX);
    EXPECT_EQ(parse_number("80000000", 16), INT32_MIN);
    EXPECT_EQ(parse_number("102", 2), 2);
    EXPECT_EQ(parse_number("", 10), 0);
}

TEST(StringRules, PaddingNeverCutsAndStopsPastTheLongestString) {
    EXPECT_EQ(padded("abc", 2, '*'), "abc");
    EXPECT_EQ(padded("abc", -2, '*'), "abc");
    EXPECT_EQ(padded("abc", 0, '*'), "abc");
    EXPECT_EQ(padded("ab", 4, '*'), "**ab");
    EXPECT_EQ(padded("ab", -4, '*'), "ab**");
    EXPECT_EQ(padded("ab", INT32_MIN, '.'), "ab" + std::string(254, '.'));
    EXPECT_EQ(padded("ab", INT32_MAX, '.'), std::string(254, '.') + "ab");
}

TEST(StringRules, ComparisonIsByUnsignedBytes) {
    EXPECT_EQ(compare("", ""), 0);
    EXPECT_EQ(compare("a", ""), 1);
    EXPECT_EQ(compare("ab", "abc"), -1);
    EXPECT_EQ(compare("\xFF", "a"), 1);
    EXPECT_EQ(compare_folded("\xC4", "\xE4"), -1);  // only ASCII letters fold
}

}  // namespace
}  // namespace qbx::vm
