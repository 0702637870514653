// The platform layer: names and paths, the directory search, files, times, child processes and
// line input. Each test works in a fresh temporary directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_platform.h"

namespace {

using namespace qbx::platform;
using qbx::test::read_whole;
using qbx::test::write_text_file;

// An empty result stands for a getcwd failure, which includes a path that does not fit in the 4096
// bytes. TearDown tests for it before it changes directory or removes anything.
std::string current_directory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Creates a temporary directory, makes it the current one and removes it afterwards.
class PlatformTest : public ::testing::Test {
protected:
    // previous_ is recorded before the directory changes, so TearDown can go back. A failed ASSERT
    // leaves SetUp at once with dir_ still empty, and TearDown, which GoogleTest runs all the
    // same, then has nothing to remove.
    void SetUp() override {
        previous_ = current_directory();
        // mkdtemp writes the generated name over the six X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qbx-platform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ASSERT_EQ(chdir(pattern), 0);
        // Read back with getcwd instead of copied from pattern: where /tmp is a symbolic link the
        // two spellings differ, and the expected paths below are built from dir_.
        dir_ = current_directory();
    }
    // The process leaves the temporary directory before it is deleted; otherwise the next test
    // would start in a working directory that no longer exists.
    void TearDown() override {
        if (!previous_.empty()) {
            EXPECT_EQ(chdir(previous_.c_str()), 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::string previous_;
    std::string dir_;  // the temporary directory as the system spells it
};

// A directory listing has no guaranteed order, so names are sorted before they are compared. The
// order is by byte value: '.' comes before capitals and capitals before small letters, which is
// why "Sub.s" precedes "other.s" in the expected lists.
std::vector<std::string> sorted_names(const std::vector<DirectoryEntry>& entries) {
    std::vector<std::string> names;
    for (const DirectoryEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Full paths ---------------------------------------------------------------------------------

TEST_F(PlatformTest, FullPathJoinsWithTheCurrentDirectoryAndFoldsDots) {
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"prog.s", dir_ + "/prog.s"},
        {"sub\\prog.s", dir_ + "/sub/prog.s"},         // '\' separates like '/'
        {"./a/../b/./c.s", dir_ + "/b/c.s"},
        {"a//b", dir_ + "/a/b"},
        {"", dir_},
        {"/usr/lib/x.s", "/usr/lib/x.s"},              // absolute names keep their own root
        {"\\usr\\.\\lib\\..\\x.s", "/usr/x.s"},
        {"/x/../../y", "/y"},                           // ".." of the root is the root
        {"/usr/lib/", "/usr/lib/"},                     // a trailing separator is kept
        {"/", "/"},
    };
    // Folding goes from left to right. In "./a/../b/./c.s" the first "." is dropped, "a" is added
    // and taken off again by "..", "b" is added, the next "." is dropped and "c.s" ends the name,
    // giving dir_ + "/b/c.s".
    for (const Case& c : cases) EXPECT_EQ(full_path(c.name), c.expected) << c.name;
}

TEST_F(PlatformTest, FullPathDoesNotResolveSymbolicLinks) {
    ASSERT_EQ(mkdir("real", 0777), 0);
    ASSERT_EQ(symlink("real", "link"), 0);
    EXPECT_EQ(full_path("link/../x"), dir_ + "/x");
}

// ---- Directory search ------------------------------------------------------------------------------

TEST_F(PlatformTest, FindFilesMatchesWildcardsWithoutRegardToCase) {
    write_text_file("Prog.S", "");
    write_text_file("other.s", "");
    write_text_file("prog.si", "");
    write_text_file("README", "");
    write_text_file(".hidden.s", "");
    ASSERT_EQ(mkdir("Sub.s", 0777), 0);

    struct Case {
        const char* pattern;
        std::vector<std::string> expected;  // sorted
    };
    // '?' stands for one character and '*' for none or more: "p?og.s*" takes "Prog.S" with an
    // empty tail and "prog.si" with the tail "i". A pattern must cover the whole name, so "prog"
    // finds nothing, while ".*" at the end also accepts a name without a dot, as "readme.*" does
    // with "README".
    const Case cases[] = {
        {"*.s", {".hidden.s", "Prog.S", "Sub.s", "other.s"}},
        {"PROG.S", {"Prog.S"}},
        {"p?og.s*", {"Prog.S", "prog.si"}},
        {"?rog.s", {"Prog.S"}},
        {"*.*", {".hidden.s", "Prog.S", "README", "Sub.s", "other.s", "prog.si"}},  // also names without '.'
        {"readme.*", {"README"}},
        {"*e*", {".hidden.s", "README", "other.s"}},
        {"prog", {}},
        {"nothing*", {}},
        {"*", {".hidden.s", "Prog.S", "README", "Sub.s", "other.s", "prog.si"}},  // never "." or ".."
    };
    for (const Case& c : cases) EXPECT_EQ(sorted_names(find_files(c.pattern)), c.expected) << c.pattern;
}

TEST_F(PlatformTest, FindFilesMarksDirectoriesAndHiddenNames) {
    write_text_file(".hidden.s", "");
    write_text_file("plain.s", "");
    ASSERT_EQ(mkdir("sub.s", 0777), 0);
    for (const DirectoryEntry& e : find_files("*.s")) {
        // Each flag is compared with the name in both directions, so an entry that wrongly carries
        // a flag fails just like one that lacks it; "plain.s" must have neither. The hidden file
        // differs from the plain one only in its leading dot.
        EXPECT_EQ(e.directory, e.name == "sub.s") << e.name;
        EXPECT_EQ(e.hidden, e.name == ".hidden.s") << e.name;
    }
}

TEST_F(PlatformTest, FindFilesSearchesTheDirectoryPartOfThePattern) {
    ASSERT_EQ(mkdir("Src", 0777), 0);
    write_text_file("Src/One.s", "");
    write_text_file("Src/two.txt", "");
    EXPECT_EQ(sorted_names(find_files("Src/*.S")), std::vector<std::string>{"One.s"});
    EXPECT_EQ(sorted_names(find_files("Src\\*.s")), std::vector<std::string>{"One.s"});
    EXPECT_EQ(sorted_names(find_files("src/*.s")), std::vector<std::string>{"One.s"});  // directory spelt in other case
    EXPECT_EQ(sorted_names(find_files(dir_ + "/Src/t*")), std::vector<std::string>{"two.txt"});
    // A missing directory and a pattern that ends in a separator both give an empty list; neither
    // is reported as an error of its own.
    EXPECT_TRUE(find_files("missing/*.s").empty());
    EXPECT_TRUE(find_files("Src/").empty());
}

TEST_F(PlatformTest, FindOrdinaryFileSkipsDirectoriesAndHiddenFiles) {
    write_text_file(".prog.s", "");
    ASSERT_EQ(mkdir("prog.s", 0777), 0);
    // The starting text shows that the output string is left alone when no file qualifies. Both
    // existing names match the pattern, but one is hidden and the other is a directory.
    std::string found = "untouched";
    EXPECT_FALSE(find_ordinary_file("*prog.s", &found));
    EXPECT_EQ(found, "untouched");

    // This adds one ordinary file beside the two that must be passed over; "*prog.s*" matches all
    // three, so the result has to be this one whatever order the directory is read in.
    write_text_file("Prog.S.s", "");
    EXPECT_TRUE(find_ordinary_file("*prog.s*", &found));
    EXPECT_EQ(found, "Prog.S.s");
    // The output pointer can be left out when only the existence of a match matters, and a name
    // without wildcards is accepted too.
    EXPECT_TRUE(find_ordinary_file("PROG.S.S"));
}

// ---- Opening files --------------------------------------------------------------------------------

TEST_F(PlatformTest, OpenForReadingFallsBackToTheUniqueCaseInsensitiveName) {
    ASSERT_EQ(mkdir("Dir", 0777), 0);
    write_text_file("Dir/Prog.S", "text");
    // Only "Dir/Prog.S" exists as spelt. The others need the fallback for the directory, the file
    // or both, and the last one also passes through "dir" and back out with ".." before it reaches
    // the file.
    for (const char* name : {"Dir/Prog.S", "dir/prog.s", "DIR\\PROG.S", "./dir/../DIR/prog.S"}) {
        int fd = open_file(name, OpenMode::read);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(read_whole(fd), "text") << name;
        EXPECT_TRUE(close_file(fd));
    }
    // Opening for update uses the same fallback as opening for reading. The two failures after it
    // cover a missing file in a directory that is found and a directory that is not found at all.
    int fd = open_file("dir/prog.s", OpenMode::update);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(close_file(fd));
    EXPECT_EQ(open_file("dir/missing.s", OpenMode::read), -1);
    EXPECT_EQ(open_file("nodir/prog.s", OpenMode::read), -1);
}

// "same.s" differs from both files only in case, so the fallback has two candidates and gives up
// with ENOENT rather than let the directory order decide. "SAME.s" exists exactly and opens in
// spite of its near twin. The two files can only exist side by side on a case-sensitive file
// system.
TEST_F(PlatformTest, OpenForReadingRefusesAnAmbiguousMatchButTakesAnExactOne) {
    write_text_file("Same.s", "first");
    write_text_file("SAME.s", "second");
    EXPECT_EQ(open_file("same.s", OpenMode::read), -1);
    EXPECT_EQ(errno, ENOENT);
    int fd = open_file("SAME.s", OpenMode::read);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_whole(fd), "second");
    close_file(fd);
}

// POSIX open succeeds on a directory in read-only mode, so the refusal has to come from open_file
// itself and cannot be left to the system call.
TEST_F(PlatformTest, OpeningADirectoryForReadingFails) {
    ASSERT_EQ(mkdir("sub", 0777), 0);
    EXPECT_EQ(open_file("sub", OpenMode::read), -1);
}

TEST_F(PlatformTest, CreateTruncatesAndGivesReadWritePermissionUnderTheUmask) {
    write_text_file("out.mac", "old contents");
    // The umask belongs to the whole process. It is changed just around the two opens and put back
    // before the first ASSERT, because a failed ASSERT returns from the test and would leave 027
    // in force for later ones.
    mode_t previous = umask(027);
    int fd = open_file("out.mac", OpenMode::create);
    // A second, new file is needed because the mode given to open applies only when the file is
    // created; "out.mac" already exists and keeps the permissions it had.
    int fresh = open_file("new.mac", OpenMode::create);
    umask(previous);
    ASSERT_GE(fd, 0);
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(write_file(fd, "abc", 3), 3);
    // The write left the position at 3, so without going back to 0 the read would find nothing.
    EXPECT_EQ(seek_file(fd, 0, 0), 0);
    EXPECT_EQ(read_whole(fd), "abc");  // truncated, and readable through the same descriptor
    close_file(fd);
    close_file(fresh);
    struct stat st;
    ASSERT_EQ(stat("new.mac", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // 0666 without the umask's 027
}

// Only the existing part of the path is matched without regard to case; the file itself is new and
// keeps the spelling it was given. The final stat confirms that it landed in "Build".
TEST_F(PlatformTest, CreateFindsTheDirectoryInAnotherCase) {
    ASSERT_EQ(mkdir("Build", 0777), 0);
    int fd = open_file("build/prog.mac", OpenMode::create);
    ASSERT_GE(fd, 0);
    close_file(fd);
    struct stat st;
    EXPECT_EQ(stat("Build/prog.mac", &st), 0);
}

// Creation fails with EEXIST when the name is taken. The contents are read back as well, since a
// call that truncated the file and then reported failure would otherwise pass.
TEST_F(PlatformTest, CreateNewFileNeverOverwrites) {
    int fd = create_new_file("work.exe");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write_file(fd, "kept", 4), 4);
    close_file(fd);
    EXPECT_EQ(create_new_file("work.exe"), -1);
    EXPECT_EQ(errno, EEXIST);
    fd = open_file("work.exe", OpenMode::read);
    EXPECT_EQ(read_whole(fd), "kept");
    close_file(fd);
}

// seek_file takes the origin before the offset and returns the new position: origin 0 is the
// start, 1 the current position and 2 the end. From 4, an offset of -2 gives 2, so three bytes
// read "234" and leave the position at 5, with five bytes for the next read.
TEST_F(PlatformTest, ReadWriteAndSeek) {
    int fd = open_file("data.bin", OpenMode::create);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write_file(fd, "0123456789", 10), 10);
    EXPECT_EQ(seek_file(fd, 2, 0), 10);   // from the end
    EXPECT_EQ(seek_file(fd, 0, 4), 4);    // from the start
    EXPECT_EQ(seek_file(fd, 1, -2), 2);   // from the current position
    char buffer[16] = {};
    EXPECT_EQ(read_file(fd, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(read_file(fd, buffer, sizeof buffer), 5);  // stops at the end of the file
    EXPECT_EQ(read_file(fd, buffer, sizeof buffer), 0);
    EXPECT_EQ(seek_file(fd, 3, 0), -1);   // no such origin
    EXPECT_EQ(seek_file(fd, 0, -1), -1);
    EXPECT_TRUE(close_file(fd));
    // No file may be opened between the close and this read, because the system could hand out the
    // same descriptor number again and the read would then reach another file.
    EXPECT_EQ(read_file(fd, buffer, 1), -1);  // closed
}

TEST_F(PlatformTest, DeleteAndRename) {
    write_text_file("a.tmp", "a");
    EXPECT_TRUE(rename_file("a.tmp", "b.tmp"));
    EXPECT_FALSE(rename_file("a.tmp", "c.tmp"));
    // The result separates a file that was removed, a name that does not exist and a name that
    // exists but cannot be deleted this way, such as a directory.
    EXPECT_EQ(delete_file("b.tmp"), DeleteResult::deleted);
    EXPECT_EQ(delete_file("b.tmp"), DeleteResult::not_found);
    ASSERT_EQ(mkdir("sub", 0777), 0);
    EXPECT_EQ(delete_file("sub"), DeleteResult::failed);
}

TEST_F(PlatformTest, IsDirectory) {
    ASSERT_EQ(mkdir("Out", 0777), 0);
    write_text_file("file.s", "");
    EXPECT_TRUE(is_directory("Out"));
    EXPECT_TRUE(is_directory("out"));  // spelt in another case
    EXPECT_TRUE(is_directory((dir_ + "/Out/").c_str()));
    EXPECT_TRUE(is_directory("."));
    EXPECT_FALSE(is_directory("file.s"));
    EXPECT_FALSE(is_directory("missing"));
}

// ---- Times ----------------------------------------------------------------------------------------

// Sets TZ for one test and puts the old value back.
struct TimeZone {
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // no longer be valid after the variable changes. tzset then makes the C library take up the
    // new zone.
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restoring in the destructor also covers a failed ASSERT, which leaves the block early.
    ~TimeZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // Tells a variable that was not set from one that was set to an empty string; the first must
    // be removed again, not set to "".
    bool had_ = false;
    std::string old_;
};

void set_mtime(const char* name, time_t seconds) {
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(name, times), 0);
}

TEST_F(PlatformTest, FileDosTimePacksTheLocalLastWriteTime) {
    write_text_file("src.s", "");
    // 1700000000 is 2023-11-14 22:13:20 UTC; one second later is an odd second, which the
    // two-second resolution rounds down.
    set_mtime("src.s", 1700000001);
    DosTime t;
    {
        TimeZone utc("UTC0");
        ASSERT_TRUE(file_dos_time("src.s", t));
        // date: (2023-1980)<<9 | 11<<5 | 14 = 22016 + 352 + 14
        EXPECT_EQ(t.date, 22382);
        // time: 22<<11 | 13<<5 | 21/2 = 45056 + 416 + 10
        EXPECT_EQ(t.time, 45482);
    }
    {
        TimeZone eastern("EST5");  // five hours behind UTC, no summer time: 17:13:21 the same day
        ASSERT_TRUE(file_dos_time("SRC.S", t));  // and found in another case
        EXPECT_EQ(t.date, 22382);
        // 34816 + 416 + 10 = 35242. Only the hour field differs from the UTC case.
        EXPECT_EQ(t.time, 17 * 2048 + 13 * 32 + 10);
    }
    {
        TimeZone tokyo("JST-9");  // nine hours ahead: 2023-11-15 07:13:21
        ASSERT_TRUE(file_dos_time("src.s", t));
        // Nine hours after 22:13:21 is past midnight, so the day field goes from 14 to 15 and the
        // date becomes 22383, while the hour falls to 7 and the time becomes 14336 + 416 + 10 =
        // 14762.
        EXPECT_EQ(t.date, 22016 + 352 + 15);
        EXPECT_EQ(t.time, 7 * 2048 + 13 * 32 + 10);
    }
    EXPECT_FALSE(file_dos_time("missing.s", t));
}

TEST_F(PlatformTest, CurrentDosTimeIsNowInUtc) {
    TimeZone tokyo("JST-9");  // a local zone far from UTC must not show
    // The clock may step into the next two-second unit while the call runs, so it is read on both
    // sides and a match with either reading is accepted.
    time_t before = time(nullptr);
    DosTime t = current_dos_time();
    time_t after = time(nullptr);
    auto pack = [](time_t when) {
        std::tm u{};
        gmtime_r(&when, &u);
        // tm_year counts from 1900 and the packed year from 1980, hence the 80; tm_mon starts at 0
        // and the packed month at 1.
        return std::pair<int, int>{((u.tm_year - 80) << 9) | ((u.tm_mon + 1) << 5) | u.tm_mday,
                                   (u.tm_hour << 11) | (u.tm_min << 5) | (u.tm_sec / 2)};
    };
    std::pair<int, int> got{t.date, t.time};
    EXPECT_TRUE(got == pack(before) || got == pack(after));
}

// ---- Processes --------------------------------------------------------------------------------------

TEST(PlatformProcess, RunAndWaitReturnsTheExitStatus) {
    // Starting at -1 shows that a successful run sets error to 0 itself.
    int error = -1;
    EXPECT_EQ(run_and_wait({"/bin/true"}, error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(run_and_wait({"/bin/false"}, error), 1);
    EXPECT_EQ(run_and_wait({"/bin/sh", "-c", "exit 7"}, error), 7);
}

// With "sh -c" the word after the script becomes $0, so "sh" fills that place and the quoted word
// arrives as $1. Had the blank split it or the quotes been stripped, the comparison would fail and
// the status would not be 0.
TEST(PlatformProcess, RunAndWaitPassesArgumentsWithoutAShell) {
    int error = 0;
    // "$1" must arrive as one word with its blank and its quotes untouched.
    EXPECT_EQ(run_and_wait({"/bin/sh", "-c", "test \"$1\" = '\"a b\"'", "sh", "\"a b\""}, error), 0);
}

TEST(PlatformProcess, RunAndWaitReportsAProgramThatCannotStart) {
    int error = 0;
    // A program that cannot start gives -1 and the system's error number, which keeps it apart
    // from a program that ran and returned a status of its own. An empty argument list also gives
    // -1.
    EXPECT_EQ(run_and_wait({"/nonexistent/qbx32"}, error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(run_and_wait({}, error), -1);
}

TEST_F(PlatformTest, BufferedOutputComesBeforeAChildsOutput) {
    // Standard output goes to a file for the length of the test.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int file = open_file("console.txt", OpenMode::create);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    // From here until standard output is restored, a message from GoogleTest would go into the
    // file as well, so the checks on the results wait until after the second dup2.
    ASSERT_EQ(dup2(file, STDOUT_FILENO), STDOUT_FILENO);
    write_stdout("parent ", 7);  // still in the buffer when the child starts
    int error = 0;
    // The child writes through the same open file and so shares its position. If the parent's
    // buffer were not flushed before the child starts, "child" would come ahead of "parent ".
    int status = run_and_wait({"/bin/sh", "-c", "printf child"}, error);
    write_stdout(" end", 4);
    // The buffer must be emptied while descriptor 1 still refers to the file; after the dup2
    // below, " end" would go to the real standard output.
    flush_stdout();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seek_file(file, 0, 0), 0);
    EXPECT_EQ(read_whole(file), "parent child end");
    close_file(file);
}

TEST(PlatformProcess, OwnExecutableIsThisProgram) {
    std::string self = own_executable("argv0");
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    // The files are compared by inode rather than by name, so a different spelling of the same
    // path is accepted. The argument "argv0" is not a full path, yet the result must be one.
    struct stat mine, found;
    ASSERT_EQ(stat("/proc/self/exe", &mine), 0);
    ASSERT_EQ(stat(self.c_str(), &found), 0);
    EXPECT_EQ(mine.st_ino, found.st_ino);
}

TEST(PlatformProcess, Environment) {
    setenv("QBX_PLATFORM_TEST", "value", 1);
    EXPECT_STREQ(get_environment("QBX_PLATFORM_TEST"), "value");
    unsetenv("QBX_PLATFORM_TEST");
    EXPECT_EQ(get_environment("QBX_PLATFORM_TEST"), nullptr);
    EXPECT_EQ(process_id(), static_cast<int>(getpid()));
}

// ---- Line input -----------------------------------------------------------------------------------

TEST_F(PlatformTest, ReadStdinLineTakesAtMostMaxCharactersAndLeavesTheRest) {
    write_text_file("input.txt", "abcdefg\nabcd\n\nxy\r\nlast");
    ASSERT_NE(std::freopen("input.txt", "r", stdin), nullptr);
    const std::vector<std::string> expected = {
        "abcd", "efg",  // a longer line: the rest comes with the next read
        "abcd",         // exactly four: its line end goes with it
        "",             // an empty line is still a line
        "xy",           // CR LF is one line end
        "last",         // the last line needs no line end
    };
    std::string line;
    for (const std::string& want : expected) {
        // With a limit of 4, "abcdefg" arrives as "abcd" and "efg". For the line that is exactly
        // "abcd" the line feed has to be consumed in the same read; if it stayed behind, the next
        // read would return an extra empty line.
        ASSERT_TRUE(read_stdin_line(line, 4));
        EXPECT_EQ(line, want);
    }
    // At the end of input the call returns false and also clears the string, which still held
    // "last". The return value is what tells this from an empty line, which gives an empty string
    // with true.
    EXPECT_FALSE(read_stdin_line(line, 4));
    EXPECT_TRUE(line.empty());
}

}  // namespace
