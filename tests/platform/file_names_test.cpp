// File names: default and forced extensions, directories in place of names, the letter case on disk
// and names too long for their buffers. Each test runs in a fresh temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "source/files.h"

namespace {

using namespace qbx::driver;
using qbx::source::source_state;

// Checks how the names given for the source, output, map and editor files become full paths. Most
// tests follow one pattern: they put a name into a buffer of the shared driver_state, call the
// matching resolve function, which rewrites that buffer in place, and compare it with a path below
// the temporary directory. Output and map names can borrow the source's path, so those tests set
// the source name first. The fixture moves the whole process into the temporary directory, because
// relative names are resolved against the working directory. The last two tests need no files and
// use no fixture.
std::string current_directory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Opening the stream creates the file, empty, and the destructor closes it at once; the tests need
// only the name on disk.
void touch(const std::string& name) { std::ofstream out(name, std::ios::binary); }

// The value must be shorter than the capacity, which leaves room for the final zero. A failed
// ASSERT returns from this helper only, so the calling test is marked as failed but runs on with
// the old buffer.
void set_name(char* buffer, const std::string& value) {
    ASSERT_LT(value.size(), static_cast<size_t>(name_capacity));
    std::strcpy(buffer, value.c_str());
}

// Gives each test its own directory as the working directory and resets driver_state and the two
// system mode flags before and after it.
class FileNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = current_directory();
        // mkdtemp writes the chosen name over the X letters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/qbx-names-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ASSERT_EQ(chdir(pattern), 0);
        // Read back from the system rather than copied from the pattern: getcwd returns the path
        // with symbolic links resolved, which can differ from the pattern where /tmp is itself a
        // link.
        dir_ = current_directory();
        driver_state = DriverState{};
        source_state.system_mode = true;
        source_state.keep_system_mode = false;
    }
    void TearDown() override {
        driver_state = DriverState{};
        source_state.system_mode = true;
        source_state.keep_system_mode = false;
        // googletest calls TearDown even when an ASSERT has stopped SetUp, so either path may
        // still be empty here. The process leaves the directory before it is removed, and a failed
        // chdir is only an EXPECT, so the removal is still tried.
        if (!previous_.empty()) {
            EXPECT_EQ(chdir(previous_.c_str()), 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // A name in the temporary directory as a resolved name spells it.
    std::string here(const std::string& name) const { return dir_ + "/" + name; }

    // Working directory before the test, restored by TearDown.
    std::string previous_;
    // Absolute path of the temporary directory, without a final slash. Its length also decides how
    // long a name the tests of the limit can use.
    std::string dir_;
};

// ---- Source name ----------------------------------------------------------------------------------

TEST_F(FileNamesTest, SourceWithoutExtensionGetsTheDefaultOfItsMode) {
    struct Case {
        const char* given;
        bool burn_in;
        bool keep_system_mode;
        const char* expected;
    };
    const Case cases[] = {
        {"prog", false, false, "prog.s"},
        {"prog", true, false, "prog.ui"},   // -b
        {"prog", false, true, "prog.si"},   // system mode kept on
        {"prog", true, true, "prog.ui"},    // burning in wins
        {"prog.txt", false, false, "prog.txt"},
        {"README.", false, false, "README"},  // a final '.': no default extension
        {"sub\\prog", false, false, "sub/prog.s"},
    };
    for (const Case& c : cases) {
        driver_state = DriverState{};
        source_state.options.burn_in = c.burn_in;
        // Set again for each case because resolving a name can change it: a .s source turns system
        // mode off.
        source_state.system_mode = true;
        source_state.keep_system_mode = c.keep_system_mode;
        set_name(driver_state.source_name, c.given);
        resolve_source_name();
        EXPECT_EQ(driver_state.source_name, here(c.expected)) << c.given;
    }
}

TEST_F(FileNamesTest, SourceExtensionDecidesSystemMode) {
    // SetUp leaves system mode on, so this half shows that .SI, in capitals too, keeps it on, and
    // the half below that .s turns it off. No such file exists, so the letters stay as given.
    set_name(driver_state.source_name, "PROG.SI");
    resolve_source_name();
    EXPECT_EQ(driver_state.source_name, here("PROG.SI"));
    EXPECT_TRUE(source_state.system_mode);

    set_name(driver_state.source_name, "prog.s");
    resolve_source_name();
    EXPECT_EQ(driver_state.source_name, here("prog.s"));
    EXPECT_FALSE(source_state.system_mode);
}

TEST_F(FileNamesTest, TheLetterCaseOnDiskWins) {
    touch("Prog.S");
    set_name(driver_state.source_name, "prog.s");
    resolve_source_name();
    EXPECT_EQ(driver_state.source_name, here("Prog.S"));

    // PROG becomes PROG.s, which matches Prog.S on disk when case is ignored. Looking for the bare
    // PROG would find nothing.
    set_name(driver_state.source_name, "PROG");  // the default extension is added first
    resolve_source_name();
    EXPECT_EQ(driver_state.source_name, here("Prog.S"));

    touch("list.map");
    set_name(driver_state.source_name, here("Prog.S"));
    set_name(driver_state.map_name, "LIST");
    resolve_map_name();
    EXPECT_EQ(driver_state.map_name, here("list.map"));
}

TEST_F(FileNamesTest, ExistingDirectoriesAndHiddenFilesDoNotLendTheirCase) {
    // Apart from case, both entries match the names asked for below, prog.mac and .prog.map. One
    // is a directory and the other starts with a dot, so neither changes the spelling of the
    // result.
    ASSERT_EQ(mkdir("PROG.MAC", 0777), 0);
    touch(".Prog.map");
    set_name(driver_state.source_name, here("prog.s"));
    set_name(driver_state.output_name, "prog");
    resolve_output_names();
    EXPECT_EQ(driver_state.output_name, here("prog.mac"));
    set_name(driver_state.map_name, ".prog.map");
    resolve_map_name();
    EXPECT_EQ(driver_state.map_name, here(".prog.map"));
}

// ---- Output names ----------------------------------------------------------------------------------

TEST_F(FileNamesTest, OutputNameGetsMacForced) {
    // A given name counts as a directory only if it exists as one, so build has to be there before
    // the cases run. The source file itself is never created; its name alone supplies the path and
    // the stem.
    ASSERT_EQ(mkdir("build", 0777), 0);
    ASSERT_EQ(mkdir("src", 0777), 0);
    struct Case {
        const char* given;
        std::string expected;
    };
    const Case cases[] = {
        {"", here("src/prog.mac")},              // the source's path
        {"out.bin", here("out.mac")},
        {"out", here("out.mac")},
        {"OUT.MAC", here("OUT.mac")},            // the forced extension replaces any other
        {"prog.", here("prog.mac")},             // forced all the same
        {"build", here("build/prog.mac")},       // a directory: the source's name inside it
        {"build/", here("build/prog.mac")},
        {"build\\", here("build/prog.mac")},
        {"\"my out\".bin", here("my out.mac")},  // quotes go
    };
    for (const Case& c : cases) {
        // A fresh state also empties header_name, so the check at the end of the loop shows that
        // resolving a macro file name leaves it empty.
        driver_state = DriverState{};
        set_name(driver_state.source_name, here("src/prog.s"));
        set_name(driver_state.output_name, c.given);
        resolve_output_names();
        EXPECT_EQ(driver_state.output_name, c.expected) << c.given;
        EXPECT_STREQ(driver_state.header_name, "") << c.given;
    }
}

TEST_F(FileNamesTest, CExportNamesTheCFileAndItsHeader) {
    source_state.options.c_export = true;
    // With no output name given, both results come from the source's path. In the second half they
    // come from the given name: gen\binding.bin loses .bin and yields the pair gen/binding.c and
    // gen/binding.h, with nothing of prog left.
    set_name(driver_state.source_name, here("prog.s"));
    resolve_output_names();
    EXPECT_EQ(driver_state.output_name, here("prog.c"));
    EXPECT_EQ(driver_state.header_name, here("prog.h"));

    ASSERT_EQ(mkdir("gen", 0777), 0);
    set_name(driver_state.output_name, "gen\\binding.bin");
    driver_state.header_name[0] = '\0';
    resolve_output_names();
    EXPECT_EQ(driver_state.output_name, here("gen/binding.c"));
    EXPECT_EQ(driver_state.header_name, here("gen/binding.h"));
}

// ---- Map name ---------------------------------------------------------------------------------------

TEST_F(FileNamesTest, MapNameGetsMapOnlyWhenItHasNoExtension) {
    ASSERT_EQ(mkdir("maps", 0777), 0);
    struct Case {
        const char* given;
        std::string expected;
    };
    // Unlike the forced .mac of an output name, .map is only a default: list.txt keeps its
    // extension and a final dot prevents one. With an empty name or a directory, the source's stem
    // is used and does get .map.
    const Case cases[] = {
        {"list.txt", here("list.txt")},
        {"list", here("list.map")},
        {"list.", here("list")},  // a final '.' says "no extension": none is added
        {"", here("src/prog.map")},
        {"maps", here("maps/prog.map")},
    };
    for (const Case& c : cases) {
        driver_state = DriverState{};
        set_name(driver_state.source_name, here("src/prog.s"));
        set_name(driver_state.map_name, c.given);
        resolve_map_name();
        EXPECT_EQ(driver_state.map_name, c.expected) << c.given;
    }
}

// ---- Editor name ------------------------------------------------------------------------------------

TEST_F(FileNamesTest, EditorNameGetsExeForced) {
    struct Case {
        const char* given;
        const char* stem;
        std::string expected;
    };
    // The stem counts only when no editor name is given. An absolute name stays where it is; only
    // its extension is added.
    const Case cases[] = {
        {"myed", "vw", here("myed.exe")},
        {"myed.bin", "vw", here("myed.exe")},
        {"", "vw", here("vw.exe")},
        {"", "vc32", here("vc32.exe")},
        {"/opt/oxe/ed", "vw", "/opt/oxe/ed.exe"},
    };
    for (const Case& c : cases) {
        driver_state = DriverState{};
        // Has to follow the reset above, which would otherwise wipe it out.
        driver_state.default_stem = c.stem;
        set_name(driver_state.editor_name, c.given);
        resolve_editor_name();
        EXPECT_EQ(driver_state.editor_name, c.expected) << c.given;
    }
}

TEST_F(FileNamesTest, EditorNameTakesTheCaseOfAnExistingExecutable) {
    // The forced .exe gives vw32.exe, which then takes the capitals of the file found on disk.
    touch("VW32.EXE");
    driver_state.default_stem = "vw32";
    resolve_editor_name();
    EXPECT_EQ(driver_state.editor_name, here("VW32.EXE"));
}

// ---- Names too long ---------------------------------------------------------------------------------

TEST_F(FileNamesTest, ANameThatWouldNotFitIsRefusedUnchanged) {
    // 254 characters is the most a buffer holds; the resolved name is dir_ + "/" + the name.
    size_t room = 254 - dir_.size() - 1;
    // The lengths below subtract up to 4 from room, which is unsigned and would wrap if it were
    // smaller.
    ASSERT_GT(room, 10u);
    // Larger than the limit being tested, so that names of up to 399 characters can be handed to
    // resolve directly; set_name would refuse them.
    char name[400];

    // With a dir_ of 21 characters, room is 254 - 21 - 1 = 232. So 228 letters and .map fill it,
    // and the path comes to exactly 254.
    std::string fits = std::string(room - 4, 'a') + ".map";
    std::strcpy(name, fits.c_str());
    EXPECT_TRUE(resolve(false, ".map", "", name));
    EXPECT_EQ(std::string(name), here(fits));

    // One letter more makes a path of 255, which is refused. The buffer must then still hold the
    // name as given, not a half-built path.
    std::string over = std::string(room - 3, 'a') + ".map";  // one more
    std::strcpy(name, over.c_str());
    EXPECT_FALSE(resolve(false, ".map", "", name));
    EXPECT_EQ(std::string(name), over);

    // In the same example these 229 letters would resolve to 251 characters, but .map brings them
    // to 255.
    std::string grows = std::string(room - 3, 'a');  // fits as given, not with ".map" added
    std::strcpy(name, grows.c_str());
    EXPECT_FALSE(resolve(false, ".map", "", name));
    EXPECT_EQ(std::string(name), grows);

    std::string very_long(300, 'x');
    std::strcpy(name, very_long.c_str());
    EXPECT_FALSE(resolve(true, ".mac", "prog.s", name));
    EXPECT_EQ(std::string(name), very_long);

    // A long extension replaced by a short one is judged by the result.
    std::string shrinks = std::string(room - 4, 'a') + ".binary";
    std::strcpy(name, shrinks.c_str());
    EXPECT_TRUE(resolve(true, ".mac", "", name));
    EXPECT_EQ(std::string(name), here(std::string(room - 4, 'a') + ".mac"));
}

TEST_F(FileNamesTest, ADirectoryWhoseFileNameWouldNotFitIsRefused) {
    size_t room = 254 - dir_.size() - 1;
    // With a dir_ of 21 characters, room is 232 and the directory's name has 224 letters. Its own
    // path of 246 would fit; the 9 characters of /prog.mac raise it to 255.
    std::string directory(room - 8, 'd');  // with "/prog.mac" one character too many
    ASSERT_EQ(mkdir(directory.c_str(), 0777), 0);
    set_name(driver_state.source_name, here("prog.s"));
    set_name(driver_state.output_name, directory);
    EXPECT_THROW(resolve_output_names(), qbx::diagnostics::FatalStop);
    EXPECT_EQ(driver_state.output_name, directory);
}

TEST_F(FileNamesTest, TooLongIsFatalForEveryCaller) {
    // With a 4-character extension, 250 letters make 254 and would just fit on their own; the
    // directory in front makes the path too long. This holds for both .map and .exe.
    std::string name(250, 'n');
    set_name(driver_state.source_name, here("prog.s"));
    set_name(driver_state.map_name, name);
    EXPECT_THROW(resolve_map_name(), qbx::diagnostics::FatalStop);
    EXPECT_EQ(driver_state.map_name, name);

    set_name(driver_state.editor_name, name);
    EXPECT_THROW(resolve_editor_name(), qbx::diagnostics::FatalStop);
    EXPECT_EQ(driver_state.editor_name, name);

    // 253 + 2 = 255, one over the limit before any directory is added.
    std::string source(253, 's');  // no room for ".s" in the buffer itself
    set_name(driver_state.source_name, source);
    EXPECT_THROW(resolve_source_name(), qbx::diagnostics::FatalStop);
    EXPECT_EQ(driver_state.source_name, source);

    // 252 + 2 = 254 now fits by itself, so this call gets past the extension and fails on the full
    // path. The two source cases thus reach the limit at different steps.
    source.pop_back();  // room for ".s", but not for the directory in front
    set_name(driver_state.source_name, source);
    EXPECT_THROW(resolve_source_name(), qbx::diagnostics::FatalStop);
    EXPECT_EQ(driver_state.source_name, source);
}

// ---- Directory part and quotes ---------------------------------------------------------------------

TEST(FileNameParts, DirectoryPartEndsWithASeparator) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"src\\*.s", "src/"},
        {"/home/me/prog.s", "/home/me/"},
        {"a\\b/c.s", "a/b/"},
        {"dir/", "dir/"},
        {"prog.s", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that the cases without a directory show that an empty string is
        // written, not that the buffer was left alone.
        char out[name_capacity] = "garbage";
        qbx::source::directory_part(c.name, out);
        EXPECT_STREQ(out, c.expected) << c.name;
    }
}

TEST(FileNameParts, RemoveQuotesDeletesEveryDoubleQuote) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Quotes go wherever they stand, not only as an outer pair, and a name of quotes alone becomes
    // empty. The backslash stays, since this step does not change separators.
    const Case cases[] = {
        {"\"my dir\\prog.s\"", "my dir\\prog.s"},
        {"a\"b\"c", "abc"},
        {"\"\"", ""},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        char buffer[name_capacity];
        // The quotes are removed in place, so each literal is first copied into a writable buffer.
        std::strcpy(buffer, c.name);
        remove_quotes(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.name;
    }
}

}  // namespace
