// Data and help definitions compiled from whole sources: the packed lines they lay down, the header and
// title of a help definition, the KeyAssignments offset of the configuration header, references made
// before the definition, and the messages of their error paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The head of a packed text: the string count and the frequent table, `table` padded with zeros.
Bytes packed_head(int32_t count, std::string_view table) {
    Bytes out;
    append16(out, count);
    append_text(out, table);
    append_zeros(out, 14 - static_cast<int>(table.size()));
    return out;
}

// "ab" and "b": b is the most frequent byte (code 0), a the next (code 1). Nibbles: length 0 2, a 1,
// b 0; length 0 1, b 0; the closing 0.
const Bytes ab_b = join({packed_head(2, "ba"), {0x20, 0x01, 0x10, 0x00}});

using TextDefinitions = CompileTest;

TEST_F(TextDefinitions, DataDefinitionsLayDownTheirLinesPacked) {
    struct Case {
        std::string source;
        Bytes code;
    };
    // "aaaa" and "bcdefghijklmno": a (4) leads the table, b to n follow by byte value, o has no code.
    // Nibbles: 0 4, run F 2 0; 0 E, codes 1 to D, o escaped as E 6 F; the closing 0.
    const Bytes run_and_escape =
        join({packed_head(2, "abcdefghijklmn"), {0x40, 0x2F, 0x00, 0x1E, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0x6E, 0x0F}});
    const Case cases[] = {
        // No lines, no bytes: the integer after the definition follows the one before it directly.
        {"integer a = 1\ndatadef Empty\nend\ninteger b = 2\n", {1, 0, 0, 0, 2, 0, 0, 0}},
        // A line may be any constant string expression.
        {"datadef D\n  \"aaaa\"\n  \"bc\" + \"defghijklmno\"\nend D\n", run_and_escape},
        // Directives between the lines are carried out and add none; the skipped line is not packed.
        {"datadef D\n  \"ab\"\n#if 0\n  \"zzz\"\n#endif\n  \"b\"\nend\n", ab_b},
        // The repeated name after end may be written in another letter case.
        {"datadef Data\n  \"ab\"\n  \"b\"\nend data\n", ab_b},
    };
    for (const Case& c : cases) EXPECT_EQ(code_of(c.source), c.code) << c.source;
}

TEST_F(TextDefinitions, ALineLongerThanAPackedStringIsCut) {
    // 300 a's keep 255: length nibbles F F, then fifteen runs of 17 (F F 0 each), then the closing 0.
    Compiled c = compile("datadef D\n  \"" + std::string(300, 'a') + "\"\nend\n");
    EXPECT_EQ(c.status, 1) << c.printed;
    EXPECT_NE(c.printed.find(diagnostic_line(105, 2, 3, "String truncated")), std::string::npos) << c.printed;
    Bytes expected = join({packed_head(1, "a"), {0xFF}});
    for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {0xFF, 0xF0, 0x0F});
    expected.insert(expected.end(), {0xFF, 0x00});
    EXPECT_EQ(c.code, expected);
}

TEST_F(TextDefinitions, HelpDefinitionsPutHeaderAndTitleBeforeTheText) {
    // Header: F7, flags (0x40 x left free, 0x80 y left free), item count, width, history, x, y.
    EXPECT_EQ(code_of("helpdef H title = \"Hi\" x = 3\n  \"ab\"\n  \"b\"\nend H\n"),
              join({{0xF7, 0x80, 0x00, 2, 2, 0, 3, 0, 0, 0}, {2, 'H', 'i'}, ab_b}));

    struct Case {
        std::string source;
        Bytes header;
    };
    std::string many = "helpdef Many\n";
    for (int i = 0; i < 300; ++i) many += "  \"x\"\n";
    many += "end\n";
    const Case cases[] = {
        // Lines of 5, 12 and 7 characters: three items, width 12.
        {"helpdef H\n  \"12345\"\n  \"123456789012\"\n  \"1234567\"\nend\n", {0xF7, 0xC0, 0, 3, 12, 0, 0, 0, 0, 0}},
        // Options given keep their values; the words match in any letter case; a directive may stand among them.
        {"helpdef H WIDTH = 40\n#define Nine 9\n  Height = Nine y = 0x102\n  \"ab\"\nend\n",
         {0xF7, 0x40, 0, 9, 40, 0, 0, 0, 2, 1}},
        // A definition without lines still has its header, with count and width 0.
        {"helpdef H\nend\n", {0xF7, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 300 lines show as 255 items.
        {many, {0xF7, 0xC0, 0, 255, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Bytes code = code_of(c.source);
        ASSERT_GE(code.size(), 10u);
        EXPECT_EQ(Bytes(code.begin(), code.begin() + 10), c.header) << c.source;
    }

    // All 300 lines are packed: the count after the empty title is 300.
    const Bytes code = code_of(many);
    ASSERT_GE(code.size(), 13u);
    EXPECT_EQ(code[10], 0);
    EXPECT_EQ(code[11] | code[12] << 8, 300);
}

TEST_F(TextDefinitions, ALongTitleIsCut) {
    Compiled c = compile("helpdef H title = \"" + std::string(260, 't') + "\"\nend\n");
    EXPECT_EQ(c.status, 1) << c.printed;
    EXPECT_NE(c.printed.find(diagnostic_line(105, 1, 19, "String truncated")), std::string::npos) << c.printed;
    ASSERT_EQ(c.code.size(), 10u + 1u + 255u);
    EXPECT_EQ(c.code[10], 255);
    EXPECT_EQ(c.code[4], 0);  // no lines: the title does not count for the width
}

TEST_F(TextDefinitions, KeyAssignmentsTextIsRecordedInTheConfigurationHeader) {
    // The help definition lies at 4, behind the integer; its text starts after the 10-byte header and
    // the 4-character title, at 19. The file's code section starts right after the 3997-byte area.
    Compiled c = compile(
        "config\n  TabWidth = 3\nendconfig\n"
        "integer pad = 5\n"
        "helpdef KEYassignments title = \"Keys\"\n  \"F1 Help\"\nend\n");
    ASSERT_EQ(c.status, 0) << c.printed;  // never referred to, yet no usage note
    ASSERT_GT(c.file.size(), 3997u + 19u + 3u);
    EXPECT_EQ(Bytes(c.file.begin() + 50, c.file.begin() + 54), (Bytes{19, 0, 0, 0}));
    // At 19 of the code: one string, then the table, led by the blank (all seven bytes occur once).
    EXPECT_EQ(Bytes(c.file.begin() + 3997 + 19, c.file.begin() + 3997 + 22), (Bytes{1, 0, ' '}));

    // Any other help definition leaves the offset at -1, and an unused one gets the usual note.
    c = compile("config\n  TabWidth = 3\nendconfig\nhelpdef Keys\n  \"F1 Help\"\nend\n");
    ASSERT_EQ(c.status, 0) << c.printed;
    ASSERT_GT(c.file.size(), 54u);
    EXPECT_EQ(Bytes(c.file.begin() + 50, c.file.begin() + 54), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_NE(c.printed.find(diagnostic_line(1, 4, 9, "'Keys' declared but never used")), std::string::npos)
        << c.printed;
}

TEST_F(TextDefinitions, ReferencesReachTheDefinitionWhereverItStands) {
    // Main at 0 passes each definition's offset to InsertData (732) and InsertHelp (736). Later
    // follows at 13 (18 bytes: "x" packs to head, 10 00), Topics at 31.
    const Bytes later = join({packed_head(1, "x"), {0x10, 0x00}});
    const Bytes help = {0xF7, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    expect_code(quib(R"(
        forward datadef Later
        forward helpdef Topics
        proc Main()
          InsertData(Later)
          InsertHelp(Topics)
        end
        datadef Later
          "x"
        end
        helpdef Topics
        end
    )"), {listing(R"(
        LDLITINT 13
        PUSHINT
        InsertData [assumed number]
        LDLITINT 31
        PUSHINT
        InsertHelp [assumed number]
        RET
    )"), data_bytes(join({later, help}))}, "main.si");

    // Referred to after its definition: the offset is known at once.
    expect_code(quib(R"(
        datadef D
          "x"
        end
        proc Main()
          InsertData(D)
        end
    )"), {data_bytes(later), listing(R"(
        LDLITINT 0
        PUSHINT
        InsertData [assumed number]
        RET
    )")});
}

TEST_F(TextDefinitions, TheMapFileListsEachDefinitionWithItsBytes) {
    Compiled c = compile("datadef D\n  \"x\"\nend\nhelpdef H\nend\n", "main.s", {"-m"});
    ASSERT_EQ(c.status, 0) << c.printed;
    std::ifstream in(path_of("main.map"), std::ios::binary);
    const std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string pad(31, ' ');
    EXPECT_NE(map.find("Data:     D" + pad + "      18       0\r\n"), std::string::npos) << map;
    EXPECT_NE(map.find("Help:     H" + pad + "      11       0\r\n"), std::string::npos) << map;
}

TEST_F(TextDefinitions, ErrorPaths) {
    struct Case {
        std::string source;
        std::string line;
    };
    std::string empty_lines = "datadef D\n";  // each empty line packs to at least a byte
    for (int i = 0; i < 65500; ++i) empty_lines += "\"\"\n";
    empty_lines += "end\n";
    // 52 letters in turn: 38 of them escaped, about 314 packed bytes to a line.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string dense_lines = "datadef D\n";
    for (size_t i = 0; i < 250; ++i) {
        dense_lines += '"';
        for (size_t k = 0; k < 255; ++k) dense_lines += letters[(k + i) % letters.size()];
        dense_lines += "\"\n";
    }
    dense_lines += "end\n";
    const Case cases[] = {
        {"datadef D\n  \"a\"\nend E\n", diagnostic_line(336, 3, 5, "identifier 'D' expected")},
        {"helpdef H\nend h2\n", diagnostic_line(336, 2, 5, "identifier 'H' expected")},
        {"string s[5]\ndatadef D\n  s\nend\n", diagnostic_line(212, 3, 3, "constant string required")},
        {"helpdef H colour\nend\n", diagnostic_line(207, 1, 11, "Unknown menu option 'colour'")},
        {"helpdef H\n  nokeys \"a\"\nend\n", diagnostic_line(207, 2, 3, "Unknown menu option 'nokeys'")},
        {"helpdef H proc\nend\n", diagnostic_line(207, 1, 11, "Unknown menu option 'proc'")},
        {"datadef D\n  5\nend\n", diagnostic_line(302, 2, 3, "type mismatch error")},
        {"datadef D\n  \"a\"\n", diagnostic_line(336, 3, 1, "'end' keyword expected")},
        {"datadef D\nend\nhelpdef D\nend\n", diagnostic_line(217, 3, 9, "Error in redeclaration of 'D'")},
        {empty_lines, diagnostic_line(332, 65502, 1, "Macro too long")},
        {dense_lines, diagnostic_line(332, 252, 1, "Macro too long")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 60));
        Compiled r = compile(c.source);
        EXPECT_EQ(r.status, 2) << r.printed;
        EXPECT_FALSE(r.written);
        EXPECT_NE(r.printed.find(c.line), std::string::npos) << r.printed;
    }
}

TEST_F(TextDefinitions, ANonConstantLineStaysAsAnEmptyOne) {
    // s takes 7 bytes at 0; D then holds one empty string: count 1, a table of zeros, length nibbles 0 0.
    Compiled c = compile("string s[5]\ndatadef D\n  s\nend\n");
    EXPECT_EQ(c.status, 2) << c.printed;
    ASSERT_EQ(c.code.size(), 7u + 17u);
    EXPECT_EQ(Bytes(c.code.begin() + 7, c.code.end()), join({packed_head(1, ""), {0x00}}));
}

}  // namespace
}  // namespace qbx::test
