// Child processes receive their arguments intact: the Windows command line is quoted so that the C
// runtime's parser undoes it exactly, and run_and_wait hands every argument to a real child.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_platform.h"

namespace {

using qbx::platform::command_line;
using Words = std::vector<std::string>;

// Backslashes escape only where a double quote follows them, so they are doubled only there; an
// argument needs quotes only when it is empty or holds a blank or a quote.
TEST(CommandLine, QuotesWhatTheParserWouldSplitOrUndo) {
    struct Case {
        Words argv;
        std::string expected;
    };
    const Case cases[] = {
        {{"qbx32"}, "qbx32"},
        {{"qbx32", "-q", "prog.s"}, "qbx32 -q prog.s"},
        {{"my prog.s"}, "\"my prog.s\""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a \"\" b"},
        {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
        {{"\"quoted.s\""}, "\"\\\"quoted.s\\\"\""},
        {{"out\\"}, "out\\"},                              // no blank: no quotes, nothing to double
        {{"out dir\\"}, "\"out dir\\\\\""},                // the closing quote follows: doubled
        {{"a\\\\\"b"}, "\"a\\\\\\\\\\\"b\""},              // two backslashes and a quote: five, then the quote
        {{"C:\\Program Files\\x.s"}, "\"C:\\Program Files\\x.s\""},  // inside the name: kept single
        {{"tab\there"}, "\"tab\there\""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(command_line(c.argv), c.expected) << testing::PrintToString(c.argv);
}

TEST(CommandLine, EveryArgumentReachesTheChildIntact) {
    const std::string dir = qbx::test::make_temp_directory("qbx-arguments-");
    ASSERT_FALSE(dir.empty());
    const std::string report = (std::filesystem::path(dir) / "arguments.txt").string();
    const Words sent = {"plain", "with space", "", "\"quoted\"", "say \"hi\" twice", "trailing\\",
                        "out dir\\", "a\\\\\"b", "C:\\Program Files\\x.s", "tab\there", "-dA=1"};
    Words argv = {SHOW_ARGUMENTS_PATH, report};
    argv.insert(argv.end(), sent.begin(), sent.end());
    int error = -1;
    EXPECT_EQ(qbx::platform::run_and_wait(argv, error), static_cast<int>(sent.size()));
    EXPECT_EQ(error, 0);

    std::ifstream in(report, std::ios::binary);
    Words received;
    for (std::string line; std::getline(in, line);) received.push_back(line);
    EXPECT_EQ(received, sent);
    in.close();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
