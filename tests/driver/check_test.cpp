// The check of a tool that runs the front end in its own process: sources held in memory, what the
// hooks are told, nothing printed and nothing written, and a compilation afterwards that gives the
// bytes of one in a fresh process. Expected values worked out by hand from the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"
#include "tests/support/compile_fixture.h"

namespace qbx::test {
namespace {

using diagnostics::Position;

// What the hooks were told, in plain values.
struct Told {
    std::map<std::string, std::string> memory;  // by full name
    std::vector<source::Diagnostic> diagnostics;
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    std::vector<std::string> names;       // "name role line:column-end"
    std::vector<std::string> constructs;  // "kind name line:column-line:column"
    std::vector<std::string> tokens;      // "code line:column-end"
    std::vector<std::string> visible;     // the local scope's names
    int32_t visible_construct = -1;
};
Told told;

bool overlay(const char* name, source::SourceText& text) {
    const auto found = told.memory.find(name);
    if (found == told.memory.end()) return false;
    text.data = found->second.data();
    text.size = found->second.size();
    return true;
}
void diagnostic(const source::Diagnostic& d) {
    told.diagnostics.push_back(d);
    told.messages.emplace_back(d.message);
}
void opened(int32_t number, const char* name, const Position* at) {
    told.opened.push_back(std::to_string(number) + " " + std::filesystem::path(name).filename().string() +
                          (at != nullptr ? " from " + std::to_string(at->line) + ":" + std::to_string(at->column) : ""));
}
std::string span(Position at, int32_t end) {
    return std::to_string(at.line) + ":" + std::to_string(at.column) + "-" + std::to_string(end);
}
void name_use(const source::NameUse& u) {
    std::string what = u.what == source::use::symbol    ? u.symbol->name
                       : u.what == source::use::builtin ? std::string("builtin ") + u.builtin->name
                       : u.what == source::use::config_var ? std::string("config ") + u.config_var->name
                                                           : "constant " + std::to_string(u.value);
    told.names.push_back(what + " " + std::to_string(u.role) + " " + span(u.at, u.end_column));
}
void construct(const source::Construct& c) {
    told.constructs.push_back(std::to_string(c.kind) + " " + c.name + " " + std::to_string(c.start.line) + ":" +
                              std::to_string(c.start.column) + "-" + std::to_string(c.end.line) + ":" +
                              std::to_string(c.end.column));
}
void token(const source::TokenSpan& t) { told.tokens.push_back(std::to_string(t.code) + " " + span(t.at, t.end_column)); }
void visible(const symbols::Scope& local, const symbols::Scope&, int32_t construct_now) {
    for (const symbols::Symbol* r = local.first; r != nullptr; r = r->next) told.visible.emplace_back(r->name);
    told.visible_construct = construct_now;
}

class Check : public CompileTest {
protected:
    void SetUp() override {
        CompileTest::SetUp();
        told = Told{};
    }
    driver::CheckResult check(const std::string& main, Position visible_at = {}) {
        base_ = dir_.string();
        source::Hooks hooks;
        hooks.overlay = overlay;
        hooks.base_directory = base_.c_str();
        hooks.diagnostic = diagnostic;
        hooks.source_opened = opened;
        hooks.name_use = name_use;
        hooks.construct = construct;
        hooks.token = token;
        if (visible_at.line > 0) {
            hooks.visible = visible;
            hooks.visible_at = visible_at;
        }
        driver::CheckRequest request;
        const std::string name = path_of(main);
        request.source_name = name.c_str();
        request.hooks = hooks;
        ::testing::internal::CaptureStdout();
        const driver::CheckResult result = driver::check(request);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // nothing printed
        return result;
    }
    std::string base_;  // the hooks point into it
};

TEST_F(Check, SourcesInMemoryComeBeforeTheDiskAndIncludesAreFoundFromTheBaseDirectory) {
    write_file("lib.s", "proc Old()\nend\n");  // on the disk, and held in memory otherwise
    told.memory[path_of("main.s")] = "#include \"lib.s\"\nproc Main()\n    Helper(1)\nend\n";
    told.memory[path_of("lib.s")] = "proc Helper(integer n)\n    n = n + 1\nend\n";
    const driver::CheckResult r = check("main.s");
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.exit_status, 0) << ::testing::PrintToString(told.messages);
    EXPECT_EQ(told.opened, (std::vector<std::string>{"0 main.s", "1 lib.s from 1:10"}));
    // Nothing written beside the sources.
    EXPECT_FALSE(std::filesystem::exists(path_of("main.mac")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

TEST_F(Check, AnIncludeWrittenInOtherLettersIsKnownByItsNameOnDisk) {
    write_file("Keys.inc", "proc Helper()\nend\n");
    told.memory[path_of("main.s")] = "#include \"KEYS.INC\"\nproc Main()\n    Helper()\nend\n";
    const driver::CheckResult r = check("main.s");
    EXPECT_EQ(r.exit_status, 0) << ::testing::PrintToString(told.messages);
    EXPECT_EQ(told.opened, (std::vector<std::string>{"0 main.s", "1 Keys.inc from 1:10"}));
}

TEST_F(Check, DiagnosticsGoToTheSinkWithTheTokensExtent) {
    told.memory[path_of("main.s")] = "proc Main()\n    integer n\n    n = Missing + 1\nend\n";
    const driver::CheckResult r = check("main.s");
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.exit_status, 2);
    ASSERT_EQ(told.diagnostics.size(), 1u) << ::testing::PrintToString(told.messages);
    const source::Diagnostic& d = told.diagnostics[0];
    EXPECT_EQ(d.code, 335);
    EXPECT_EQ(d.severity, source::severity::fatal);
    EXPECT_EQ(d.at.line, 3);
    EXPECT_EQ(d.at.column, 9);
    EXPECT_EQ(d.length, 7);  // "Missing", the current token
    EXPECT_EQ(told.messages[0], "Undefined symbol 'Missing' encountered");
    // A report at another place than the current token leaves the length to the receiver: the
    // unused local, told when its body ends.
    told = Told{};
    told.memory[path_of("main.s")] = "proc Main()\n    integer unused\nend\n";
    check("main.s");
    ASSERT_EQ(told.diagnostics.size(), 1u);
    EXPECT_EQ(told.diagnostics[0].code, 1);
    EXPECT_EQ(told.diagnostics[0].severity, source::severity::note);
    EXPECT_EQ(told.diagnostics[0].at.column, 13);
    EXPECT_EQ(told.diagnostics[0].length, 0);
}

TEST_F(Check, EveryNameIsToldWithWhatItStandsFor) {
    told.memory[path_of("main.s")] =
        "config\n"                            // 1
        "    TabWidth = 4\n"                  // 2
        "endconfig\n"                         // 3
        "constant Top = 9\n"                  // 4
        "proc Main()\n"                       // 5
        "    integer n\n"                     // 6
        "    n = Pos(\"a\", \"b\") + Top\n"   // 7
        "    n = _overwrite_\n"               // 8
        "end\n";                              // 9
    check("main.s");
    // Roles: 0 a reference, 1 a declaration, 2 a name declared before (the hook Main). A named
    // constant is told with its value (2).
    EXPECT_EQ(told.names, (std::vector<std::string>{
                              "config TabWidth 0 2:5-13", "Top 1 4:10-13", "Main 2 5:6-10", "n 1 6:13-14",
                              "n 0 7:5-6", "builtin Pos 0 7:9-12", "Top 0 7:25-28", "n 0 8:5-6",
                              "constant 2 0 8:9-20"}));
}

TEST_F(Check, ConstructsAndTokensWithTheirExtents) {
    told.memory[path_of("main.s")] = "proc Main()\nend Main\nkeydef Keys\n<F2> Main()\nend\n";
    check("main.s");
    // proc 1 from "proc" to past "Main" after "end"; key assignment 4 inside keydef 3.
    EXPECT_EQ(told.constructs, (std::vector<std::string>{"1 Main 1:1-2:9", "4  4:1-4:12", "3 Keys 3:1-5:4"}));
    ASSERT_GE(told.tokens.size(), 6u);
    const std::string proc = std::to_string(source::tok::kw_proc);
    const std::string key = std::to_string(source::tok::key_literal);
    EXPECT_EQ(told.tokens[0], proc + " 1:1-5");
    // The key literal grows to its closing ">".
    EXPECT_NE(std::find(told.tokens.begin(), told.tokens.end(), key + " 4:1-5"), told.tokens.end())
        << ::testing::PrintToString(told.tokens);
}

TEST_F(Check, TheScopesAtAPositionAndAtAStop) {
    const std::string source = "integer g\nproc Main(integer p)\n    integer a\n    a = 1\n    Unknwn\nend\n";
    told.memory[path_of("main.s")] = source;
    check("main.s", Position{0, 4, 5});  // at "a = 1"
    EXPECT_EQ(told.visible, (std::vector<std::string>{"p", "a"}));
    EXPECT_EQ(told.visible_construct, symbols::construct::proc_body);
    // Not reached before the fatal error: the scopes as they stand when it stops.
    told.visible.clear();
    check("main.s", Position{0, 6, 1});
    EXPECT_EQ(told.visible, (std::vector<std::string>{"p", "a"}));
}

TEST_F(Check, ACompilationAfterAChecksGivesTheBytesOfAFreshOne) {
    const std::string source = "integer g = 3\nproc Main()\n    g = g + 1\nend\n";
    const Compiled before = compile(source);
    told.memory[path_of("other.s")] = "proc Main()\n    Missing()\nend\n";
    check("other.s");
    const Compiled after = compile(source);
    EXPECT_EQ(after.printed, before.printed);
    EXPECT_EQ(after.file, before.file);
}

}  // namespace
}  // namespace qbx::test
