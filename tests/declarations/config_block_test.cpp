// The configuration block: where values land in the configuration area, the checks on them, and the
// configuration form of the compiled file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/macro_file.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

class ConfigBlock : public CompileTest {
protected:
    // Compiles a source made of one config block holding `lines`.
    Compiled block(const std::string& lines) { return compile("config\n" + lines + "endconfig\n"); }

    static int32_t slot(int number) {
        const uint8_t* a = output::output_state.configuration_area + 3611 + 2 * number;
        return a[0] | a[1] << 8;
    }

    // The text held by the string slot at `offset`.
    static std::string text_at(int32_t offset) {
        const uint8_t* a = output::output_state.configuration_area + offset;
        const int length = a[2] | a[3] << 8;
        return std::string(reinterpret_cast<const char*>(a + 4), static_cast<size_t>(length));
    }
};

TEST_F(ConfigBlock, ValuesLandInTheirSlots) {
    Compiled c = block(
        "  TabWidth = 4\n"
        "  Insert = 0\n"
        "  MouseBlockType = _LINE_\n"
        "  StartupVideoMode = 0x12345\n"
        "  KbdPath = \"keys\"\n"
        "  DefaultExt = \"S Si TXT\"\n"
        "  constant Wide = 120\n"
        "  RightMargin = Wide\n"
        "  WordWrap = 2\n");
    ASSERT_EQ(c.status, 0) << c.printed;
    EXPECT_EQ(slot(158), 4);
    EXPECT_EQ(slot(152), 0);
    EXPECT_EQ(slot(145), 2);  // _LINE_ (4) is stored as 2
    EXPECT_EQ(slot(73), 0x0001);
    EXPECT_EQ(slot(74), 0x2345);
    EXPECT_EQ(text_at(2933), "keys\\");  // a separator is appended
    EXPECT_EQ(text_at(3003), "s si txt");
    EXPECT_EQ(slot(138), 120);
    EXPECT_EQ(slot(161), 2);  // a switch, but its slot's range is 0..2
    EXPECT_EQ(output::output_state.configuration_area[2933 + 4 + 5], 0);  // the NUL after the text
}

TEST_F(ConfigBlock, TheFileStartsWithTheWholeArea) {
    Compiled c = compile("config\n  TabWidth = 3\nendconfig\n$ text\nproc Main()\nend\n");
    ASSERT_EQ(c.status, 0) << c.printed;
    ASSERT_GT(c.file.size(), 3997u);
    EXPECT_EQ(Bytes(c.file.begin(), c.file.begin() + 10), (Bytes{0xFF, 0xFF, 'K', 'w', 'a', 'l', 't', 0x74, 0x30, 1}));
    EXPECT_EQ(c.file[3611 + 2 * 158], 3);
    // The text block follows directly; there is no publics section, and the code ends the file.
    EXPECT_EQ(std::string(c.file.begin() + 3997, c.file.begin() + 4001), "text");
    EXPECT_EQ(c.file.size(), 3997u + 4u + c.code.size());
}

TEST_F(ConfigBlock, ChecksOnValues) {
    // Out of range: an error, the limits on a line of their own, and the value still stored.
    Compiled c = block("  TabWidth = 0\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.printed.find(diagnostic_line(223, 2, 14, "Value out of range") + "min 1  max 255  actual 0\n"),
              std::string::npos)
        << c.printed;
    EXPECT_EQ(slot(158), 0);

    // A text longer than the slot's capacity (65) is cut; a full KbdPath has no room for the separator.
    c = block("  KbdPath = \"" + std::string(70, 'k') + "\"\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.printed.find(diagnostic_line(105, 2, 13, "String truncated")), std::string::npos) << c.printed;
    EXPECT_EQ(text_at(2933), std::string(65, 'k'));

    c = block("  LeftHandedMouse = 1\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.printed.find(diagnostic_line(
                  108, 2, 3,
                  "'LeftHandedMouse' not used in the Win32 version. Instead, use the Windows Control Panel to set this option")),
              std::string::npos)
        << c.printed;

    c = block("  KbdPath = \"\"\n");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(text_at(2933), "");
}

TEST_F(ConfigBlock, RefusedAssignments) {
    struct Case {
        std::string source;
        std::string line;
    };
    const Case cases[] = {
        {"integer a\nconfig\nendconfig\n", diagnostic_line(303, 2, 1, "No declarations allowed before configuration")},
        {"config\n  BlockBegCol = 1\nendconfig\n",
         diagnostic_line(319, 2, 3, "Option may not be set within Config/EndConfig")},
        {"config\n  MouseBlockType = _NONINCLUSIVE_\nendconfig\n",
         diagnostic_line(319, 2, 20, "Unrecognized value for MouseBlockType")},
        {"config\n  NoSuchSetting = 1\nendconfig\n", diagnostic_line(336, 2, 3, "configuration variable expected")},
        // Named like the keyword, still the variable, which only a running macro may change.
        {"config\n  Break = 1\nendconfig\n",
         diagnostic_line(319, 2, 3, "Option may not be set within Config/EndConfig")},
        {"config\n  WordWrap = 3\nendconfig\n", diagnostic_line(223, 2, 14, "Value out of range")},
    };
    for (const Case& k : cases) {
        Compiled c = compile(k.source);
        EXPECT_EQ(c.status, 2) << k.source;
        EXPECT_NE(c.printed.find(k.line), std::string::npos) << k.source << "\n" << c.printed;
        EXPECT_FALSE(c.written);
    }
    // Constants emit nothing, so a block may follow them.
    Compiled c = compile("constant A = 1\nconfig\n  TabWidth = A\nendconfig\n");
    EXPECT_EQ(c.status, 0) << c.printed;
}

}  // namespace
}  // namespace qbx::test
