// The compiled macro file: the stand-alone layout, the configuration form, the publics section and
// its order, the packed text, and that no file survives a failed compilation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codegen/code_buffer.h"
#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "output/macro_file.h"
#include "symbols/symbols.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes common_start(uint8_t kind) {
    Bytes out = {0xFF, 0xFF, 'K', 'w', 'a', 'l', 't', 0x74, 0x30, kind};
    return out;
}

// A stand-alone header with no hooks, no texts and no key tables.
Bytes plain_header(int32_t publics_length, int32_t code_length) {
    Bytes h = common_start(0);
    for (int i = 0; i < 4; ++i) append32(h, -1);
    append16(h, 0);  // key tables: none
    append32(h, 0);
    append16(h, publics_length);
    append32(h, 0);
    append16(h, code_length);
    append32(h, publics_length);
    append_zeros(h, 6);
    return h;
}

using MacroFile = CompileTest;

TEST_F(MacroFile, StandAloneFileIsHeaderPublicsHeadAndCode) {
    Compiled c = compile("integer a = 5\nstring s[2] = \"ok\"\n");
    ASSERT_EQ(c.status, 0) << c.printed;
    ASSERT_TRUE(c.written);
    Bytes expected = plain_header(4, 8);
    append16(expected, 4);  // publics head: length 4, no records
    append16(expected, 0);
    append32(expected, 5);
    append16(expected, 2);
    append_text(expected, "ok");
    EXPECT_EQ(c.file, expected);
    EXPECT_EQ(c.file.size(), 54u + 8u);
    EXPECT_NE(c.printed.find("Writing output to file '" + path_of("main.mac") + "'\n"), std::string::npos)
        << c.printed;
}

TEST_F(MacroFile, AnEmptySourceGivesAnEmptyCodeSection) {
    Compiled c = compile("// nothing\n");
    Bytes expected = plain_header(4, 0);
    append16(expected, 4);
    append16(expected, 0);
    EXPECT_EQ(c.file, expected);
}

TEST_F(MacroFile, AnyErrorLeavesNoFileAndRemovesAStaleOne) {
    write_file("main.mac", "stale");
    // An error that lets compilation go on to the end.
    Compiled c = compile("string u[]\ninteger k = 1\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_FALSE(c.written);
    EXPECT_EQ(c.printed.find("Writing output"), std::string::npos) << c.printed;

    write_file("main.mac", "stale");
    c = compile("integer k = 1\n!\n");  // a fatal one
    EXPECT_EQ(c.status, 2);
    EXPECT_FALSE(c.written);
}

TEST_F(MacroFile, AWarningStillWritesTheFile) {
    Compiled c = compile("string s[1] = \"ab\"\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(c.written);
}

// ---- Blocks filled directly, as later stages of a compilation fill them -------------------------------

class OutputBlocks : public CompileTest {
protected:
    void SetUp() override {
        CompileTest::SetUp();
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        codegen::create_code_buffer();
    }

    Bytes written_file() {
        const std::string name = path_of("out.mac");
        output::OutputRequest request;
        request.name = name.c_str();
        ::testing::internal::CaptureStdout();
        const bool wrote = output::finish_output(request).written;
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(wrote);
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void set_text_block(const std::string& text) {
        text.copy(output::output_state.text_block, text.size());
        output::output_state.text_block_length = static_cast<int32_t>(text.size());
    }
};

TEST_F(OutputBlocks, TheTextBlockAndPackedTextFollowTheHeader) {
    set_text_block("hello");
    output::output_state.text_lines = {"x", "aaaa"};
    codegen::emit_byte(0x97);
    const Bytes file = written_file();
    ASSERT_GE(file.size(), 50u);
    // Offsets 44 and 46: texts together, text block alone.
    // Count, table (a, x, zeros), then the nibbles 0 1 1 | 0 4 F 2 0: eight, so no closing nibble.
    const int32_t packed = 2 + 14 + 4;
    EXPECT_EQ(file[44] | file[45] << 8, 5 + packed);
    EXPECT_EQ(file[46] | file[47] << 8, 5);
    EXPECT_EQ(Bytes(file.begin() + 50, file.begin() + 55), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(file.size(), 50u + 5u + static_cast<size_t>(packed) + 4u + 1u);
    EXPECT_EQ(file.back(), 0x97);
}

TEST_F(OutputBlocks, OneTextLineOnlyHasNoPackedText) {
    set_text_block("abc");
    const Bytes file = written_file();
    EXPECT_EQ(file[44], 3);
    EXPECT_EQ(file[46], 3);
    EXPECT_EQ(file.size(), 50u + 3u + 4u);
}

TEST_F(OutputBlocks, HookOffsetsComeFromTheHookSymbols) {
    symbols::symbol_state.hooks[symbols::hook::main]->address = 0;  // a hook at offset 0 is defined
    symbols::symbol_state.hooks[symbols::hook::main_menu]->address = 0x1234;
    const Bytes file = written_file();
    Bytes hooks;
    append32(hooks, 0);
    append32(hooks, -1);
    append32(hooks, -1);
    append32(hooks, 0x1234);
    EXPECT_EQ(Bytes(file.begin() + 10, file.begin() + 26), hooks);
}

TEST_F(OutputBlocks, TheConfigurationFormStartsWithTheWholeArea) {
    output::output_state.configuration = true;
    set_text_block("t");
    codegen::emit_byte(0x97);
    codegen::emit_byte(0x97);
    output::add_public_record(output::public_kind::plain, 0, "P");
    output::close_publics_section();
    const Bytes file = written_file();
    // Area, text block and code; the publics are not written but still counted in the table.
    ASSERT_EQ(file.size(), 3997u + 1u + 2u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), common_start(1));
    Bytes table;
    append16(table, 0);
    append32(table, 0);
    append16(table, 4 + 15);
    append32(table, 0);
    append16(table, 2);
    append32(table, 19);
    append_zeros(table, 6);
    EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 50), table);
    Bytes absent;
    append32(absent, -1);
    append32(absent, -1);
    EXPECT_EQ(Bytes(file.begin() + 50, file.begin() + 58), absent);  // KeyAssignments, PromptKeys
    EXPECT_EQ(file[3997], 't');
    // The values part holds the defaults: TabWidth (variable 158) is 8.
    EXPECT_EQ(file[3611 + 2 * 158], 8);
}

TEST_F(OutputBlocks, PublicRecordsAndTheirLimit) {
    output::add_public_record(output::public_kind::main_entry, -1, "++main++");
    output::add_public_record(output::public_kind::protected_entry, 0x0102, "Abc");
    output::close_publics_section();
    const output::OutputState& o = output::output_state;
    Bytes expected;
    append16(expected, 4 + 22 + 17);
    append16(expected, 2);
    append16(expected, 8 + 12);
    append16(expected, 0xFFFF);
    expected.push_back(1);
    append_zeros(expected, 8);
    expected.push_back(8);
    append_text(expected, "++main++");
    append16(expected, 3 + 12);
    append16(expected, 0x0102);
    expected.push_back(2);
    append_zeros(expected, 8);
    expected.push_back(3);
    append_text(expected, "Abc");
    EXPECT_EQ(Bytes(o.publics, o.publics + o.publics_length), expected);

    // Records of 14 + 64 bytes: the 102nd would bring the section to 8000 bytes.
    driver::reset_all();
    const std::string name(64, 'n');
    ::testing::internal::CaptureStdout();
    bool stopped = false;
    int added = 0;
    try {
        for (; added < 200; ++added) output::add_public_record(0, 0, name.c_str());
    } catch (const diagnostics::FatalStop&) {
        stopped = true;
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(added, 102);  // 4 + 102 * 78 = 7960; the next one would make 8038
    EXPECT_NE(printed.find("Too many publics"), std::string::npos) << printed;
}

// ---- Packing ----------------------------------------------------------------------------------------

Bytes packed(const std::vector<std::string>& strings) { return output::pack_strings(strings).bytes; }

TEST(PackStrings, WorkedExamples) {
    EXPECT_EQ(packed({}), Bytes{});

    // Four letters a: the table is a and thirteen zeros; length nibbles 0 4; run 15 2 0; closing 0.
    Bytes four_a = {1, 0, 'a'};
    append_zeros(four_a, 13);
    four_a.insert(four_a.end(), {0x40, 0x2F, 0x00});
    EXPECT_EQ(packed({"aaaa"}), four_a);
    EXPECT_EQ(four_a.size(), 19u);

    // abc and aab: an even number of nibbles, so the closing nibble is dropped.
    Bytes two = {2, 0, 'a', 'b', 'c'};
    append_zeros(two, 11);
    two.insert(two.end(), {0x30, 0x10, 0x02, 0x03, 0x10});
    EXPECT_EQ(packed({"abc", "aab"}), two);
}

TEST(PackStrings, LongRunsSplitAt17) {
    // Twenty a: a run of 17 (count nibble 15) then a run of 3 (count nibble 1).
    // Nibbles: 1 4 | F F 0 | F 1 0: eight, so no closing nibble.
    Bytes expected = {1, 0, 'a'};
    append_zeros(expected, 13);
    expected.insert(expected.end(), {0x41, 0xFF, 0xF0, 0x01});
    EXPECT_EQ(packed({std::string(20, 'a')}), expected);
}

TEST(PackStrings, BytesWithoutCodeAndTheLongestString) {
    // Every letter A to O twice: ties go to the lower byte, so A to N get the codes 0 to 13 and O has
    // none. A coded pair is two single codes; the uncoded pair OO is already a run.
    std::string text;
    for (char c = 'A'; c <= 'O'; ++c) text += std::string(2, c);
    output::Packed p = output::pack_strings({text, "x"});
    EXPECT_EQ(p.longest, 30);
    Bytes expected = {2, 0};
    for (char c = 'A'; c <= 'N'; ++c) expected.push_back(static_cast<uint8_t>(c));
    std::vector<int> nibbles = {1, 14};  // length 30
    for (int code = 0; code <= 13; ++code) nibbles.insert(nibbles.end(), {code, code});
    nibbles.insert(nibbles.end(), {15, 0, 14, 4, 15});  // run of 2, O escaped as 4F
    nibbles.insert(nibbles.end(), {0, 1, 14, 7, 8});    // "x": length 1, escaped as 78
    ASSERT_EQ(nibbles.size(), 40u);  // even: the closing nibble is dropped
    for (size_t i = 0; i < nibbles.size(); i += 2)
        expected.push_back(static_cast<uint8_t>(nibbles[i] | nibbles[i + 1] << 4));
    EXPECT_EQ(p.bytes, expected);
}

}  // namespace
}  // namespace qbx::test
