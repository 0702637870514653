// Burn-in and the separate interface files: the editor executable's configuration area rewritten in
// place, the interface block appended and replaced, the separate files and their names, the source
// path field, the question, and that a failed burn leaves the executable as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codegen/code_buffer.h"
#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "output/macro_file.h"
#include "platform/platform.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"
#include "tests/support/test_platform.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---- The fake editor executable -------------------------------------------------------------------
// 100 bytes of 0xE1, the configuration area, 50 bytes of 0xE2. The area: marker, version, kind 7,
// header bytes 10 to 57 of 0x3C, the burn fields 58 to 73 zero (never burned), bytes 74 to 328 of
// 0x5A, values of 0x55.
constexpr size_t area_at = 100;
constexpr size_t editor_length = 100 + 3997 + 50;  // 4147, 0x1033

Bytes fake_editor(uint16_t version = 12404) {
    Bytes e(area_at, 0xE1);
    append_text(e, "\xFF\xFFKwalt");
    append16(e, version);
    e.push_back(7);
    e.insert(e.end(), 48, 0x3C);
    append_zeros(e, 16);
    e.insert(e.end(), 255, 0x5A);
    e.insert(e.end(), 3668, 0x55);
    e.insert(e.end(), 50, 0xE2);
    return e;
}

void put32(Bytes& b, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- What the compilation leaves for installing ---------------------------------------------------

struct Interface {
    Bytes key_tables;
    bool public_p = false;  // one public record "P" at code offset 1
    Bytes code;
};
// Key tables 12 bytes, publics 4 + 15 bytes, code 3 bytes: an interface of 34 bytes.
const Interface interface_a{{2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true, {0x97, 0x98, 0x99}};
// Publics head only and 2 bytes of code: an interface of 6 bytes.
const Interface interface_b{{}, false, {0x11, 0x22}};
// Nothing at all: the interface is empty.
const Interface no_interface{{}, false, {}};

// The configuration header of an interface block or settings file without hooks, KeyAssignments or
// PromptKeys: marker, version, kind, four hooks of -1, the section table, -1 twice, the burn fields
// zero, the source path.
Bytes header(uint8_t kind, std::vector<std::pair<int32_t, int32_t>> table, const std::string& path) {
    Bytes h;
    append_text(h, "\xFF\xFFKwalt");
    append16(h, 12404);
    h.push_back(kind);
    for (int i = 0; i < 4; ++i) append32(h, -1);
    for (const auto& [size, offset] : table) {
        append16(h, size);
        append32(h, offset);
    }
    append_zeros(h, 6);
    append32(h, -1);
    append32(h, -1);
    append_zeros(h, 16);
    append_text(h, path);
    append_zeros(h, 255 - static_cast<int>(path.size()));
    EXPECT_EQ(h.size(), 329u);
    return h;
}

// Interface A as a block: the header (kind 5), key tables, publics, code; 329 + 34 = 363 bytes.
Bytes block_a(const std::string& path) {
    Bytes b = header(5, {{12, 0}, {19, 12}, {3, 31}}, path);
    b.insert(b.end(), interface_a.key_tables.begin(), interface_a.key_tables.end());
    append16(b, 19);  // publics head: length, one record
    append16(b, 1);
    append16(b, 13);  // name length + 12
    append16(b, 1);   // code offset
    b.push_back(0);   // kind: public
    append_zeros(b, 8);
    b.push_back(1);
    b.push_back('P');
    b.insert(b.end(), {0x97, 0x98, 0x99});
    return b;
}

// Interface B as a block: 329 + 4 + 2 = 335 bytes.
Bytes block_b(const std::string& path) {
    Bytes b = header(5, {{0, 0}, {4, 0}, {2, 4}}, path);
    append16(b, 4);
    append16(b, 0);
    b.insert(b.end(), {0x11, 0x22});
    return b;
}

constexpr size_t values_at = 329;
constexpr size_t gui_startup_flags_at = 3611 + 2 * 60;

std::string warning_line(int code, const std::string& message) {
    return "Warning " + std::to_string(1000 + code) + "  (0,0)      " + message + "\n";
}

// Standard input read from a file for the life of the object.
struct StdinFrom {
    test::StdinFromFile redirect;
    explicit StdinFrom(const std::string& file) : redirect(file) { std::clearerr(stdin); }
    ~StdinFrom() { std::clearerr(stdin); }
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;
};

constexpr const char* home_variables[] = {"USERPROFILE", "HOMEDRIVE", "HOMEPATH", "HOME"};

class BurnIn : public CompileTest {
protected:
    void SetUp() override {
        CompileTest::SetUp();
        for (const char* name : home_variables) {
            const char* value = std::getenv(name);
            saved_env_.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        set_home({"/nonexistent-home-of-qbx", nullptr, nullptr, nullptr});
        prepare();
    }

    void TearDown() override {
        for (size_t i = 0; i < saved_env_.size(); ++i) {
            test::set_environment(home_variables[i], saved_env_[i] ? saved_env_[i]->c_str() : nullptr);
        }
        CompileTest::TearDown();
    }

    // USERPROFILE, HOMEDRIVE, HOMEPATH, HOME; nullptr unsets.
    static void set_home(std::vector<const char*> values) {
        for (size_t i = 0; i < values.size(); ++i) {
            test::set_environment(home_variables[i], values[i]);
        }
    }

    // A fresh run that asks for burn-in into "editor.exe" in the test directory, unattended.
    void prepare() {
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        codegen::create_code_buffer();
        source::source_state.options.burn_in = true;
        source::source_state.options.no_prompt = true;
        set_name(driver::driver_state.source_name, path_of("main.ui"));
        set_name(driver::driver_state.editor_name, path_of("editor.exe"));
    }

    static void set_name(char* buffer, const std::string& name) { std::memcpy(buffer, name.c_str(), name.size() + 1); }

    static void fill(const Interface& i) {
        output::output_state.key_tables = i.key_tables;
        if (i.public_p) output::add_public_record(output::public_kind::plain, 1, "P");
        output::close_publics_section();
        for (uint8_t byte : i.code) codegen::emit_byte(byte);
    }

    static void configure(uint8_t value) {
        output::output_state.configuration = true;
        std::memset(output::output_state.configuration_area + values_at, value, 3668);
    }

    // The end of the compilation with burn-in; what it printed.
    std::string install() {
        output::OutputRequest request = driver::output_request();
        request.name = "unused.mac";
        request.burn_in = true;
        stopped_ = false;
        before_ = platform::current_dos_time();
        ::testing::internal::CaptureStdout();
        try {
            installed_ = output::finish_output(request).written;
        } catch (const diagnostics::FatalStop&) {
            stopped_ = true;
        }
        platform::flush_stdout();
        std::string printed = ::testing::internal::GetCapturedStdout();
        after_ = platform::current_dos_time();
        return printed;
    }

    void write_bytes(const std::string& name, const Bytes& bytes) {
        write_file(name, std::string(bytes.begin(), bytes.end()));
    }

    Bytes read_bytes(const std::string& name) const {
        std::ifstream in(path_of(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The date and time words at `at` of `file` are the current time of the installation; they are
    // copied into `expected` at the same place.
    void take_stamp(const Bytes& file, Bytes& expected, size_t at) const {
        ASSERT_LE(at + 4, file.size());
        const uint16_t date = static_cast<uint16_t>(file[at] | file[at + 1] << 8);
        const uint16_t time = static_cast<uint16_t>(file[at + 2] | file[at + 3] << 8);
        EXPECT_TRUE((date == before_.date && time == before_.time) || (date == after_.date && time == after_.time))
            << "stamp at " << at;
        std::copy(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                  expected.begin() + static_cast<std::ptrdiff_t>(at));
    }

    std::string burning_line(const std::string& editor) const {
        return "\nBurning configuration into file '" + editor + "'\n";
    }

    bool installed_ = false;
    bool stopped_ = false;
    platform::DosTime before_, after_;
    std::vector<std::optional<std::string>> saved_env_;
};

const std::string burned = "Installation successful! Interface burned into editor.\n";
const std::string separate_created = "Installation successful! Separate interface file(s) created.\n";
const std::string unable = "Unable to burn in interface - continuing...\n";

// ---- Burning into the executable ------------------------------------------------------------------

TEST_F(BurnIn, AFirstBurnRewritesTheAreaAndAppendsTheInterfaceBlock) {
    write_bytes("editor.exe", fake_editor());
    std::filesystem::permissions(path_of("editor.exe"), std::filesystem::perms::owner_all |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::group_exec);
    fill(interface_a);
    configure(0x22);
    const std::string printed = install();
    EXPECT_TRUE(installed_);
    EXPECT_EQ(printed, burning_line(path_of("editor.exe")) + burned);
    EXPECT_EQ(diagnostics::diagnostics_state.exit_status, 0);

    const Bytes file = read_bytes("editor.exe");
    Bytes expected = fake_editor();
    expected[area_at + 9] = 5;
    put32(expected, area_at + 58, editor_length);
    take_stamp(file, expected, area_at + 62);  // configuration burn
    take_stamp(file, expected, area_at + 66);  // interface burn
    put32(expected, area_at + 70, 363);
    std::fill(expected.begin() + area_at + values_at, expected.begin() + area_at + 3997, 0x22);
    const Bytes block = block_a(path_of("main.ui"));
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(file, expected);
    EXPECT_EQ(files(), std::vector<std::string>{"editor.exe"});  // no work file is left behind
#ifndef _WIN32
    // The rewritten executable can still be run: it kept the permissions of the old one. (Windows
    // runs a program by its extension and has no such bits.)
    const auto kept = std::filesystem::status(path_of("editor.exe")).permissions();
    EXPECT_EQ(kept & std::filesystem::perms::all, std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec);
#endif
}

TEST_F(BurnIn, ASecondBurnReplacesTheInterfaceBlockInsteadOfAppendingAnother) {
    write_bytes("editor.exe", fake_editor());
    fill(interface_a);
    configure(0x22);
    install();
    const Bytes first = read_bytes("editor.exe");

    prepare();
    fill(interface_b);  // no configuration this time
    const std::string printed = install();
    EXPECT_EQ(printed, burning_line(path_of("editor.exe")) + burned);
    const Bytes file = read_bytes("editor.exe");
    // The first L = 4147 bytes as the first burn left them, but for the interface fields; then block B.
    Bytes expected(first.begin(), first.begin() + editor_length);
    take_stamp(file, expected, area_at + 66);
    put32(expected, area_at + 70, 335);
    const Bytes block = block_b(path_of("main.ui"));
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(file, expected);
    EXPECT_EQ(file.size(), editor_length + 335);
}

TEST_F(BurnIn, AConfigurationAloneKeepsTheInterfaceAppendedEarlier) {
    write_bytes("editor.exe", fake_editor());
    fill(interface_a);  // an interface without configuration: kind and values stay
    install();
    Bytes expected = fake_editor();
    put32(expected, area_at + 58, editor_length);
    const Bytes first = read_bytes("editor.exe");
    take_stamp(first, expected, area_at + 66);
    put32(expected, area_at + 70, 363);
    const Bytes block = block_a(path_of("main.ui"));
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(first, expected);

    prepare();
    fill(no_interface);
    configure(0x23);  // GuiStartupFlags 0x23 leaves the separate files off
    source::source_state.options.alternate_burn = true;  // -~
    const std::string printed = install();
    EXPECT_EQ(printed, burning_line(path_of("editor.exe")) + burned);
    const Bytes file = read_bytes("editor.exe");
    expected[area_at + 9] = 254;
    take_stamp(file, expected, area_at + 62);
    std::fill(expected.begin() + area_at + values_at, expected.begin() + area_at + 3997, 0x23);
    EXPECT_EQ(file, expected);  // offsets 66 to 73 and the block as the first burn left them
}

TEST_F(BurnIn, FailedBurnsLeaveTheExecutableUnchanged) {
    struct Case {
        const char* name;
        Bytes editor;
        const Interface* interface;
        bool configuration;
        std::string warning;
    };
    Bytes truncated = fake_editor();
    truncated.resize(area_at + 3996);  // the area lacks its last byte
    Bytes beyond = fake_editor();
    put32(beyond, area_at + 58, editor_length + 1);  // a recorded length past the end of the file
    const Case cases[] = {
        {"no marker", Bytes(editor_length, 0xE1), &interface_a, true, warning_line(320, "Configuration area not found")},
        {"area cut short", truncated, &interface_a, true, warning_line(320, "Configuration area not found")},
        {"recorded length beyond the end", beyond, &interface_a, false,
         warning_line(320, "Configuration area not found")},
        {"nothing to burn", fake_editor(), &no_interface, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        write_bytes("editor.exe", c.editor);
        fill(*c.interface);
        if (c.configuration) configure(0x22);
        const std::string printed = install();
        EXPECT_FALSE(installed_);
        EXPECT_FALSE(stopped_);
        const std::string editor = path_of("editor.exe");
        EXPECT_EQ(printed, burning_line(editor) + c.warning + unable +
                               diagnostic_line(228, 0, 0, "Error burning in configuration in '" + editor + "'"));
        EXPECT_EQ(diagnostics::diagnostics_state.exit_status, 2);
        EXPECT_FALSE(diagnostics::diagnostics_state.lenient);
        EXPECT_EQ(read_bytes("editor.exe"), c.editor);
        EXPECT_EQ(files(), std::vector<std::string>{"editor.exe"});
    }
}

TEST_F(BurnIn, AnExecutableThatCannotBeReplacedIsKeptWhole) {
    // The executable is held open by another program (a running editor, a virus scanner): the finished
    // work file cannot take its place. The old file stays as it was, the work file goes, and the failure
    // is reported.
    prepare();
    write_bytes("editor.exe", fake_editor());
    fill(interface_a);
    std::string printed;
    {
        const HeldFile running(path_of("editor.exe"));
        if (!running.active) GTEST_SKIP() << "this host cannot keep a file from being replaced";
        printed = install();
    }
    EXPECT_FALSE(installed_);
    EXPECT_NE(printed.find("Error renaming '"), std::string::npos) << printed;
    EXPECT_EQ(read_bytes("editor.exe"), fake_editor());
    EXPECT_EQ(files(), std::vector<std::string>{"editor.exe"});  // no work file is left behind
}

TEST_F(BurnIn, AnotherVersionEndsTheRunWithoutOfferingSeparateFiles) {
    const Bytes editor = fake_editor(12403);
    write_bytes("editor.exe", editor);
    fill(interface_a);
    configure(0x22);
    source::source_state.options.no_prompt = false;  // not even asked
    const std::string printed = install();
    EXPECT_TRUE(stopped_);
    EXPECT_EQ(printed, burning_line(path_of("editor.exe")) + warning_line(321, "Version number mismatch"));
    EXPECT_EQ(diagnostics::diagnostics_state.exit_status, 1);  // reported at the lenient level
    EXPECT_EQ(read_bytes("editor.exe"), editor);
    EXPECT_EQ(files(), std::vector<std::string>{"editor.exe"});
}

TEST_F(BurnIn, AMissingExecutableIsReportedAsAWarningThenAsAnError) {
    fill(interface_a);
    const std::string printed = install();
    const std::string editor = path_of("editor.exe");
    EXPECT_EQ(printed, burning_line(editor) + warning_line(305, "Error opening file '" + editor + "'") + unable +
                           diagnostic_line(228, 0, 0, "Error burning in configuration in '" + editor + "'"));
    EXPECT_TRUE(files().empty());
}

TEST_F(BurnIn, WithoutAGivenNameTheFirstExistingCandidateIsBurned) {
    // The default stem vw, then vw32, vc32, vw, vc, vq: only vc32.exe exists.
    write_bytes("vc32.exe", fake_editor());
    write_bytes("vc.exe", fake_editor());
    driver::driver_state.editor_name[0] = 0;
    fill(interface_a);
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    const std::string printed = install();
    fs::current_path(previous);
    EXPECT_EQ(printed, burning_line(path_of("vc32.exe")) + burned);
    EXPECT_EQ(read_bytes("vc32.exe").size(), editor_length + 363);
    EXPECT_EQ(read_bytes("vc.exe"), fake_editor());
}

// ---- The separate files ---------------------------------------------------------------------------

TEST_F(BurnIn, SeparateFilesHoldTheInterfaceBlockAndTheSettings) {
    write_file("oxeui.dat", "an older interface");
    source::source_state.options.separate_files = true;
    set_name(driver::driver_state.editor_name, dir_.string() + "/");
    fill(interface_a);
    configure(0x22);
    const std::string printed = install();
    EXPECT_TRUE(installed_);
    EXPECT_EQ(printed, "Creating separate user-interface file '" + path_of("oxeui.dat") + "'\n" +
                           "Creating separate settings files '" + path_of("oxecfg.dat") + "'\n" + separate_created);
    EXPECT_EQ(diagnostics::diagnostics_state.exit_status, 0);

    const std::string path = path_of("main.ui");
    EXPECT_EQ(read_bytes("oxeui.dat"), block_a(path));
    // The whole area with kind 1; the source path was filled for the interface file written first.
    Bytes settings = header(1, {{12, 0}, {19, 12}, {3, 31}}, path);
    settings.insert(settings.end(), 3668, 0x22);
    EXPECT_EQ(read_bytes("oxecfg.dat"), settings);
    // The older file was replaced through a work file, and nothing else is left.
    EXPECT_EQ(files(), (std::vector<std::string>{"oxecfg.dat", "oxeui.dat"}));
}

TEST_F(BurnIn, SeparateFilesGoToTheDirectoryPartOfThePath) {
    struct Case {
        std::string path;       // given with -s, below the test directory
        std::string directory;  // where the files go
    };
    fs::create_directory(dir_ / "out");
    const Case cases[] = {
        {"out", ""},       // the last component counts as a file name
        {"out/", "out/"},
        {"out\\", "out/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        prepare();
        source::source_state.options.separate_files = true;
        set_name(driver::driver_state.editor_name, dir_.string() + "/" + c.path);
        fill(no_interface);  // a configuration alone: no interface file
        configure(0x22);
        const std::string printed = install();
        const std::string settings = path_of(c.directory + "oxecfg.dat");
        EXPECT_EQ(printed, "Creating separate settings files '" + settings + "'\n" + separate_created);
        EXPECT_TRUE(fs::exists(settings));
        EXPECT_FALSE(fs::exists(path_of(c.directory + "oxeui.dat")));
        fs::remove(settings);
    }
}

TEST_F(BurnIn, GuiStartupFlagsAskForSeparateFilesAfterASuccessfulBurn) {
    write_bytes("editor.exe", fake_editor());
    write_file("no-answer", "");
    StdinFrom no_answer(path_of("no-answer"));
    source::source_state.options.no_prompt = false;
    fill(interface_a);
    configure(0x22);
    output::output_state.configuration_area[gui_startup_flags_at] = 0x10;
    const std::string printed = install();
    EXPECT_TRUE(installed_);
    EXPECT_EQ(printed, burning_line(path_of("editor.exe")) + burned + "Creating separate user-interface file '" +
                           path_of("oxeui.dat") + "'\n" + "Creating separate settings files '" +
                           path_of("oxecfg.dat") + "'\n" + separate_created);
    EXPECT_EQ(read_bytes("editor.exe").size(), editor_length + 363);
    EXPECT_EQ(read_bytes("oxeui.dat"), block_a(path_of("main.ui")));
    EXPECT_EQ(read_bytes("oxecfg.dat").at(9), 1);
    EXPECT_EQ(read_bytes("oxecfg.dat").at(gui_startup_flags_at), 0x10);
}

TEST_F(BurnIn, TheQuestionDecidesOnSeparateFilesAfterAFailedBurn) {
    struct Case {
        const char* answer;
        bool separate;
    };
    const Case cases[] = {{"y\n", true}, {"Yes please\n", true}, {"n\n", false}, {"\n", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        prepare();
        fs::remove(path_of("oxeui.dat"));
        write_bytes("editor.exe", Bytes(editor_length, 0xE1));  // no marker
        write_file("answer", c.answer);
        source::source_state.options.no_prompt = false;
        fill(interface_a);
        std::string printed;
        {
            StdinFrom answer(path_of("answer"));
            printed = install();
        }
        const std::string question = "Create separate automatically-loaded interface file(s) instead? [Y/N] ";
        EXPECT_NE(printed.find(unable + question), std::string::npos) << printed;
        EXPECT_EQ(installed_, c.separate);
        EXPECT_EQ(fs::exists(path_of("oxeui.dat")), c.separate);
        EXPECT_FALSE(fs::exists(path_of("oxecfg.dat")));  // no configuration was compiled
        EXPECT_EQ(printed.find("Error burning in configuration") == std::string::npos, c.separate) << printed;
    }
}

// ---- The source path field ------------------------------------------------------------------------

TEST_F(BurnIn, TheSourcePathFieldShortensTheHomeDirectoryAndVersionDirectories) {
    // "@" stands for the test directory, "^" for it in capitals.
    struct Case {
        std::vector<const char*> home;  // USERPROFILE, HOMEDRIVE, HOMEPATH, HOME
        const char* source;
        bool unattended;  // -q and -!
        const char* recorded;
    };
    const Case cases[] = {
        {{"@", nullptr, nullptr, nullptr}, "@/src/main.ui", false, "~/src/main.ui"},
        {{"^/", nullptr, nullptr, nullptr}, "@/src/main.ui", false, "~/src/main.ui"},
        {{"@/sr", nullptr, nullptr, nullptr}, "@/src/main.ui", false, "@/src/main.ui"},
        {{nullptr, nullptr, "@", nullptr}, "@/src/main.ui", false, "~/src/main.ui"},
        {{nullptr, "@", "/src", nullptr}, "@/src/main.ui", false, "~/main.ui"},
        {{nullptr, nullptr, nullptr, "@"}, "@/src/main.ui", false, "~/src/main.ui"},
        {{"/elsewhere", nullptr, nullptr, nullptr}, "@/4500/main.ui", true, "@/ui/main.ui"},
        {{"@", nullptr, nullptr, nullptr}, "@/4500/main.ui", true, "~/ui/main.ui"},
        {{"@", nullptr, nullptr, nullptr}, "@/4500/main.ui", false, "~/4500/main.ui"},
        {{"@", nullptr, nullptr, nullptr}, "@/v4500/main.ui", true, "~/v4500/main.ui"},
    };
    std::string upper = dir_.string();
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    const auto expand = [&](const char* text) {
        std::string out;
        for (const char* p = text; *p != 0; ++p) {
            if (*p == '@') out += dir_.string();
            else if (*p == '^') out += upper;
            else if (*p == '/') out += platform::preferred_separator;
            else out += *p;
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " recorded as " << c.recorded);
        std::vector<std::string> values;
        std::vector<const char*> home;
        for (const char* value : c.home) values.push_back(value != nullptr ? expand(value) : "");
        for (size_t i = 0; i < c.home.size(); ++i) home.push_back(c.home[i] != nullptr ? values[i].c_str() : nullptr);
        set_home(home);
        prepare();
        source::source_state.options.separate_files = true;
        source::source_state.options.no_prompt = c.unattended;
        set_name(driver::driver_state.editor_name, dir_.string() + "/");
        set_name(driver::driver_state.source_name, expand(c.source));
        fill(interface_a);
        install();
        const Bytes file = read_bytes("oxeui.dat");
        ASSERT_EQ(file.size(), 363u);
        // HOME stands for the home directory on POSIX only.
#ifdef _WIN32
        const bool home_only = c.home[0] == nullptr && c.home[1] == nullptr && c.home[2] == nullptr;
        const std::string recorded = expand(home_only ? c.source : c.recorded);
#else
        const std::string recorded = expand(c.recorded);
#endif
        Bytes field(recorded.begin(), recorded.end());
        field.resize(255, 0);
        EXPECT_EQ(Bytes(file.begin() + 74, file.begin() + 329), field);
    }
}

// ---- Through the command line ---------------------------------------------------------------------

TEST_F(BurnIn, ACompiledConfigurationIsBurnedAndNoMacroFileIsWritten) {
    write_bytes("editor.exe", fake_editor());
    const Compiled c = compile("config\n  TabWidth = 4\nendconfig\n", "main.ui", {"-b" + path_of("editor.exe")});
    EXPECT_EQ(c.status, 0) << c.printed;
    EXPECT_FALSE(c.written);
    EXPECT_NE(c.printed.find(burning_line(path_of("editor.exe")) + burned), std::string::npos) << c.printed;
    const Bytes file = read_bytes("editor.exe");
    ASSERT_EQ(file.size(), editor_length);  // a configuration alone appends nothing
    EXPECT_EQ(file[area_at + 9], 5);
    EXPECT_EQ(file[area_at + 3611 + 2 * 158], 4);  // TabWidth
    EXPECT_EQ(file[area_at + 3611 + 2 * 158 + 1], 0);

    const Compiled s = compile("config\n  TabWidth = 3\nendconfig\n", "main.ui", {"-s" + dir_.string() + "/"});
    EXPECT_EQ(s.status, 0) << s.printed;
    const Bytes settings = read_bytes("oxecfg.dat");
    ASSERT_EQ(settings.size(), 3997u);
    EXPECT_EQ(settings[9], 1);
    EXPECT_EQ(settings[3611 + 2 * 158], 3);
    EXPECT_FALSE(fs::exists(path_of("oxeui.dat")));
}

}  // namespace
}  // namespace qbx::test
