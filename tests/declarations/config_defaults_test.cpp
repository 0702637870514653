// The default configuration values: integer slots as 16-bit little-endian words, string slots as
// capacity, length, text and NUL, the two bit sets, and nothing outside the values part touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "declarations/config_defaults.h"

namespace qbx::declarations {
namespace {

// The last integer slot, 192, starts at 3611 + 2 * 192 = 3995 and takes two bytes, so the area
// ends at 3997.
constexpr int area_size = 3997;
constexpr int header_size = 329;
// The filler must be a byte that no default contains: a slot whose default was 238 (0xEE) would
// look unwritten to the last test.
constexpr uint8_t header_fill = 0xEE;

struct Bytes {
    const char* what;
    // Counted from the start of the whole area, header included, not from the first value byte.
    int offset;
    // Its length sets how many bytes are compared, so offset plus length must not pass area_size;
    // the entry at 3993 with four bytes just reaches it.
    std::vector<uint8_t> expected;
};

// Offsets: integer slot n at 3611 + 2n; string slots at their listed offsets.
const Bytes expected_bytes[] = {
    {"the two bytes before HelpFile", 329, {0, 0}},
    {"WinClipFormat, slot 0 = 7", 3611, {7, 0}},
    {"TextAttr, slot 1 = 240", 3613, {0xF0, 0}},
    {"slot 19 shared by four help attributes = 23", 3649, {23, 0}},
    {"slots 24..26 have no variable", 3659, {0, 0, 0, 0, 0, 0}},
    {"GuiStartupFlags, slot 60 = 73", 3731, {73, 0}},
    {"slot 66 without variable = 1", 3743, {1, 0}},
    {"StartupVideoMode, slots 73 and 74", 3757, {0, 0, 0, 0}},
    {"KillMax, slot 120 = 1000", 3851, {0xE8, 0x03}},
    {"MaxHistorySize, slot 123 = 20000", 3857, {0x20, 0x4E}},
    {"slot 146 without variable", 3903, {0, 0}},
    {"TabWidth, slot 158 = 8", 3927, {8, 0}},
    {"SpecialEffects, slot 159 = 74", 3929, {74, 0}},
    {"StatusLineRow, slot 187 = 1", 3985, {1, 0}},
    {"CodePage, slot 191 = 0; ThousandsSeparator, slot 192 = 44, the last bytes", 3993, {0, 0, 44, 0}},
    {"HelpFile: capacity 65, length 7, text, NUL, unused rest", 331,
     {65, 0, 7, 0, 'o', 'x', 'e', 'h', 'e', 'l', 'p', 0, 0, 0}},
    {"end of HelpFile, start of DosCmdLine (capacity 255, empty)", 399, {0, 0, 255, 0, 0, 0, 0}},
    {"FindOptions: capacity 6, \"I\"", 2651, {6, 0, 1, 0, 'I', 0, 0, 0, 0, 0, 0}},
    {"ReplaceOptions: capacity 6, empty", 2662, {6, 0, 0, 0, 0}},
    {"PickFileSortOrder: capacity 7, \"f\"", 3525, {7, 0, 1, 0, 'f', 0}},
    {"BackupExt: capacity 32, \".bak\"", 3228, {32, 0, 4, 0, '.', 'b', 'a', 'k', 0}},
    {"PrintHeader: capacity 4, empty", 3210, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"VarTabs: 32 bytes of bits, then NUL", 3136,
     {32, 0, 32, 0, 0x10, 0x01, 0x01, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // Bytes 6..15 cover the codes 48..127: "0".."9" are 48..57, "A".."Z" 65..90, "_" 95, "a".."z" 97..122.
    {"WordSet: digits, letters and underscore", 3173,
     {32, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x03, 0xFE, 0xFF, 0xFF, 0x87, 0xFE, 0xFF, 0xFF, 0x07,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"PrinterFontName ends where slot 0 begins", 3574,
     {32, 0, 11, 0, 'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', 'N', 'e', 'w', 0, 0}},
};

class ConfigDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        // The fill has to come before the defaults are written, or it would wipe them out. sizeof
        // gives the full 3997 bytes only while area is an array member, not a pointer.
        std::memset(area, header_fill, sizeof area);
        write_default_config_values(area);
    }
    uint8_t area[area_size];
};

TEST_F(ConfigDefaults, SlotsHoldTheirDefaults) {
    for (const Bytes& bytes : expected_bytes) {
        // Copying the range into a vector lets a failure print both byte sequences, and EXPECT
        // lets the remaining entries still be checked.
        const std::vector<uint8_t> actual(area + bytes.offset, area + bytes.offset + bytes.expected.size());
        EXPECT_EQ(actual, bytes.expected) << bytes.what;
    }
}

// The slot starts at 3003 with two little-endian words, capacity 128 and length 53, so the text
// runs from 3007 to 3059 and its NUL is at 3060. A changed list needs a new length in each check
// below.
TEST_F(ConfigDefaults, DefaultExtIsTheFullListOfExtensions) {
    const char text[] = "ui s si c cpp h java pas inc bat prg txt doc html asm";
    EXPECT_EQ(area[3003], 128);
    EXPECT_EQ(area[3004], 0);
    EXPECT_EQ(area[3005], 53);
    EXPECT_EQ(area[3006], 0);
    // Compares 53 bytes, leaving out the NUL that ends the local array; the slot's own NUL is
    // checked next.
    EXPECT_EQ(std::memcmp(area + 3007, text, 53), 0);
    EXPECT_EQ(area[3007 + 53], 0);
}

TEST_F(ConfigDefaults, HeaderIsLeftAloneAndEveryValueByteIsWritten) {
    for (int offset = 0; offset < header_size; ++offset) ASSERT_EQ(area[offset], header_fill) << offset;
    // Zero defaults count as written too, since they replace the filler. ASSERT stops at the first
    // untouched offset instead of reporting thousands.
    for (int offset = header_size; offset < area_size; ++offset)
        ASSERT_NE(area[offset], header_fill) << offset;
}

}  // namespace
}  // namespace qbx::declarations
