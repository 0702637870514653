// The platform layer on Windows: drive letters and UNC names, '\' in every name it builds, the
// directory search with its hidden and system attributes, exclusive create, replacement of a file,
// local file times, and child processes. Each test works in a fresh temporary directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/platform.h"
#include "tests/support/test_platform.h"

namespace {

using namespace qbx::platform;
using qbx::test::read_whole;
using qbx::test::write_text_file;
namespace fs = std::filesystem;

class WindowsPlatform : public ::testing::Test {
protected:
    // If no directory could be made, the ASSERT returns before dir_ is set, and TearDown then
    // skips the removal. dir_ is read back from the system after the change, so it is a full name
    // to build expected paths from.
    void SetUp() override {
        previous_ = fs::current_path();
        const std::string made = qbx::test::make_temp_directory("qbx-platform-");
        ASSERT_FALSE(made.empty());
        fs::current_path(made);
        dir_ = fs::current_path().string();
    }
    // Windows does not remove a directory that is the current one of a running process, so the old
    // directory is restored first. The error_code overload keeps a failed removal from throwing
    // out of TearDown.
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    fs::path previous_;
    std::string dir_;  // the temporary directory, a full name with a drive letter
};

// Sorting makes the comparison independent of the order of the listing. It goes by byte value, so
// "Prog.S" and "Sub.s" come before every name that starts with a small letter.
std::vector<std::string> sorted_names(const std::vector<DirectoryEntry>& entries) {
    std::vector<std::string> names;
    for (const DirectoryEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WindowsPlatform, NamesUseTheBackslashAndSlashIsAlwaysAnOption) {
    EXPECT_EQ(preferred_separator, '\\');
    // A leading '/' alone decides: even "/usr/x.s", which has the form of a path, counts as an
    // option. A name that must not be taken for one can start with a drive letter, as "C:\\x.s"
    // does.
    for (const char* option : {"/?", "/d", "/dX=1", "/usr/x.s"}) EXPECT_TRUE(slash_starts_option(option)) << option;
    EXPECT_FALSE(slash_starts_option("prog.s"));
    EXPECT_FALSE(slash_starts_option("C:\\x.s"));
}

TEST_F(WindowsPlatform, FullPathHasADriveLetterAndFoldsDots) {
    // The length is checked first because substr throws when its start lies beyond the end of the
    // string.
    ASSERT_GE(dir_.size(), 3u);
    ASSERT_EQ(dir_.substr(1, 2), ":\\");
    // Just the letter and the colon, without the backslash, so that a rooted name can be appended:
    // "\\x\\..\\y.s" has no drive of its own and takes this one.
    const std::string drive = dir_.substr(0, 2);
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"prog.s", dir_ + "\\prog.s"},
        {"sub/prog.s", dir_ + "\\sub\\prog.s"},  // '/' accepted, '\' given back
        {".\\a\\..\\b\\.\\c.s", dir_ + "\\b\\c.s"},
        {"", dir_},
        {"\\x\\..\\y.s", drive + "\\y.s"},        // the root of the current drive
        {"Q:\\a\\..\\b.s", "Q:\\b.s"},            // another drive keeps its own root
        {"Q:/a/b/", "Q:\\a\\b\\"},                 // a trailing separator is kept
        {"\\\\server\\share\\d\\..\\f.s", "\\\\server\\share\\f.s"},  // UNC names keep server and share
    };
    // Dots are folded below the root only. In the UNC case the root is "\\\\server\\share", so
    // ".." removes "d" and leaves the share in place.
    for (const Case& c : cases) EXPECT_EQ(full_path(c.name), c.expected) << c.name;
}

TEST_F(WindowsPlatform, DirectoryPartUsesTheBackslash) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\src\\prog.s", "C:\\src\\"},
        {"C:/src/sub/prog.s", "C:\\src\\sub\\"},
        {"prog.s", ""},
        {"\\\\server\\share\\prog.s", "\\\\server\\share\\"},
    };
    // directory_part writes into an array supplied by the caller, and the same array is reused for
    // each case, so the empty result for "prog.s" also shows that the previous text is
    // overwritten.
    char out[qbx::driver::name_capacity];
    for (const Case& c : cases) {
        qbx::source::directory_part(c.name, out);
        // The directory keeps its final separator, so a file name can be appended directly, and
        // '/' comes back as '\'. A bare file name has no directory part and gives an empty string,
        // not ".".
        EXPECT_STREQ(out, c.expected) << c.name;
    }
}

TEST_F(WindowsPlatform, FindFilesMatchesWithoutRegardToCaseAndMarksHiddenAndSystemFiles) {
    write_text_file("Prog.S", "");
    write_text_file("other.s", "");
    write_text_file("README", "");
    write_text_file("secret.s", "");
    write_text_file("system.s", "");
    // One file gets only the hidden attribute and the other only the system attribute, because the
    // single flag in DirectoryEntry has to be set for either of them.
    ASSERT_TRUE(qbx::test::set_hidden_and_system("secret.s", true, false));
    ASSERT_TRUE(qbx::test::set_hidden_and_system("system.s", false, true));
    ASSERT_TRUE(fs::create_directory("Sub.s"));

    // find_files itself leaves nothing out: hidden files, system files and directories are all
    // listed, and it is up to the caller to look at the flags. find_ordinary_file does the
    // skipping.
    const std::vector<std::string> all_s = {"Prog.S", "Sub.s", "other.s", "secret.s", "system.s"};
    EXPECT_EQ(sorted_names(find_files("*.s")), all_s);
    EXPECT_EQ(sorted_names(find_files("PROG.S")), std::vector<std::string>{"Prog.S"});
    EXPECT_EQ(sorted_names(find_files("readme.*")), std::vector<std::string>{"README"});
    EXPECT_TRUE(find_files("nothing*").empty());
    EXPECT_TRUE(find_files("missing\\*.s").empty());
    EXPECT_EQ(sorted_names(find_files(dir_ + "/p*")), std::vector<std::string>{"Prog.S"});
    for (const DirectoryEntry& e : find_files("*.s")) {
        EXPECT_EQ(e.directory, e.name == "Sub.s") << e.name;
        EXPECT_EQ(e.hidden, e.name == "secret.s" || e.name == "system.s") << e.name;
    }
    std::string found;
    EXPECT_FALSE(find_ordinary_file("s*.s", &found)) << found;  // hidden, system, a directory
    qbx::test::set_hidden_and_system("secret.s", false, false);
    qbx::test::set_hidden_and_system("system.s", false, false);
}

TEST_F(WindowsPlatform, FindOrdinaryFileSkipsDirectoriesAndHiddenFiles) {
    write_text_file("aprog.s", "");
    ASSERT_TRUE(qbx::test::set_hidden_and_system("aprog.s", true, false));
    ASSERT_TRUE(fs::create_directory("bprog.s"));
    // The starting text must survive a failed search. Both names made so far match "*prog.s" but
    // are passed over, one for its attribute and one for being a directory; only "CProg.S"
    // qualifies, and it is returned in its own spelling.
    std::string found = "untouched";
    EXPECT_FALSE(find_ordinary_file("*prog.s", &found));
    EXPECT_EQ(found, "untouched");
    write_text_file("CProg.S", "");
    EXPECT_TRUE(find_ordinary_file("*prog.s", &found));
    EXPECT_EQ(found, "CProg.S");
    qbx::test::set_hidden_and_system("aprog.s", false, false);
}

TEST_F(WindowsPlatform, FilesOpenInAnyCaseAndDirectoriesDoNotOpen) {
    ASSERT_TRUE(fs::create_directory("Dir"));
    write_text_file("Dir/Prog.S", "text");
    for (const char* name : {"Dir/Prog.S", "dir\\prog.s", "DIR\\PROG.S", ".\\dir\\..\\DIR\\prog.S"}) {
        const int fd = open_file(name, OpenMode::read);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(read_whole(fd), "text") << name;
        EXPECT_TRUE(close_file(fd));
    }
    // A missing file and a directory both give -1, so a caller that needs to know which it was has
    // to ask is_directory.
    EXPECT_EQ(open_file("dir/missing.s", OpenMode::read), -1);
    EXPECT_EQ(open_file("Dir", OpenMode::read), -1);
    EXPECT_TRUE(is_directory("dir"));
    EXPECT_TRUE(is_directory((dir_ + "\\Dir\\").c_str()));
    EXPECT_FALSE(is_directory("Dir/Prog.S"));
    EXPECT_FALSE(is_directory("missing"));
}

TEST_F(WindowsPlatform, CreateReadWriteSeekAndClose) {
    write_text_file("out.mac", "old contents");
    const int fd = open_file("out.mac", OpenMode::create);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write_file(fd, "0123456789", 10), 10);
    // The end at 10 also proves the truncation: "old contents" is 12 characters long, so an end of
    // 12 here would mean that the old data was still there.
    EXPECT_EQ(seek_file(fd, 2, 0), 10);
    EXPECT_EQ(seek_file(fd, 0, 4), 4);
    // Two back from position 4 is 2, which makes the next three bytes "234" and leaves "56789" for
    // the read after that, although 16 bytes are asked for.
    EXPECT_EQ(seek_file(fd, 1, -2), 2);
    char buffer[16] = {};
    EXPECT_EQ(read_file(fd, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(read_file(fd, buffer, sizeof buffer), 5);
    EXPECT_EQ(read_file(fd, buffer, sizeof buffer), 0);
    EXPECT_EQ(seek_file(fd, 3, 0), -1);
    EXPECT_TRUE(close_file(fd));
    EXPECT_EQ(read_file(fd, buffer, 1), -1);  // closed
    // Closing the same descriptor a second time reports failure through the return value and does
    // not end the process.
    EXPECT_FALSE(close_file(fd));
}

TEST_F(WindowsPlatform, CreateNewFileNeverOverwrites) {
    int fd = create_new_file("work.exe");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write_file(fd, "kept", 4), 4);
    close_file(fd);
    // Names that differ only in case refer to one file here, so the exclusive create must fail,
    // and the original contents are read back to show that they were not touched.
    EXPECT_EQ(create_new_file("WORK.EXE"), -1);  // the same file in another case
    fd = open_file("work.exe", OpenMode::read);
    EXPECT_EQ(read_whole(fd), "kept");
    close_file(fd);
}

TEST_F(WindowsPlatform, DeleteRenameAndReplace) {
    write_text_file("a.tmp", "a");
    write_text_file("old.exe", "old");
    EXPECT_TRUE(rename_file("a.tmp", "b.tmp"));
    EXPECT_FALSE(rename_file("a.tmp", "c.tmp"));
    // The refused rename must leave both files as they were, because the replacement on the next
    // line still needs "b.tmp" as its source. After that "old.exe" holds "a" and "b.tmp" is gone.
    EXPECT_FALSE(rename_file("b.tmp", "old.exe"));  // a rename never replaces
    EXPECT_TRUE(replace_file("b.tmp", "old.exe"));
    int fd = open_file("old.exe", OpenMode::read);
    EXPECT_EQ(read_whole(fd), "a");
    close_file(fd);
    EXPECT_EQ(delete_file("b.tmp"), DeleteResult::not_found);
    EXPECT_EQ(delete_file("old.exe"), DeleteResult::deleted);
    EXPECT_EQ(delete_file("old.exe"), DeleteResult::not_found);
    // Windows has separate error codes for a missing file and a missing directory on the way to
    // it; both have to come out as not_found.
    EXPECT_EQ(delete_file("nodir\\x"), DeleteResult::not_found);
    ASSERT_TRUE(fs::create_directory("sub"));
    EXPECT_EQ(delete_file("sub"), DeleteResult::failed);
}

TEST_F(WindowsPlatform, FileDosTimeIsTheLocalLastWriteTime) {
    write_text_file("src.s", "");
    // 2023-11-14 12:00:01 UTC: every zone from UTC-12 to UTC+11 keeps the day, and every zone is a
    // whole number of quarter hours away, so the minutes stay a multiple of 15 and the odd second
    // rounds down to 0.
    ASSERT_TRUE(qbx::test::set_file_time("src.s", 1699963201));
    DosTime t;
    ASSERT_TRUE(file_dos_time("SRC.S", t));
    EXPECT_EQ(t.date, (43 << 9) | (11 << 5) | 14);
    // The low five bits count units of two seconds and the next six hold the minutes. In a zone
    // 5:30 ahead of UTC the local time is 17:30:01, so the seconds field is 0 and the minutes are
    // 30, a multiple of 15.
    EXPECT_EQ(t.time & 31, 0);
    EXPECT_EQ(((t.time >> 5) & 63) % 15, 0);
    {
        const qbx::test::UtcZone utc;
        // The exact hour can be checked only when the zone really is UTC: 12 shifted left by 11 is
        // 24576, with minutes and seconds both 0. Otherwise the checks above, which hold in any of
        // the zones described, have to do.
        if (utc.active) {
            EXPECT_EQ(t.time, 12 << 11);
        }
    }
    EXPECT_FALSE(file_dos_time("missing.s", t));
}

TEST(WindowsProcess, RunAndWaitReturnsTheExitStatusAndTheSystemError) {
    int error = -1;
    // "cmd" is given without a directory or an extension, so the program must also be found by its
    // bare name.
    EXPECT_EQ(run_and_wait({"cmd", "/c", "exit 7"}, error), 7);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(run_and_wait({"C:\\nonexistent\\qbx32.exe"}, error), -1);
    // Only a nonzero value is required, since the number is the system's own error code. The
    // return value of -1 is what marks a program that did not start.
    EXPECT_NE(error, 0);
    EXPECT_EQ(run_and_wait({}, error), -1);
}

TEST(WindowsProcess, OwnExecutableIsThisProgramWithADriveLetter) {
    const std::string self = own_executable("argv0");
    ASSERT_GE(self.size(), 3u);
    EXPECT_EQ(self.substr(1, 2), ":\\");
    std::string lower = self;
    // The name may come back in any case, so it is lowered before the search. The cast to unsigned
    // char is needed because tolower is undefined for negative values other than EOF, which a
    // plain char beyond ASCII can have.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("platform_tests.exe"), std::string::npos) << self;
}

TEST(WindowsProcess, EnvironmentAndNoHomeFallback) {
    qbx::test::set_environment("QBX_PLATFORM_TEST", "value");
    EXPECT_STREQ(get_environment("QBX_PLATFORM_TEST"), "value");
    // A null value removes the variable, and get_environment must then return a null pointer
    // rather than an empty string.
    qbx::test::set_environment("QBX_PLATFORM_TEST", nullptr);
    EXPECT_EQ(get_environment("QBX_PLATFORM_TEST"), nullptr);
    EXPECT_EQ(fallback_home(), nullptr);  // HOME means nothing on Windows
    EXPECT_GT(process_id(), 0);
}

}  // namespace
