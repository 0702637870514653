// The debug section (option -v): its header and records, worked out for a small program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/compile_fixture.h"

namespace qbx::test {
namespace {

using DebugSection = CompileTest;

// The records after the 50-byte header: each a length byte and its text.
std::vector<std::string> records_of(const std::vector<uint8_t>& section) {
    std::vector<std::string> records;
    for (size_t at = 50; at < section.size();) {
        const size_t length = section[at];
        records.emplace_back(section.begin() + static_cast<std::ptrdiff_t>(at + 1),
                             section.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
        at += 1 + length;
    }
    return records;
}

std::string hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%4x", value);
    return text;
}

TEST_F(DebugSection, ProceduresVariablesAndLines) {
    const std::string source =
        "integer g = 1\n"
        "proc P(integer a)\n"
        "    integer x\n"
        "    x = a\n"
        "end\n"
        "proc Q()\n"
        "    halt\n"
        "end\n";
    Compiled c = compile(source, "main.s", {"-v"});
    ASSERT_EQ(c.status, 0) << c.printed;
    // P: PARAMS 4, FRAME 4, x = a, RET: 11 bytes from offset 4 (after g), so it ends at 0xe.
    // Q: its empty FRAME removed, HALT and RET: 2 bytes from 0xf; its statement's line record moved
    // down with the removed bytes.
    const std::vector<uint8_t> marker = {0xFF, 0xFF, 'K', 'w', 'a', 'l', 't', 0x74, 0x30};
    const size_t start = 50 + 26 + 4 + 11 + 2;  // header, publics with "++main++", g, P, Q
    ASSERT_GT(c.file.size(), start + 50);
    std::vector<uint8_t> header(c.file.begin() + static_cast<std::ptrdiff_t>(start),
                                c.file.begin() + static_cast<std::ptrdiff_t>(start + 50));
    std::vector<uint8_t> expected_header = marker;
    expected_header.push_back(4);
    expected_header.resize(50, 0);
    EXPECT_EQ(header, expected_header);

    platform::DosTime changed{};
    ASSERT_TRUE(platform::file_dos_time(path_of("main.s").c_str(), changed));
    const std::vector<uint8_t> section(c.file.begin() + static_cast<std::ptrdiff_t>(start), c.file.end());
    const std::vector<std::string> expected = {
        "   2   2   1   6   1",
        "   1" + hex4(changed.date) + hex4(changed.time) + path_of("main.s"),
        " 1   1   4   e   2   0   0   2P",  // no result type
        " 1   2   f  10   0   2   0   2Q",
        " 1       c  12   0a",
        " 1fffffffc  12   0x",
        " 1       0  12   0g",
        " 1   a   4",  // x = a, after PARAMS and FRAME
        " 1   4   2",  // P begins
        " 1   e   5",  // P's end
        " 1   f   7",  // halt, where the removed FRAME was
        " 1   f   6",
        " 1  10   8",
    };
    EXPECT_EQ(records_of(section), expected);
}

TEST_F(DebugSection, NothingWithoutTheOption) {
    Compiled c = compile("integer g = 1\nproc P()\n  halt\nend\n");
    ASSERT_EQ(c.status, 0) << c.printed;
    EXPECT_EQ(c.file.size(), 50u + 26u + 4u + 2u);
}

}  // namespace
}  // namespace qbx::test
