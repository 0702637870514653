// The C binding export (-a): the exact texts of the C file and the header, how the image is cut into
// members and written as byte lines, the names of the two files, that no compiled macro file is
// written (apart from the debug-only file in system mode), and that failures leave no partial files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/c_binding.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/test_platform.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string c_start = "#include \"../local.h\"\r\n#include \"bind.h\"\r\n\r\nBindStuff bind_stuff = {\r\n";
const std::string c_end = "};\r\n";
const std::string h_start = "typedef struct {\r\n";
const std::string h_end = "} BindStuff;\r\n\r\nextern BindStuff bind_stuff;\r\n";

// n bytes counting up from `first`.
Bytes counting(int n, uint8_t first = 0) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

class CBinding : public CompileTest {
protected:
    bool exists(const std::string& name) const { return std::filesystem::exists(path_of(name)); }
};

// ---- Both files of a small program ---------------------------------------------------------------------

TEST_F(CBinding, PublicProcsAndAKeydefBecomeMembers) {
    const Compiled c = compile(
        "integer g1 = 0x04030201\n"
        "integer g2 = 0x08070605\n"
        "integer g3 = 0x0C0B0A09\n"
        "public proc First()\n"
        "  halt\n"
        "end\n"
        "public proc Second()\n"
        "end\n"
        "keydef Keys\n"
        "<a> halt\n"
        "end\n",
        "main.s", {"-a"});
    ASSERT_LE(c.status, 1) << c.printed;
    // Code: the three integers (0 to 11); First at 12: HALT, RET (its empty FRAME removed); Second at
    // 14: RET; the body of <a> at 15: HALT, RET. 17 bytes.
    // Key-table section: 2 tables; the empty global table (length 8, a body of four zeros); Keys at
    // section offset 10: length 13 with bit 15, a body of label length 0, one entry, key 0x0061 and
    // the value 15 + 256 = 0x10F. 23 bytes, so KeyDefBase holds 10 and Keys 13.
    const std::string header = h_start +
                               "    unsigned char BuiltInMacroBase[12];\r\n"
                               "    unsigned char First[2];\r\n"
                               "    unsigned char Second[3];\r\n"
                               "    unsigned char KeyDefBase[10];\r\n"
                               "    unsigned char Keys[13];\r\n" +
                               h_end;
    // Twelve bytes fill a line, which then ends with a comma; a member ending inside a line closes it
    // without one, and so does the last byte of the code.
    const std::string c_file = c_start +
                               "{\r\n"
                               "  0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, \r\n"
                               "},\r\n"
                               "{\r\n"
                               "  0x98, 0x97\r\n"
                               "},\r\n"
                               "{\r\n"
                               "  0x97, 0x98, 0x97\r\n"
                               "},\r\n"
                               "{\r\n"
                               "  0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00\r\n"
                               "},\r\n"
                               "{\r\n"
                               "  0x0d, 0x80, 0x00, 0x00, 0x00, 0x01, 0x00, 0x61, 0x00, 0x0f, 0x01, 0x00, \r\n"
                               "  0x00\r\n"
                               "},\r\n" +
                               c_end;
    EXPECT_EQ(read_text("main.h"), header);
    EXPECT_EQ(read_text("main.c"), c_file);
    EXPECT_NE(c.printed.find("Writing output to file '" + path_of("main.c") + "'"), std::string::npos) << c.printed;
    EXPECT_FALSE(c.written) << "no compiled macro file";
}

// ---- Cutting the image into members and writing byte lines --------------------------------------------

TEST(CBindingLayout, MembersAndByteLines) {
    struct Case {
        const char* what;
        Bytes code;
        Bytes keys;
        std::vector<output::BindingCut> code_cuts;
        std::vector<output::BindingCut> key_cuts;
        std::string members;  // header lines between the struct's first and last lines
        std::string bodies;   // C lines between the initialiser's first and last lines
    };
    const std::string twelve_from_0 =
        "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b";
    const Case cases[] = {
        {"no cuts: the code and the key-table section whole, empty members have empty initialisers",
         {}, {}, {}, {},
         "    unsigned char BuiltInMacroBase[0];\r\n    unsigned char KeyDefBase[0];\r\n",
         "{\r\n},\r\n{\r\n},\r\n"},
        {"13 bytes of code: a full line with its comma, then one byte without",
         counting(13), {}, {}, {},
         "    unsigned char BuiltInMacroBase[13];\r\n    unsigned char KeyDefBase[0];\r\n",
         "{\r\n" + twelve_from_0 + ", \r\n  0x0c\r\n},\r\n{\r\n},\r\n"},
        {"the twelfth byte is the code's last: the line ends without a comma",
         counting(12), {}, {}, {},
         "    unsigned char BuiltInMacroBase[12];\r\n    unsigned char KeyDefBase[0];\r\n",
         "{\r\n" + twelve_from_0 + "\r\n},\r\n{\r\n},\r\n"},
        {"a public entry at offset 0 leaves BuiltInMacroBase empty",
         {0xAB, 0xCD}, {}, {{"P", 0}}, {},
         "    unsigned char BuiltInMacroBase[0];\r\n    unsigned char P[2];\r\n    unsigned char KeyDefBase[0];\r\n",
         "{\r\n},\r\n{\r\n  0xab, 0xcd\r\n},\r\n{\r\n},\r\n"},
        {"members run from each cut to the next; the key-table bytes keep the comma of a full line",
         {1, 2, 3}, counting(14, 0x10), {{"A", 1}, {"B", 2}}, {{"K", 2}},
         "    unsigned char BuiltInMacroBase[1];\r\n    unsigned char A[1];\r\n    unsigned char B[1];\r\n"
         "    unsigned char KeyDefBase[2];\r\n    unsigned char K[12];\r\n",
         "{\r\n  0x01\r\n},\r\n{\r\n  0x02\r\n},\r\n{\r\n  0x03\r\n},\r\n"
         "{\r\n  0x10, 0x11\r\n},\r\n"
         "{\r\n  0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, \r\n},\r\n"},
        {"a new member starts a new line; lines count from the member's first byte",
         counting(15), {}, {{"P", 10}}, {},
         "    unsigned char BuiltInMacroBase[10];\r\n    unsigned char P[5];\r\n    unsigned char KeyDefBase[0];\r\n",
         "{\r\n  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09\r\n},\r\n"
         "{\r\n  0x0a, 0x0b, 0x0c, 0x0d, 0x0e\r\n},\r\n{\r\n},\r\n"},
        {"cuts declared out of place order are taken in place order",
         {1, 2, 3}, {}, {{"Late", 2}, {"Early", 1}}, {},
         "    unsigned char BuiltInMacroBase[1];\r\n    unsigned char Early[1];\r\n    unsigned char Late[1];\r\n"
         "    unsigned char KeyDefBase[0];\r\n",
         "{\r\n  0x01\r\n},\r\n{\r\n  0x02\r\n},\r\n{\r\n  0x03\r\n},\r\n{\r\n},\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const output::BindingTexts t = output::format_c_binding(k.code, k.keys, k.code_cuts, k.key_cuts);
        EXPECT_EQ(t.header, h_start + k.members + h_end);
        EXPECT_EQ(t.c_file, c_start + k.bodies + c_end);
    }
}

// ---- File names and the files written -----------------------------------------------------------------

TEST_F(CBinding, AnOutputNameGetsItsExtensionReplaced) {
    // (Without an output name the files are the source's name with ".c" and ".h", as above.)
    write_file("main.s", "public proc P()\nend\n");
    const std::string source = path_of("main.s");
    const std::string output = path_of("bind.mac");
    const char* argv[] = {"qbx32", "-!", "-q", "-a", source.c_str(), output.c_str()};
    ::testing::internal::CaptureStdout();
    const int status = driver::run(6, argv);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << printed;
    EXPECT_EQ(read_text("bind.h"), h_start +
                                       "    unsigned char BuiltInMacroBase[0];\r\n"
                                       "    unsigned char P[1];\r\n"
                                       "    unsigned char KeyDefBase[0];\r\n" +
                                       h_end);
    EXPECT_TRUE(exists("bind.c"));
    EXPECT_FALSE(exists("bind.mac"));
    EXPECT_FALSE(exists("main.c"));
}

TEST_F(CBinding, DebugInformationInSystemModeGoesToAFileOfItsOwn) {
    // In system mode the debug section alone is written under the output name with ".mac": its
    // 50-byte header is the common start with kind byte 4, then zeros.
    Compiled c = compile("public proc P()\nend\n", "main.si", {"-a", "-v"});
    ASSERT_EQ(c.status, 0) << c.printed;
    EXPECT_TRUE(exists("main.c"));
    ASSERT_TRUE(c.written) << c.printed;
    ASSERT_GT(c.file.size(), 50u);
    Bytes header = {0xFF, 0xFF, 'K', 'w', 'a', 'l', 't', 0x74, 0x30, 4};
    header.resize(50, 0);
    EXPECT_EQ(Bytes(c.file.begin(), c.file.begin() + 50), header);

    // Outside system mode the debug information has nowhere to go.
    std::filesystem::remove(path_of("main.mac"));
    c = compile("public proc P()\nend\n", "main.s", {"-a", "-v"});
    ASSERT_EQ(c.status, 0) << c.printed;
    EXPECT_FALSE(c.written);
}

// ---- Failures ----------------------------------------------------------------------------------------

TEST_F(CBinding, AHeaderThatCannotBeCreatedTakesTheCFileWithIt) {
    std::filesystem::create_directory(path_of("main.h"));
    const Compiled c = compile("public proc P()\nend\n", "main.s", {"-a"});
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.printed.find("Error creating file '" + path_of("main.h") + "'"), std::string::npos) << c.printed;
    EXPECT_FALSE(exists("main.c"));
    EXPECT_FALSE(c.written);
}

TEST_F(CBinding, AFailedWriteLeavesNeitherFile) {
    // Files may grow to 40 bytes only: the C file's first lines do not fit, and the write fails
    // after both files were created.
    Compiled c;
    {
        const FileSizeLimit small(40);
        if (!small.active) GTEST_SKIP() << "this host has no limit on the size of a file";
        c = compile("public proc P()\nend\n", "main.s", {"-a"});
    }
    EXPECT_EQ(c.status, 2);
    EXPECT_FALSE(exists("main.c"));
    EXPECT_FALSE(exists("main.h"));
}

TEST_F(CBinding, AFatalErrorWritesNothingAndRemovesAnEarlierCFile) {
    write_file("main.c", "stale");
    // A public declared ahead is refused while the export is on.
    const Compiled c = compile("forward public proc P()\npublic proc P()\nend\n", "main.s", {"-a"});
    EXPECT_EQ(c.status, 2) << c.printed;
    EXPECT_FALSE(exists("main.c"));
    EXPECT_FALSE(exists("main.h"));
}

TEST_F(CBinding, ErrorsThatAreNotFatalStillWriteBothFilesWhole) {
    // Parameters on a public proc outside system mode: an error, and compilation goes on. P holds
    // PARAMS 4 and RET.
    const Compiled c = compile("public proc P(integer a)\nend\n", "main.s", {"-a"});
    EXPECT_EQ(c.status, 2) << c.printed;
    EXPECT_EQ(read_text("main.h"), h_start +
                                       "    unsigned char BuiltInMacroBase[0];\r\n"
                                       "    unsigned char P[4];\r\n"
                                       "    unsigned char KeyDefBase[0];\r\n" +
                                       h_end);
    EXPECT_EQ(read_text("main.c"), c_start + "{\r\n},\r\n{\r\n  0x95, 0x04, 0x00, 0x97\r\n},\r\n{\r\n},\r\n" + c_end);
}

}  // namespace
}  // namespace qbx::test
