// The debugger's list of source files: numbered from 1 as they are opened, each with its full name
// (in the letter case on disk) and its includer; every token carries the number of its file.
#include <cstdlib>
#include <ctime>
#include <string>

#include "output/debug_info.h"
#include "tests/source/source_fixture.h"
#include "tests/support/test_platform.h"

namespace qbx::source::test {
namespace {

using Pos = diagnostics::Position;

class DebugFilesTest : public SourceTest {};

TEST_F(DebugFilesTest, IncludesAreNumberedAndTokensCarryTheirFile) {
    open_main("a b\nc\n");
    write_file("Part.S", "x\n");
    const auto& files = output::debug_state.files;

    ASSERT_EQ(next_token(), tok::identifier);  // a
    EXPECT_EQ(token().debug_file, 1);
    Pos directive = position();
    // Opened as "PART.S": listed under the letter case on disk.
    open_source_file(&directive, path_of("PART.S").c_str());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].name, path_of("Part.S"));
    EXPECT_EQ(files[1].includer, 1);

    ASSERT_EQ(next_token(), tok::identifier);  // x, from the include
    EXPECT_EQ(token().debug_file, 2);
    ASSERT_EQ(next_token(), tok::identifier);  // b, the includer again
    EXPECT_STREQ(token().text, "b");
    EXPECT_EQ(token().debug_file, 1);
    ASSERT_EQ(next_token(), tok::identifier);  // c
    EXPECT_EQ(token().debug_file, 1);
    ASSERT_EQ(next_token(), tok::end_of_file);
    EXPECT_EQ(output::debug_state.current, 1);  // the main source has no includer to return to
    EXPECT_EQ(files[0].name, main_path_);
    EXPECT_EQ(files[0].includer, 0);
}

// The time of last change in DOS form, local time: 2024-03-05 14:30:08 is
// date (44 << 9) | (3 << 5) | 5 = 22629 and time (14 << 11) | (30 << 5) | (8 / 2) = 29636.
TEST_F(DebugFilesTest, TimeOfLastChangeIsRecordedInDosForm) {
    std::string path = write_file("timed.s", "");
    {
        const qbx::test::UtcZone utc;
        if (!utc.active) GTEST_SKIP() << "the local time zone of this host cannot be set to UTC";
        ASSERT_TRUE(qbx::test::set_file_time(path, 1709649008));  // 2024-03-05 14:30:08 UTC
        open_source_file(nullptr, path.c_str());
    }
    ASSERT_EQ(output::debug_state.files.size(), 1u);
    EXPECT_EQ(output::debug_state.files[0].date, 22629);
    EXPECT_EQ(output::debug_state.files[0].time, 29636);
}

}  // namespace
}  // namespace qbx::source::test
