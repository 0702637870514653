// The map file: its lines, name columns and summary, written directly and through a compilation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "output/map_file.h"
#include "source/files.h"
#include "symbols/symbols.h"
#include "tests/support/compile_fixture.h"

namespace qbx::test {
namespace {

// Checks the text of the map file against exact strings, line endings included. Two of the tests
// pass a callback to written(), which resets the compiler's state, opens a map file, lets the
// callback send rows or totals straight to the output functions, then closes the file and returns
// its text. The last test runs whole compilations instead and looks at the map that option -m
// leaves beside the source.
class MapFile : public CompileTest {
protected:
    // Runs `write` on a fresh map file and returns what the file holds afterwards.
    template <class Write>
    std::string written(Write&& write) {
        // The summary test calls this twice, so each run starts from a reset. The quiet flag is
        // set after it, where the reset cannot undo it.
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        const std::string path = path_of("direct.map");
        output::create_map_file(path.c_str());
        write();
        output::keep_map_file();
        // The map is closed before it is read back; rows still in a buffer could otherwise be
        // absent from the text.
        source::close_all();
        return read_text("direct.map");
    }
};

TEST_F(MapFile, LinesShowNameCodeAndStackInTheirColumns) {
    const std::string long_name(70, 'n');
    const std::string text = written([&] {
        symbols::symbol_state.compiling_public = true;
        output::write_map_line(20, 6, "Demo", output::map_category::proc);
        symbols::symbol_state.compiling_public = false;
        output::write_map_line(1234, 0, std::string(40, 'm').c_str(), output::map_category::data);
        output::write_map_line(7, 300, long_name.c_str(), output::map_category::help);
    });
    // The name column is 32 wide: Demo is followed by 28 blanks, while 40 letters m push the
    // numbers to the right instead of being cut. Of 70 letters n, 62 remain behind three dots, 65
    // characters in all. The numbers are right-aligned in 8 places. The star marks the row written
    // while compiling_public was set.
    const std::string expected = "Proc:    *Demo" + std::string(28, ' ') + "      20       6\r\n" +
                                 "Data:     " + std::string(40, 'm') + "    1234       0\r\n" +
                                 "Help:     ..." + std::string(62, 'n') + "       7     300\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(MapFile, TheSummaryListsTheTotalsAndWrapsThemAt16Bits) {
    const std::string text = written([] {
        // Totals print as signed 16-bit numbers, so 40000 shows as 40000 - 65536 = -25536. The
        // grand total wraps in the same way: 40000 + 8 + 4 = 40012 shows as -25524.
        output::add_to_map_total(output::map_category::proc, 40000);
        output::add_to_map_total(output::map_category::variable, 8);
        output::set_map_total(output::map_category::publics, 4);
        output::write_map_summary(false);
    });
    const std::string pad(34, ' ');
    const std::string expected = "\r\n                         *** Summary ***\r\n\r\n"
                                 "Proc:    " + pad + "  -25536\r\n"
                                 "Binary:  " + pad + "       0\r\n"
                                 "Publics: " + pad + "       4\r\n"
                                 "KeyDef:  " + pad + "       0\r\n"
                                 "Menu:    " + pad + "       0\r\n"
                                 "Help:    " + pad + "       0\r\n"
                                 "Data:    " + pad + "       0\r\n"
                                 "Variable:" + pad + "       8\r\n"
                                 "\r\nTotal" + std::string(38, ' ') + "  -25524\r\n";
    EXPECT_EQ(text, expected);
    // In system mode the command maps get their row.
    const std::string system = written([] { output::write_map_summary(true); });
    // One row is enough to look for, as the exact comparison above already fixes the others. The
    // position of this row is not checked.
    EXPECT_NE(system.find("CmdMap:  " + pad + "       0\r\n"), std::string::npos) << system;
}

TEST_F(MapFile, ACompilationWritesItsMapOnlyWithTheOption) {
    // proc P(): FRAME removed, so its body is RET alone: one byte, no stack.
    Compiled c = compile("integer a, b\nproc P()\nend\n", "main.s", {"-m"});
    ASSERT_EQ(c.status, 0) << c.printed;
    const std::string text = read_text("main.map");
    const std::string head = "Map file of: " + path_of("main.s") + "\r\n\r\n" + std::string(47, ' ') +
                             "Code   Stack\r\n" + "Proc:     P" + std::string(31, ' ') + "       1       0\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    // Two integers of 4 bytes each make the 8.
    EXPECT_NE(text.find("Variable:" + std::string(34, ' ') + "       8\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("CmdMap"), std::string::npos) << text;

    // The map of the first compilation has to go, or the check after the second one would find it.
    std::filesystem::remove(path_of("main.map"));
    c = compile("proc P()\nend\n");
    EXPECT_FALSE(std::filesystem::exists(path_of("main.map")));

    // A fatal error leaves no map file behind.
    std::filesystem::remove(path_of("main.map"));
    c = compile("proc P()\n  !\nend\n", "main.s", {"-m"});
    EXPECT_EQ(c.status, 2);
    EXPECT_FALSE(std::filesystem::exists(path_of("main.map")));
}

}  // namespace
}  // namespace qbx::test
