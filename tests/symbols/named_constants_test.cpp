// The named-constant table and its lookup: rows in table order, underscores ignored, letters
// compared without regard to case, unknown names reported unless names are not being checked.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "diagnostics/diagnostics.h"
#include "source/lexer.h"
#include "symbols/vocabulary.h"

namespace qbx::symbols {
namespace {

// The expected content of one table row. The index is stored with it because the test checks where
// a row stands, not just that it exists somewhere.
struct Row {
    int index;
    uint8_t length;
    const char* name;
    int32_t value;
};

// Spot rows, by their place in the table.
const Row spot_rows[] = {
    {0, 5, "quiet", 1},                    // the first row
    {9, 3, "off", 0},
    {14, 11, "edithistory", 128},
    {40, 5, "ateol", -1},                  // negative values
    {41, 9, "beyondeol", -2},
    {68, 15, "startnoactivate", 262144},
    {95, 9, "exclusive", 536870912},       // the largest value
    {96, 9, "typeables", 268435456},
    {97, 7, "25lines", 1},                 // a name that starts with a digit
    {190, 17, "onchangingwindows", 56},
    {209, 13, "rightshiftkey", 16},        // three names share the value 16
    {210, 12, "leftshiftkey", 16},
    {211, 8, "shiftkey", 16},
    {283, 14, "sizeoffindinfo", 3899},
    {289, 5, "qbx32", 1},
    {297, 23, "includeremoveabledrives", 1},  // one of the two longest names
    {312, 15, "mfcloseallafter", 393216},
    {347, 12, "fixcapslock2", 512},
    {394, 8, "lightmag", 13},
    {409, 11, "usehomepath", 32768},       // the last row
};

TEST(NamedConstantTable, SpotRowsInTableOrder) {
    // Each expectation names its row, so a failure tells which entry moved or changed. A row
    // inserted into the table shifts every later index here.
    for (const Row& row : spot_rows) {
        const NamedConstant& actual = named_constants[row.index];
        EXPECT_EQ(actual.length, row.length) << row.name;
        EXPECT_STREQ(actual.name, row.name);
        EXPECT_EQ(actual.value, row.value) << row.name;
    }
}

TEST(NamedConstantTable, HasFourHundredTenRows) {
    EXPECT_EQ(named_constant_count, 410);
    // The count constant and the array itself are checked apart, so that neither can change
    // without the other. The suffix makes the number unsigned, to match the result of std::size.
    EXPECT_EQ(std::size(named_constants), 410u);
}

TEST(NamedConstantTable, EveryRowHasItsLengthAndALowerCaseNameWithoutUnderscores) {
    for (const NamedConstant& row : named_constants) {
        // A null name has to end the test here, because strlen and strchr below would read through
        // it.
        ASSERT_NE(row.name, nullptr);
        EXPECT_EQ(row.length, std::strlen(row.name)) << row.name;
        // The lookup drops underscores from what it is given, so a stored name containing one
        // could not be matched.
        EXPECT_EQ(std::strchr(row.name, '_'), nullptr) << row.name;
        for (const char* c = row.name; *c != 0; ++c)
            EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) << row.name;
    }
}

TEST(NamedConstantTable, NoNameOccursTwice) {
    std::set<std::string> seen;
    // The second member returned by insert is false when the name is already in the set, so a
    // duplicate is reported by name at its second row.
    for (const NamedConstant& row : named_constants) EXPECT_TRUE(seen.insert(row.name).second) << row.name;
    EXPECT_EQ(seen.size(), 410u);
}

TEST(NamedConstantTable, EveryRowIsFoundWithItsOwnValue) {
    for (const NamedConstant& row : named_constants) {
        // The name is wrapped in underscores, the form used in source text: quiet becomes _quiet_.
        std::string written = "_" + std::string(row.name) + "_";
        // Starting from a marker value shows up a lookup that returns true without storing its
        // result.
        int32_t value = 12345;
        EXPECT_TRUE(lookup_named_constant(written.c_str(), value)) << written;
        EXPECT_EQ(value, row.value) << written;
    }
}

// ---- Lookup -----------------------------------------------------------------------------------

struct Lookup {
    const char* identifier;
    bool found;
    // Compared just for rows with found set. For the others the test expects the caller's variable
    // to be left alone.
    int32_t value;
};

const Lookup lookups[] = {
    {"_EDIT_HISTORY_", true, 128},
    {"_EditHistory_", true, 128},
    {"_edithistory_", true, 128},
    {"_QUIET_", true, 1},
    {"_Quiet_", true, 1},
    {"_QU_IET_", true, 1},
    {"__quiet__", true, 1},
    {"quiet", true, 1},  // the underscores are the lexer's concern; the lookup just drops them
    {"_ATEOL_", true, -1},
    {"_Exclusive_", true, 536870912},
    {"_StartNoActivate_", true, 262144},
    {"_25LINES_", true, 1},
    {"_25_Lines_", true, 1},
    {"_LeftShiftKey_", true, 16},
    {"_UseHomePath_", true, 32768},
    {"_ZZZ_", false, 0},
    {"_FOO_", false, 0},
    {"_QUIETS_", false, 0},   // a longer name is another name
    {"_QUIE_", false, 0},     // and so is a shorter one
    {"_UI_MACRO_", false, 0}, // a predefined symbol, not a named constant
    {"_", false, 0},
    {"__", false, 0},
    {"", false, 0},
};

TEST(NamedConstantLookup, UnderscoresIgnoredAndLettersComparedWithoutCase) {
    for (const Lookup& l : lookups) {
        // Set anew for each row, so that a value stored by an earlier lookup cannot pass for the
        // result of this one.
        int32_t value = 12345;
        EXPECT_EQ(lookup_named_constant(l.identifier, value), l.found) << l.identifier;
        // A found name must store its value, and a missing one must leave the marker 12345 in
        // place. Callers can therefore preset a default.
        if (l.found) EXPECT_EQ(value, l.value) << l.identifier;
        else EXPECT_EQ(value, 12345) << "untouched when not found: " << l.identifier;
    }
}

TEST(NamedConstantLookup, LongIdentifiersAreRefusedGracefully) {
    int32_t value = 0;
    // Three lengths are tried: 64 letters, then 502 characters of which 500 are letters, then 605
    // characters of which just five are letters. The last one is found, so a length limit may
    // apply to what remains after the underscores are dropped, not to the raw text.
    std::string longest(64, 'q');
    EXPECT_FALSE(lookup_named_constant(longest.c_str(), value));
    std::string too_long = "_" + std::string(500, 'x') + "_";
    EXPECT_FALSE(lookup_named_constant(too_long.c_str(), value));
    std::string mostly_underscores = std::string(300, '_') + "quiet" + std::string(300, '_');
    EXPECT_TRUE(lookup_named_constant(mostly_underscores.c_str(), value)) << "underscores are not counted";
    EXPECT_EQ(value, 1);
    // A null identifier counts as not found and is not dereferenced.
    EXPECT_FALSE(lookup_named_constant(nullptr, value));
}

// ---- find_named_constant ----------------------------------------------------------------------

class FindNamedConstant : public ::testing::Test {
protected:
    // The tests share global state. Quiet is set after the reset so that the reset cannot undo it,
    // and name checking is switched on because the tests for known and unknown names rely on it.
    void SetUp() override {
        diagnostics::reset();
        diagnostics::diagnostics_state.quiet = true;
        source::lexer_state.name_check = true;
    }
    void TearDown() override {
        // One test switches name checking off, so it is put back here for whatever runs next in
        // the process.
        source::lexer_state.name_check = true;
        diagnostics::reset();
    }
    // Puts a token in place without reading any source, since find_named_constant takes its name
    // from the current token. The text must fit the token's buffer, terminator included, and the
    // length has to agree with it.
    static void set_token(const char* text) {
        std::strcpy(source::token().text, text);
        source::token().length = static_cast<int32_t>(std::strlen(text));
    }
};

TEST_F(FindNamedConstant, KnownNameGivesItsValueSilently) {
    set_token("_EditHistory_");
    EXPECT_EQ(find_named_constant(), 128);
    EXPECT_EQ(diagnostics::diagnostics_state.errors, 0);
    // The total is checked as well as the errors, so that a warning or note would also fail the
    // test.
    EXPECT_EQ(diagnostics::diagnostics_state.total, 0);
}

TEST_F(FindNamedConstant, UnknownNameReportsUnknownKeywordAndGivesZero) {
    set_token("_FOO_");
    // Zero is also the proper value of names such as off, so the result alone does not tell an
    // unknown name. The error count does.
    EXPECT_EQ(find_named_constant(), 0);
    EXPECT_EQ(diagnostics::diagnostics_state.errors, 1);
    EXPECT_STREQ(source::token().text, "_FOO_") << "the token text stays as read";
}

TEST_F(FindNamedConstant, UnknownNameIsSilentWhileNamesAreNotChecked) {
    // Must come after SetUp, which switches checking on. The result is still 0, and just the
    // report is left out.
    source::lexer_state.name_check = false;
    set_token("_FOO_");
    EXPECT_EQ(find_named_constant(), 0);
    EXPECT_EQ(diagnostics::diagnostics_state.errors, 0);
    EXPECT_EQ(diagnostics::diagnostics_state.total, 0);
}

}  // namespace
}  // namespace qbx::symbols
