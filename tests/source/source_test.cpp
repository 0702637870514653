// The file table and the source reader: refills at the 4095-byte chunk boundary, the include stack
// with its resumption of the includer, the ten-slot limit, and the file operations' failures.
#include <filesystem>
#include <string>

#include "tests/source/source_fixture.h"

namespace qbx::source::test {
namespace {

using Pos = diagnostics::Position;

// ---- Buffered reading ---------------------------------------------------------------------------

class ReaderTest : public SourceTest {};

// A refill asks for 4095 bytes; a file of exactly that size needs a second, empty read to see its
// end, and a token may be split between two refills. The last ten bytes are one identifier.
TEST_F(ReaderTest, FilesAroundTheChunkSizeAreReadWhole) {
    for (int32_t size : {10, 4094, 4095, 4096, 4100, 8190, 8191}) {
        SCOPED_TRACE("size " + std::to_string(size));
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        std::string text(static_cast<size_t>(size - 10), ' ');
        text += "abcdefghij";
        open_main(text);
        EXPECT_TRUE(next_identifier_at("abcdefghij", {0, 1, size - 9}));
        EXPECT_EQ(next_token(), tok::end_of_file);
        EXPECT_EQ(source_state.top, 0);
    }
}

// Every token of a file several chunks long, with its value and line.
TEST_F(ReaderTest, ManyLinesAcrossRefillsKeepTheirTokensAndLines) {
    std::string text;
    const int32_t lines = 3000;  // about 30000 bytes, eight refills
    for (int32_t i = 1; i <= lines; ++i) text += "name" + std::to_string(i) + " = " + std::to_string(i * 7) + "\r\n";
    open_main(text);
    for (int32_t i = 1; i <= lines; ++i) {
        ASSERT_EQ(next_token(), tok::identifier) << "line " << i;
        ASSERT_EQ(std::string(token().text), "name" + std::to_string(i));
        ASSERT_EQ(position(), (Pos{0, i, 1}));
        ASSERT_EQ(next_token(), tok::assign);
        ASSERT_EQ(next_token(), tok::integer_literal);
        ASSERT_EQ(token().value, i * 7);
    }
    EXPECT_EQ(next_token(), tok::end_of_file);
}

// Comments, blank runs and names are read in runs straight from the buffer: each run may end at the
// chunk boundary and go on after the refill.
TEST_F(ReaderTest, RunsThatCrossTheChunkBoundaryGoOnAfterTheRefill) {
    for (int32_t split = 4085; split <= 4100; ++split) {
        SCOPED_TRACE("split " + std::to_string(split));
        // A comment line that ends at `split`, then a line of blanks and a long name around it.
        std::string text = "//" + std::string(static_cast<size_t>(split - 3), 'c') + "\n";
        const std::string name = "n" + std::string(20, 'x');
        std::string second = std::string(8, ' ') + name + std::string(6, '\t') + "end";
        restart(text + second + "\n" + std::string(static_cast<size_t>(split % 7), ' ') + name);
        EXPECT_TRUE(next_identifier_at(name.c_str(), {0, 2, 9}));
        EXPECT_EQ(next_token(), tok::kw_end);
        EXPECT_EQ(position(), (Pos{0, 2, 9 + 21 + 6}));
        EXPECT_TRUE(next_identifier_at(name.c_str(), {0, 3, split % 7 + 1}));
        EXPECT_EQ(next_token(), tok::end_of_file);
    }
}

// A keyword is hashed and a number converted while they are read: split by a refill, each is read
// whole, and a digit that ends the chunk is no literal of its own when another digit follows.
TEST_F(ReaderTest, KeywordsAndNumbersSplitByARefillAreReadWhole) {
    for (int32_t start = 4086; start <= 4095; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::string blanks(static_cast<size_t>(start), ' ');
        restart(blanks + "EndWhile");
        EXPECT_EQ(next_token(), tok::kw_endwhile);
        EXPECT_EQ(position(), (Pos{0, 1, start + 1}));
        restart(blanks + "1234567 0FFh");
        EXPECT_EQ(next_token(), tok::integer_literal);
        EXPECT_EQ(token().value, 1234567);
        EXPECT_EQ(next_token(), tok::integer_literal);
        EXPECT_EQ(token().value, 255);
    }
    for (const char* digits : {"7", "79", "7 9"}) {
        SCOPED_TRACE(digits);
        restart(std::string(4094, ' ') + digits);  // the first digit is the chunk's last character
        EXPECT_EQ(next_token(), tok::integer_literal);
        EXPECT_EQ(token().value, std::string(digits) == "79" ? 79 : 7);
        EXPECT_STREQ(token().text, std::string(digits) == "79" ? "79" : "7");
    }
    EXPECT_EQ(diagnostics::diagnostics_state.total, 0);
}

TEST_F(ReaderTest, EmptyFileGivesTheEndAtOnce) {
    open_main("");
    EXPECT_EQ(current_char(), end_of_source);
    EXPECT_EQ(source_state.top, 0);  // the main source was closed at its first read
    EXPECT_EQ(next_token(), tok::end_of_file);
    EXPECT_EQ(next_token(), tok::end_of_file);
    EXPECT_STREQ(source_file_name(0), main_path_.c_str());
}

// ---- Include stack ------------------------------------------------------------------------------

class IncludeTest : public SourceTest {};

// The includer stops mid-line after "b" and resumes at the blank before "c": neither its line nor
// its column moves, and the include's last line end is not counted for it.
TEST_F(IncludeTest, IncluderResumesWhereItStopped) {
    open_main("a b c\nd\n");
    std::string first = write_file("first.si", "x\n  y\n");
    std::string second = write_file("second.s", "q");
    EXPECT_EQ(source_state.top, 1);

    ASSERT_EQ(next_token(), tok::identifier);
    ASSERT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(position(), (Pos{0, 1, 3}));

    Pos directive{0, 1, 3};
    open_source_file(&directive, first.c_str());
    EXPECT_EQ(source_state.top, 2);
    EXPECT_TRUE(source_state.system_mode);  // ".si"
    EXPECT_TRUE(next_identifier_at("x", {1, 1, 1}));
    EXPECT_TRUE(next_identifier_at("y", {1, 2, 3}));

    EXPECT_TRUE(next_identifier_at("c", {0, 1, 5}));
    EXPECT_EQ(source_state.top, 1);
    EXPECT_FALSE(source_state.system_mode);  // back to the main source's ".s"

    // A later include takes the next source-file number.
    open_source_file(&directive, second.c_str());
    EXPECT_TRUE(next_identifier_at("q", {2, 1, 1}));

    EXPECT_TRUE(next_identifier_at("d", {0, 2, 1}));
    EXPECT_EQ(next_token(), tok::end_of_file);
    EXPECT_EQ(source_state.top, 0);

    EXPECT_STREQ(source_file_name(1), first.c_str());
    EXPECT_STREQ(source_file_name(2), second.c_str());
}

// The end of an include is invisible to the lexer: its last line, without a line end, runs on into
// the includer's rest of line, and a string left open there takes the includer's characters.
TEST_F(IncludeTest, IncludeWithoutFinalLineEndRunsIntoTheIncludersLine) {
    open_main("a b\nc");
    std::string inc = write_file("inc.s", "x y");
    ASSERT_EQ(next_token(), tok::identifier);
    open_source_file(nullptr, inc.c_str());

    EXPECT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(position(), (Pos{1, 1, 1}));
    EXPECT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(position(), (Pos{1, 1, 3}));
    EXPECT_TRUE(next_identifier_at("b", {0, 1, 3}));
    EXPECT_TRUE(next_identifier_at("c", {0, 2, 1}));
    EXPECT_EQ(next_token(), tok::end_of_file);
}

TEST_F(IncludeTest, StringOpenAtTheIncludesEndTakesTheIncludersCharacters) {
    open_main("a rest'\nz");
    std::string inc = write_file("inc.s", "'open ");
    ASSERT_EQ(next_token(), tok::identifier);
    open_source_file(nullptr, inc.c_str());

    EXPECT_EQ(next_token(), tok::string_literal);
    EXPECT_STREQ(token().text, "open  rest");
    EXPECT_EQ(token().length, 10);
    EXPECT_EQ(position(), (Pos{1, 1, 1}));
    EXPECT_EQ(next_token(), tok::identifier);
    EXPECT_EQ(position(), (Pos{0, 2, 1}));
}

// The main source and eight levels of include take slots 1 to 9; each file is left after its first
// token, and the second tokens come back in reverse order as the levels end.
TEST_F(IncludeTest, NineNestedFilesFitAndUnwindInOrder) {
    std::vector<std::string> paths;
    for (int k = 0; k < 9; ++k)
        paths.push_back(write_file("f" + std::to_string(k) + ".s", "f" + std::to_string(k) + " g" + std::to_string(k)));
    for (int k = 0; k < 9; ++k) {
        open_source_file(nullptr, paths[static_cast<size_t>(k)].c_str());
        EXPECT_EQ(source_state.top, k + 1);
        ASSERT_EQ(next_token(), tok::identifier);
        EXPECT_EQ(std::string(token().text), "f" + std::to_string(k));
        EXPECT_EQ(position(), (Pos{k, 1, 1}));
    }
    for (int k = 8; k >= 0; --k) {
        ASSERT_EQ(next_token(), tok::identifier);
        EXPECT_EQ(std::string(token().text), "g" + std::to_string(k));
        EXPECT_EQ(position(), (Pos{k, 1, 4}));
    }
    EXPECT_EQ(next_token(), tok::end_of_file);
    EXPECT_EQ(source_state.top, 0);
}

TEST_F(IncludeTest, TenthOpenFileIsFatal) {
    std::string path = write_file("deep.s", "t u");
    for (int k = 0; k < 9; ++k) {
        open_source_file(nullptr, path.c_str());
        ASSERT_EQ(next_token(), tok::identifier);
    }
    ASSERT_EQ(source_state.top, 9);
    std::string printed = fatal_output([&] { open_source_file(nullptr, path.c_str()); });
    EXPECT_EQ(printed, "Error   2317  (0,0)      Too many files open\n");
}

// ---- File operations ----------------------------------------------------------------------------

class FileTableTest : public SourceTest {};

TEST_F(FileTableTest, MissingSourceIsReportedWithoutPositionOrAtTheDirective) {
    std::string missing = path_of("missing.s");
    EXPECT_EQ(fatal_output([&] { open_source_file(nullptr, missing.c_str()); }),
              "Error   2305  (0,0)      Error opening file '" + missing + "'\n");

    driver::reset_all();
    diagnostics::diagnostics_state.quiet = true;
    Pos directive{0, 3, 10};
    EXPECT_EQ(fatal_output([&] { open_source_file(&directive, missing.c_str()); }),
              "Error   2305  (3,10)     Error opening file '" + missing + "'\n");
}

TEST_F(FileTableTest, ClosingAClosedSlotSucceeds) {
    std::string path = write_file("plain.txt", "data");
    int index = open(Mode::read, path.c_str());
    ASSERT_EQ(index, 1);
    EXPECT_TRUE(source_state.slots[index].open);
    EXPECT_TRUE(close(index));
    EXPECT_FALSE(source_state.slots[index].open);
    EXPECT_TRUE(close(index));
    EXPECT_EQ(diagnostics::diagnostics_state.total, 0);
}

TEST_F(FileTableTest, DeleteOnCloseRemovesOnlyMarkedFiles) {
    std::string unfinished = path_of("unfinished.mac");
    std::string finished = path_of("finished.mac");
    int a = create(Mode::create, unfinished.c_str());
    int b = create(Mode::create, finished.c_str());
    ASSERT_GE(a, 1);
    ASSERT_GE(b, 1);
    EXPECT_TRUE(write(4, "abcd", a));
    EXPECT_TRUE(write(4, "abcd", b));
    source_state.slots[a].delete_on_close = true;

    EXPECT_TRUE(close(b));
    EXPECT_TRUE(close(a));
    EXPECT_FALSE(std::filesystem::exists(unfinished));
    EXPECT_TRUE(std::filesystem::exists(finished));
    EXPECT_EQ(std::filesystem::file_size(finished), 4u);
}

}  // namespace
}  // namespace qbx::source::test
