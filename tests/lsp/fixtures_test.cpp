// Marked fixtures: Quib sources with the cursor written as {^} and expected ranges as {[ ... ]},
// run through the server in this process. Every expectation is worked out by hand from the source,
// the builtin and configuration-variable tables (symbols/*.inc) and the protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lsp/json.h"
#include "lsp/server.h"
#include "lsp/uri.h"

namespace qbx::lsp {
namespace {

namespace fs = std::filesystem;

struct Range {
    int32_t line = 0, start = 0, end_line = 0, end = 0;
    bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Range& r) {
    return out << r.line << ":" << r.start << "-" << r.end_line << ":" << r.end;
}

Range range_of(const json::Value& v) {
    return Range{static_cast<int32_t>(v["start"]["line"].integer()), static_cast<int32_t>(v["start"]["character"].integer()),
                 static_cast<int32_t>(v["end"]["line"].integer()), static_cast<int32_t>(v["end"]["character"].integer())};
}

// A marked file: the text without its marks, the cursor and the ranges in UTF-16 columns.
struct Marked {
    std::string text;
    bool has_cursor = false;
    int32_t line = 0, character = 0;
    std::vector<Range> ranges;
};

int32_t utf16_units(unsigned char lead) { return (lead & 0xC0) == 0x80 ? 0 : lead >= 0xF0 ? 2 : 1; }

Marked unmark(const std::string& marked) {
    Marked m;
    int32_t line = 0, column = 0;
    std::vector<Range> open;
    for (size_t i = 0; i < marked.size();) {
        if (marked.compare(i, 3, "{^}") == 0) {
            m.has_cursor = true;
            m.line = line;
            m.character = column;
            i += 3;
        } else if (marked.compare(i, 2, "{[") == 0) {
            open.push_back(Range{line, column, 0, 0});
            i += 2;
        } else if (marked.compare(i, 2, "]}") == 0) {
            Range r = open.back();
            open.pop_back();
            r.end_line = line;
            r.end = column;
            m.ranges.push_back(r);
            i += 2;
        } else {
            const char c = marked[i++];
            m.text += c;
            if (c == '\n') {
                ++line;
                column = 0;
            } else if (c != '\r') {
                column += utf16_units(static_cast<unsigned char>(c));
            }
        }
    }
    return m;
}

// The files of one case written into a fresh directory; the first is opened in the server.
class Fixture : public ::testing::Test {
protected:
    fs::path dir;
    std::map<std::string, Marked> files;
    std::string main_name;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("qbxls-fixture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        reset_server();
        server_state.initialized = true;
    }
    void TearDown() override {
        reset_server();
        fs::remove_all(dir);
    }

    std::string uri(const std::string& name) const { return uri_from_path((dir / name).string()); }

    // Writes the files and opens the first (and any named in `also_open`).
    void load(const std::vector<std::pair<std::string, std::string>>& sources, const std::vector<std::string>& also_open = {}) {
        for (const auto& [name, text] : sources) {
            files[name] = unmark(text);
            std::ofstream(dir / name, std::ios::binary) << files[name].text;
        }
        main_name = sources.front().first;
        open_document(uri(main_name), files[main_name].text, 1);
        for (const std::string& name : also_open) open_document(uri(name), files[name].text, 1);
        compile_changed();
    }

    // The cursor: the first file that has one.
    Place cursor() const {
        for (const auto& [name, m] : files)
            if (m.has_cursor) return Place{uri(name), m.line, m.character};
        ADD_FAILURE() << "no cursor";
        return {};
    }

    json::Value ask(void (*feature)(const Place&, json::Writer&)) {
        json::Writer w;
        feature(cursor(), w);
        return parse(w.out);
    }
    json::Value ask_document(void (*feature)(const std::string&, json::Writer&), const std::string& name) {
        json::Writer w;
        feature(uri(name), w);
        return parse(w.out);
    }
    static json::Value parse(const std::string& text) {
        json::Value v;
        std::string error;
        EXPECT_TRUE(json::parse(text, v, error)) << error << ": " << text;
        return v;
    }
    // The diagnostics published last for a file.
    json::Value diagnostics(const std::string& name) {
        const std::string& out = server_state.output;
        json::Value found;
        size_t at = 0;
        while ((at = out.find("\r\n\r\n", at)) != std::string::npos) {
            at += 4;
            const size_t next = out.find("Content-Length:", at);
            json::Value message = parse(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (message["params"]["uri"].string() == uri(name)) found = message["params"]["diagnostics"];
        }
        return found;
    }
    Range marked(const std::string& name, size_t index) { return files[name].ranges.at(index); }
};

// ---- Hover ----------------------------------------------------------------------------------------------

TEST_F(Fixture, HoverOnABuiltinShowsItsRow) {
    load({{"main.s", "proc Main()\n    string s[10]\n    s = {[Sub{^}Str]}(\"abc\", 2)\nend\n"}});
    const json::Value h = ask(hover);
    const std::string text(h["contents"]["value"].string());
    // {0, "SubStr", 0x28, 255, 774, 0, 1, sig_str_word2, ...}: a string of capacity 255 from a
    // string and two 16-bit integers, the last one optional; number 774, the editor's own.
    EXPECT_NE(text.find("string SubStr(string, integer, [integer])"), std::string::npos) << text;
    EXPECT_NE(text.find("capacity 255"), std::string::npos) << text;
    EXPECT_NE(text.find("- 3: integer, optional"), std::string::npos) << text;
    EXPECT_NE(text.find("Command number 774 (confirmed"), std::string::npos) << text;
    EXPECT_EQ(range_of(h["range"]), marked("main.s", 0));
}

TEST_F(Fixture, HoverOnAnAssumedSystemModeBuiltin) {
    // {1, "CfgRange", 0x12, 0, 451, 0, 0, sig_word2, nullptr, false}
    load({{"main.si", "integer n\nproc Main()\n    n = Cfg{^}Range(1, 2)\nend\n"}});
    const std::string text(ask(hover)["contents"]["value"].string());
    EXPECT_NE(text.find("integer CfgRange(integer, integer)"), std::string::npos) << text;
    EXPECT_NE(text.find("System mode only"), std::string::npos) << text;
    EXPECT_NE(text.find("Command number 451 (assumed)"), std::string::npos) << text;
}

TEST_F(Fixture, HoverOnNamesOfTheSource) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"constant Limit = 40 + 2\nproc Main()\n    integer n\n    n = Li{^}mit\nend\n",
         "integer constant, value 42, declared in main.s line 1."},
        {"integer Count\nproc Main()\n    Co{^}unt = 1\nend\n", "integer variable, declared in main.s line 1."},
        {"proc Main()\n    string text[40]\n    te{^}xt = \"x\"\nend\n", "string[40] local"},
        {"proc Show(integer times)\n    ti{^}mes = 2\nend\n", "integer parameter"},
        {"proc Helper(integer n)\n  n = 1\nend\nproc Main()\n    Hel{^}per(1)\nend\n",
         "```quib\nproc Helper(integer n)\n```\nproc, declared in main.s line 1."},
        {"proc Main()\n    integer n\n    n = Tr{^}ue\nend\n", "boolean constant, value 1, predefined."},
        {"proc Main()\n    integer n\n    n = _ov{^}erwrite_\nend\n", "_overwrite_ = 2"},
        {"config\n    Tab{^}Width = 4\nendconfig\n", "integer TabWidth\n```\nConfiguration variable. Can be queried and set"},
    };
    for (const Case& c : cases) {
        reset_server();
        server_state.initialized = true;
        files.clear();
        load({{"main.s", c.source}});
        const std::string text(ask(hover)["contents"]["value"].string());
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n---\n" << text;
    }
}

// ---- Navigation across #include ------------------------------------------------------------------------

TEST_F(Fixture, DefinitionReferencesAndHighlightAcrossAnInclude) {
    load({{"main.s", "#include {[\"lib.s\"]}\nproc Main()\n    {[SHOW{^}COUNT]}(1)\n    {[showcount]}(2)\nend\n"},
          {"lib.s", "proc {[ShowCount]}(integer n)\n    n = n + 1\nend\n"}});
    const json::Value d = ask(definition);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0]["uri"].string(), uri("lib.s"));
    EXPECT_EQ(range_of(d.items[0]["range"]), marked("lib.s", 0));

    const json::Value refs = ask([](const Place& at, json::Writer& w) { references(at, true, w); });
    ASSERT_EQ(refs.items.size(), 3u);
    EXPECT_EQ(refs.items[0]["uri"].string(), uri("lib.s"));
    EXPECT_EQ(range_of(refs.items[0]["range"]), marked("lib.s", 0));
    EXPECT_EQ(range_of(refs.items[1]["range"]), marked("main.s", 1));
    EXPECT_EQ(range_of(refs.items[2]["range"]), marked("main.s", 2));
    const json::Value without = ask([](const Place& at, json::Writer& w) { references(at, false, w); });
    EXPECT_EQ(without.items.size(), 2u);

    // In this document only: both calls, read.
    const json::Value h = ask(highlight);
    ASSERT_EQ(h.items.size(), 2u);
    EXPECT_EQ(h.items[0]["kind"].integer(), 2);

    json::Writer w;
    hover(Place{uri("main.s"), 0, 12}, w);
    const json::Value h_include = parse(w.out);
    EXPECT_NE(std::string(h_include["contents"]["value"].string()).find((dir / "lib.s").string()), std::string::npos);
    EXPECT_EQ(range_of(h_include["range"]), marked("main.s", 0));

    const json::Value links = ask_document(document_links, "main.s");
    ASSERT_EQ(links.items.size(), 1u);
    EXPECT_EQ(links.items[0]["target"].string(), uri("lib.s"));
    EXPECT_EQ(range_of(links.items[0]["range"]), marked("main.s", 0));
}

TEST_F(Fixture, ALocalIsHighlightedAsWrittenWhereDeclared) {
    load({{"main.s", "proc Main()\n    integer {[n]}\n    {[n]} = 1\n    {[n]} = {[{^}n]} + 1\nend\n"}});
    const json::Value h = ask(highlight);
    ASSERT_EQ(h.items.size(), 4u);
    const int64_t kinds[] = {3, 2, 2, 2};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(range_of(h.items[i]["range"]), marked("main.s", i)) << i;
        EXPECT_EQ(h.items[i]["kind"].integer(), kinds[i]) << i;
    }
}

// ---- Positions in the client's units ---------------------------------------------------------------------

TEST_F(Fixture, ColumnsCountUtf16UnitsAfterTabsAndWideCharacters) {
    // A tab and a euro sign inside a string before the name, CR LF line ends.
    load({{"main.s", "integer {[Total]}\r\nproc Main()\r\n\tMessage(\"\xE2\x82\xAC\xF0\x9F\x98\x80\", {[To{^}tal]})\r\nend\r\n"}});
    const json::Value d = ask(definition);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(range_of(d.items[0]["range"]), marked("main.s", 0));
    const json::Value h = ask(highlight);
    ASSERT_EQ(h.items.size(), 2u);
    // Tab 1, Message( 8, the quote 1, euro 1, U+1F600 2, the quote 1, ", " 2: the name at 16.
    EXPECT_EQ(range_of(h.items[1]["range"]), (Range{2, 16, 2, 21}));
    EXPECT_EQ(range_of(h.items[1]["range"]), marked("main.s", 1));
}

TEST_F(Fixture, ASingleByteSourceEncodingKeepsTheClientsColumns) {
    // The compiler reads one byte for the e acute; the client counts one UTF-16 unit.
    server_state.settings.encoding = Encoding::cp1252;
    load({{"main.s", "integer {[n]}\nproc Main()\n    Message(\"\xC3\xA9\", {[{^}n]})\nend\n"}});
    ASSERT_EQ(server_state.documents.begin()->second.text.find('\xE9'), 35u);
    const json::Value h = ask(highlight);
    ASSERT_EQ(h.items.size(), 2u);
    EXPECT_EQ(range_of(h.items[0]["range"]), marked("main.s", 0));
    EXPECT_EQ(range_of(h.items[1]["range"]), marked("main.s", 1));
    EXPECT_EQ(range_of(h.items[1]["range"]), (Range{2, 17, 2, 18}));
}

// ---- Diagnostics -------------------------------------------------------------------------------------------

TEST_F(Fixture, DiagnosticsArePublishedPerFileAndClearedWhenFixed) {
    load({{"main.s", "#include \"lib.s\"\nproc Main()\n    Helper()\nend\n"},
          {"lib.s", "proc Helper()\n    integer unused\nend\n"}});
    // The unused local of the include: a hint with the Unnecessary tag, in the include's file.
    const json::Value lib = diagnostics("lib.s");
    ASSERT_EQ(lib.items.size(), 1u);
    EXPECT_EQ(lib.items[0]["code"].integer(), 1);
    EXPECT_EQ(lib.items[0]["severity"].integer(), 4);
    EXPECT_EQ(lib.items[0]["tags"].items.at(0).integer(), 1);
    EXPECT_EQ(range_of(lib.items[0]["range"]), (Range{1, 12, 1, 18}));
    EXPECT_TRUE(diagnostics("main.s").items.empty());

    // An error stops the reading: marked as where the analysis stopped.
    server_state.output.clear();
    open_document(uri("main.s"), "#include \"lib.s\"\nproc Main()\n    Helpr()\nend\n", 2);
    compile_changed();
    const json::Value main = diagnostics("main.s");
    ASSERT_EQ(main.items.size(), 1u);
    EXPECT_EQ(main.items[0]["code"].integer(), 2335);  // an error: 2000 + 335
    EXPECT_EQ(range_of(main.items[0]["range"]), (Range{2, 4, 2, 9}));
    EXPECT_TRUE(main.items[0]["data"]["analysisStopped"].flag());

    server_state.output.clear();
    open_document(uri("main.s"), "#include \"lib.s\"\nproc Main()\n    Helper()\nend\n", 3);
    compile_changed();
    EXPECT_TRUE(diagnostics("main.s").items.empty());
    EXPECT_EQ(diagnostics("lib.s").items.size(), 1u);

    // An error in the include: in its own file, and again at the name in the #include.
    server_state.output.clear();
    open_document(uri("lib.s"), "proc Helper()\n    Nothing()\nend\n", 2);
    compile_changed();
    const json::Value in_lib = diagnostics("lib.s");
    ASSERT_EQ(in_lib.items.size(), 1u);
    EXPECT_EQ(range_of(in_lib.items[0]["range"]), (Range{1, 4, 1, 11}));
    const json::Value at_include = diagnostics("main.s");
    ASSERT_EQ(at_include.items.size(), 1u);
    EXPECT_EQ(range_of(at_include.items[0]["range"]), (Range{0, 9, 0, 16}));
    EXPECT_EQ(at_include.items[0]["message"].string(), "In included file lib.s: Undefined symbol 'Nothing' encountered");
}

// ---- After a fatal error ----------------------------------------------------------------------------------

TEST_F(Fixture, AHalfTypedLineKeepsHoverFromTheLastCompleteAnalysis) {
    load({{"main.s", "proc Main()\n    integer count\n    count = 1\n    count = count + 1\nend\n"}});
    // A line typed above: the compilation stops there, and the names below are found in the last
    // complete analysis, one line further down.
    open_document(uri("main.s"), "proc Main()\n    integer count\n    Mess\n    count = 1\n    count = count + 1\nend\n", 2);
    compile_changed();
    json::Writer w;
    hover(Place{uri("main.s"), 4, 13}, w);
    const json::Value h = parse(w.out);
    EXPECT_NE(std::string(h["contents"]["value"].string()).find("integer local"), std::string::npos) << w.out;
    EXPECT_EQ(range_of(h["range"]), (Range{4, 12, 4, 17}));
    // The outline comes from the lexer: Main still stands.
    const json::Value symbols = ask_document(document_symbols, "main.s");
    ASSERT_EQ(symbols.items.size(), 1u);
    EXPECT_EQ(symbols.items[0]["name"].string(), "Main");
    EXPECT_EQ(range_of(symbols.items[0]["range"]), (Range{0, 0, 5, 3}));
}

TEST_F(Fixture, NamesBeyondAStopAreFoundByTheirLetters) {
    // The first open already stops early: no complete analysis exists. The include was read before
    // the stop, so its proc is known; Pos is a builtin; n is the local declared above.
    load({{"main.s", "#include \"lib.s\"\nproc Main()\n    integer n\n    Bad Bad\n    n = {[Pos]}(\"a\", \"b\")\n"
                     "    {[ShowIt]}(n)\nend\n"},
          {"lib.s", "proc {[ShowIt]}(integer v)\n    v = 1\nend\n"}});
    json::Writer w;
    definition(Place{uri("main.s"), 5, 6}, w);
    const json::Value d = parse(w.out);
    ASSERT_EQ(d.items.size(), 1u) << w.out;
    EXPECT_EQ(d.items[0]["uri"].string(), uri("lib.s"));
    EXPECT_EQ(range_of(d.items[0]["range"]), marked("lib.s", 0));
    w = json::Writer{};
    hover(Place{uri("main.s"), 4, 9}, w);
    const json::Value h = parse(w.out);
    EXPECT_NE(std::string(h["contents"]["value"].string()).find("integer Pos(string, string)"), std::string::npos) << w.out;
    EXPECT_EQ(range_of(h["range"]), marked("main.s", 0));
    w = json::Writer{};
    definition(Place{uri("main.s"), 5, 12}, w);  // n in "ShowIt(n)": the local of line 3
    const json::Value local = parse(w.out);
    ASSERT_EQ(local.items.size(), 1u) << w.out;
    EXPECT_EQ(range_of(local.items[0]["range"]), (Range{2, 12, 2, 13}));
}

// ---- Messages --------------------------------------------------------------------------------------------

// The messages the server wrote since the last call, each parsed.
std::vector<json::Value> written() {
    std::vector<json::Value> out;
    const std::string& all = server_state.output;
    size_t at = 0;
    while ((at = all.find("\r\n\r\n", at)) != std::string::npos) {
        at += 4;
        const size_t next = all.find("Content-Length:", at);
        json::Value v;
        std::string error;
        EXPECT_TRUE(json::parse(all.substr(at, next == std::string::npos ? std::string::npos : next - at), v, error));
        out.push_back(v);
    }
    server_state.output.clear();
    return out;
}

TEST_F(Fixture, SettingsAndThePositionEncodingComeWithTheMessages) {
    reset_server();
    const std::string main = uri("main.s");
    // UTF-8 offered first; DEBUG defined, so the line under #ifdef is compiled and its error shown.
    handle_batch({R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"general":)"
                  R"({"positionEncodings":["utf-8","utf-16"]}},"initializationOptions":{"defines":["DEBUG"]}}})",
                  R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + main +
                      R"(","version":1,"text":"proc Main()\n#ifdef DEBUG\n    Message(\"\u00e9\", Nope)\n#endif\nend\n"}}})"});
    std::vector<json::Value> out = written();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["result"]["capabilities"]["positionEncoding"].string(), "utf-8");
    const json::Value& d = out[1]["params"]["diagnostics"];
    ASSERT_EQ(d.items.size(), 1u);
    // "    Message("é", " in bytes: e acute counts two.
    EXPECT_EQ(range_of(d.items[0]["range"]), (Range{2, 18, 2, 22}));
    // Without DEBUG the line is skipped: the diagnostics are cleared.
    handle_batch({R"({"jsonrpc":"2.0","method":"workspace/didChangeConfiguration","params":{"settings":{"qbxls":{"defines":[]}}}})"});
    out = written();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0]["params"]["diagnostics"].items.empty());
    // Saving with the text brings the error back in another place; a request after the batch sees it.
    handle_batch({R"({"jsonrpc":"2.0","method":"textDocument/didSave","params":{"textDocument":{"uri":")" + main +
                      R"("},"text":"proc Main()\n    Nope()\nend\n"}})",
                  R"({"jsonrpc":"2.0","id":2,"method":"textDocument/semanticTokens/range","params":{"textDocument":)"
                  R"({"uri":")" + main + R"("},"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":99}}}})",
                  R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})", R"({"jsonrpc":"2.0","method":"exit"})"});
    out = written();
    ASSERT_EQ(out.size(), 3u);  // the diagnostics, two answers; exit has none
    EXPECT_EQ(range_of(out[0]["params"]["diagnostics"].items.at(0)["range"]), (Range{1, 4, 1, 8}));
    // Only line 1: "proc" (keyword 0) and "Main" (function 3, declared 1), in UTF-8 units.
    std::vector<int64_t> data;
    for (const json::Value& n : out[1]["result"]["data"].items) data.push_back(n.integer());
    EXPECT_EQ(data, (std::vector<int64_t>{0, 0, 4, 0, 0, 0, 5, 4, 3, 1}));
    EXPECT_TRUE(out[2]["result"].is_null());
    EXPECT_TRUE(server_state.exited);
    EXPECT_EQ(server_state.exit_code, 0);
}

// ---- Outline ------------------------------------------------------------------------------------------------

TEST_F(Fixture, DocumentSymbolsOfEveryConstruct) {
    load({{"main.s",
           "integer Count\n"
           "constant Limit = 3\n"
           "proc Main(integer times)\n"
           "    string s[5]\n"
           "    s = \"x\"\n"
           "end\n"
           "menu Files()\n"
           "    \"&Open\", Main()\n"
           "end\n"
           "datadef Lines\n"
           "    \"a\"\n"
           "end\n"
           "keydef Keys\n"
           "<F2> Main()\n"
           "end\n"}});
    const json::Value s = ask_document(document_symbols, "main.s");
    std::vector<std::string> names;
    for (const json::Value& item : s.items) names.emplace_back(item["name"].string());
    EXPECT_EQ(names, (std::vector<std::string>{"Count", "Limit", "Main", "Files", "Lines", "Keys"}));
    ASSERT_EQ(s.items.size(), 6u);
    // Function 12 with its parameter and local, lines 3 to 6.
    EXPECT_EQ(s.items[2]["kind"].integer(), 12);
    EXPECT_EQ(range_of(s.items[2]["range"]), (Range{2, 0, 5, 3}));
    EXPECT_EQ(range_of(s.items[2]["selectionRange"]), (Range{2, 5, 2, 9}));
    ASSERT_EQ(s.items[2]["children"].items.size(), 2u);
    EXPECT_EQ(s.items[2]["children"].items[0]["name"].string(), "times");
    EXPECT_EQ(s.items[2]["children"].items[1]["name"].string(), "s");
    EXPECT_EQ(s.items[1]["kind"].integer(), 14);  // Constant
    EXPECT_EQ(s.items[5]["kind"].integer(), 20);  // Key
    ASSERT_EQ(s.items[5]["children"].items.size(), 1u);
    EXPECT_EQ(s.items[5]["children"].items[0]["name"].string(), "<F2>");
}

TEST_F(Fixture, AClientWithoutNestedSymbolsOrMarkdownGetsFlatSymbolsAndPlainText) {
    load({{"main.s", "proc Main()\n    integer {^}n\n    n = 1\nend\n"}});
    server_state.hierarchical_symbols = false;
    server_state.markdown = false;
    const json::Value s = ask_document(document_symbols, "main.s");
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0]["name"].string(), "Main");
    EXPECT_EQ(s.items[0]["location"]["uri"].string(), uri("main.s"));
    EXPECT_EQ(range_of(s.items[0]["location"]["range"]), (Range{0, 0, 3, 3}));
    EXPECT_EQ(s.items[1]["name"].string(), "n");
    EXPECT_EQ(s.items[1]["containerName"].string(), "Main");
    const json::Value h = ask(hover);
    EXPECT_EQ(h["contents"]["kind"].string(), "plaintext");
    EXPECT_EQ(h["contents"]["value"].string(), "integer n\ninteger local, declared in main.s line 2.\n");
}

TEST_F(Fixture, FoldingRangesOfBodiesBlocksAndConditionals) {
    load({{"main.s",
           "proc Main()\n"        // 0
           "    integer i\n"      // 1
           "    if i > 0\n"       // 2
           "        i = 0\n"      // 3
           "    endif\n"          // 4
           "    while i < 3\n"    // 5
           "        i = i + 1\n"  // 6
           "    endwhile\n"       // 7
           "end\n"                // 8
           "#ifdef WIN32\n"       // 9
           "integer w\n"          // 10
           "#endif\n"}});         // 11
    const json::Value f = ask_document(folding_ranges, "main.s");
    std::vector<Range> ranges;
    for (const json::Value& r : f.items)
        ranges.push_back(Range{static_cast<int32_t>(r["startLine"].integer()), 0, static_cast<int32_t>(r["endLine"].integer()), 0});
    EXPECT_EQ(ranges, (std::vector<Range>{{2, 0, 3, 0}, {5, 0, 6, 0}, {0, 0, 7, 0}, {9, 0, 10, 0}}));
}

// ---- Completion and signature help ------------------------------------------------------------------------

std::vector<std::string> labels(const json::Value& completion) {
    std::vector<std::string> out;
    std::vector<std::pair<std::string, std::string>> sorted;
    for (const json::Value& item : completion["items"].items)
        sorted.emplace_back(std::string(item["sortText"].string()), std::string(item["label"].string()));
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [key, label] : sorted) out.push_back(label);
    return out;
}

TEST_F(Fixture, CompletionRanksLocalsParametersGlobalsProcsBuiltinsConstants) {
    load({{"main.s",
           "integer LenGlobal\n"
           "constant LenConst = 1\n"
           "proc LenProc()\n"
           "end\n"
           "proc Main(integer LenParam)\n"
           "    integer LenLocal\n"
           "    Len{^}\n"
           "end\n"}});
    const std::vector<std::string> l = labels(ask(completion));
    // No builtin's name starts with "Len"; "length" is a keyword of expressions, not of statements.
    EXPECT_EQ(l, (std::vector<std::string>{"LenLocal", "LenParam", "LenGlobal", "LenProc", "LenConst"}));
}

TEST_F(Fixture, ACompletedBuiltinIsDescribedWhenResolved) {
    load({{"main.s", "proc Main()\n    SubS{^}\nend\n"}});
    const json::Value list = ask(completion);
    const json::Value* item = nullptr;
    for (const json::Value& i : list["items"].items)
        if (i["label"].string() == "SubStr") item = &i;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->operator[]("detail").string(), "string SubStr(string, integer, [integer])");
    json::Writer w;
    resolve_completion(*item, w);
    const json::Value resolved = parse(w.out);
    EXPECT_EQ(resolved["label"].string(), "SubStr");
    EXPECT_NE(std::string(resolved["documentation"]["value"].string()).find("Command number 774"), std::string::npos);
}

TEST_F(Fixture, CompletionByContext) {
    struct Case {
        const char* name;
        const char* source;
        const char* wanted;
        const char* unwanted;
    };
    const Case cases[] = {
        {"main.s", "#in{^}\n", "include", "integer"},
        {"main.s", "<Ctrl F{^}\n", "F10", "Message"},
        {"main.s", "config\n    TabW{^}\nendconfig\n", "TabWidth", "TabWidthX"},
        {"main.s", "proc Main()\n    integer n\n    n = CfgR{^}\nend\n", "", "CfgRange"},  // system mode only
        {"main.si", "proc Main()\n    integer n\n    n = CfgR{^}\nend\n", "CfgRange", ""},
        {"main.s", "proc Main()\n    integer n\n    n = _overw{^}\nend\n", "_overwrite_", ""},
        {"main.s", "proc Main()\n    register r\n    r.a{^}\nend\n", "ax", "bx"},
    };
    for (const Case& c : cases) {
        reset_server();
        server_state.initialized = true;
        files.clear();
        load({{c.name, c.source}});
        const std::vector<std::string> l = labels(ask(completion));
        if (*c.wanted != 0) {
            EXPECT_NE(std::find(l.begin(), l.end(), c.wanted), l.end()) << c.source;
        }
        if (*c.unwanted != 0) {
            EXPECT_EQ(std::find(l.begin(), l.end(), c.unwanted), l.end()) << c.source;
        }
    }
}

TEST_F(Fixture, FunctionsWrittenAsKeywordsHaveHoverAndSignatures) {
    load({{"main.s", "proc Main()\n    integer n\n    n = {[len{^}gth]}(\"ab\") + max(1, \n    )\nend\n"}});
    const json::Value h = ask(hover);
    EXPECT_NE(std::string(h["contents"]["value"].string()).find("integer length(string)"), std::string::npos);
    EXPECT_EQ(range_of(h["range"]), marked("main.s", 0));
    json::Writer w;
    signature_help(Place{uri("main.s"), 2, 30}, w);  // after "max(1, "
    const json::Value s = parse(w.out);
    EXPECT_EQ(s["signatures"].items.at(0)["label"].string(), "integer max(integer, integer)");
    EXPECT_EQ(s["activeParameter"].integer(), 1);
}

TEST_F(Fixture, SignatureHelpOfTheInnermostCall) {
    load({{"main.s", "proc Main()\n    integer n\n    n = Pos(\"a\", SubStr(\"abc\", 1,{^} 2))\nend\n"}});
    const json::Value s = ask(signature_help);
    ASSERT_EQ(s["signatures"].items.size(), 1u);
    EXPECT_EQ(s["signatures"].items[0]["label"].string(), "string SubStr(string, integer, [integer])");
    EXPECT_EQ(s["activeParameter"].integer(), 2);
    // A call written over several lines, a comment with a bracket in between.
    reset_server();
    server_state.initialized = true;
    files.clear();
    load({{"main.s", "proc Show(integer a, string b)\nend\nproc Main()\n    Show(1, // the count (first)\n         {^}\"x\")\nend\n"}});
    const json::Value m = ask(signature_help);
    ASSERT_EQ(m["signatures"].items.size(), 1u) << m["signatures"].items.size();
    EXPECT_EQ(m["signatures"].items[0]["label"].string(), "Show(integer a, string b)");
    EXPECT_EQ(m["activeParameter"].integer(), 1);
}

// ---- Semantic tokens ---------------------------------------------------------------------------------------

TEST_F(Fixture, SemanticTokensTellNamesApart) {
    load({{"main.s", "integer g\nproc Main(integer p)\n    g = Abs(p) + Length(\"x\")\nend\n"}});
    const json::Value t = ask_document([](const std::string& u, json::Writer& w) { semantic_tokens(u, -1, 0, w); },
                                       "main.s");
    // Decoded into (line, start, length, type, modifiers).
    std::vector<std::vector<int64_t>> tokens;
    int64_t line = 0, start = 0;
    const auto& d = t["data"].items;
    for (size_t i = 0; i + 4 < d.size(); i += 5) {
        line += d[i].integer();
        start = d[i].integer() == 0 ? start + d[i + 1].integer() : d[i + 1].integer();
        tokens.push_back({line, start, d[i + 2].integer(), d[i + 3].integer(), d[i + 4].integer()});
    }
    // keyword 0, variable 1, parameter 2, function 3, number 6, operator 7; declaration 1, defaultLibrary 4.
    const std::vector<std::vector<int64_t>> expected = {
        {0, 0, 7, 0, 0}, {0, 8, 1, 1, 1},                   // integer g
        {1, 0, 4, 0, 0}, {1, 5, 4, 3, 1},                   // proc Main
        {1, 10, 7, 0, 0}, {1, 18, 1, 2, 1},                 // integer p
        {2, 4, 1, 1, 0}, {2, 6, 1, 7, 0},                   // g =
        {2, 8, 3, 0, 0}, {2, 12, 1, 2, 0}, {2, 15, 1, 7, 0},  // abs is a keyword, p, +
        {2, 17, 6, 0, 0}, {2, 24, 3, 5, 0},                 // length, "x"
        {3, 0, 3, 0, 0},                                    // end
    };
    EXPECT_EQ(tokens, expected);
}

}  // namespace
}  // namespace qbx::lsp
