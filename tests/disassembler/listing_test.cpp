// The disassembler on files the compiler writes: the listing of small programs worked out from the
// opcode table, source lines from the debugger information, the JSON form, one proc picked by name,
// the program's arguments and exit statuses, and the pieces the listing is made of.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disassembler/code_names.h"
#include "disassembler/command_line.h"
#include "disassembler/json.h"
#include "disassembler/json_writer.h"
#include "disassembler/listing.h"
#include "disassembler/names.h"
#include "disassembler/sources.h"
#include "disassembler/text.h"
#include "inspect/decoder.h"
#include "symbols/vocabulary.h"
#include "tests/support/compile_fixture.h"

namespace qbx::test {
namespace {

namespace dis = disassembler;

// The program several listings share: a global integer at data offset 0, Main behind it at 4.
//   0004  A7 2C 01        LDLITINT 300       (167, 300 = 0x012C)
//   0007  B6 00           STINTGB 0          (182)
//   0009  AD 00           LDINTGB 0          (173)
//   000B  9D              PUSH               (157)
//   000C  A6 05           LDLITINTB 5        (166)
//   000E  EA              GT                 (234)
//   000F  D3 08           JZS: field at 0x10, plus 8 lands on the RET at 0x18 (211)
//   0011  BA 02 00 68 69  LDLITSTR "hi"      (186)
//   0016  F8 4F           Message, command 335 = (248 - 247) * 256 + 79
//   0018  97              RET                (151)
const char* const if_program = "integer g\nproc Main()\n  g = 300\n  if g > 5\n    Message(\"hi\")\n  endif\nend\n";

class Disassembler : public CompileTest {
protected:
    // Compiles `source` as main.s, which must succeed, and decodes the file it leaves.
    inspect::MacroFile decoded(const std::string& source, std::vector<std::string> options = {}) {
        const Compiled c = compile(source, "main.s", std::move(options));
        EXPECT_LE(c.status, 1) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
        inspect::MacroFile file;
        inspect::DecodeError error;
        EXPECT_TRUE(inspect::decode(c.file, file, error)) << error.offset << ": " << error.message;
        return file;
    }

    static std::string listed(const inspect::MacroFile& file, bool hex, const dis::Sources& sources = {}) {
        dis::ListingOptions options;
        options.hex = hex;
        return dis::listing(file, sources, options);
    }

    // The listing of the proc `name` alone.
    static std::string proc_listing(const inspect::MacroFile& file, const std::string& name,
                                    const dis::Sources& sources = {}) {
        dis::CodeRange range;
        EXPECT_TRUE(dis::find_proc(file, name, range)) << name;
        dis::ListingOptions options;
        options.hex = false;
        options.only = range;
        return dis::listing(file, sources, options);
    }

    struct Run {
        int status;
        std::string out, err;
    };

    static Run run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = dis::run(args, out, err);
        return Run{status, out.str(), err.str()};
    }
};

// ---- Listings worked out by hand -------------------------------------------------------------------

TEST_F(Disassembler, TheWholeFileOfASmallProgramWithItsBytes) {
    const inspect::MacroFile file = decoded(if_program);
    // Publics: the 4-byte head and one record for the main entry, 2 + 12 + 8 bytes. Code: 4 bytes of
    // g and 21 of Main. Without debugger information Main goes by its public's name.
    const std::string expected =
        "header\n"
        "  form             stand-alone\n"
        "  version          12404\n"
        "  kind             0\n"
        "  hook Main        0x0004 (++main++)\n"
        "  hook WhenLoaded  none\n"
        "  hook WhenPurged  none\n"
        "  hook MainMenu    none\n"
        "  key tables       0 bytes at 0x0000\n"
        "  publics          26 bytes at 0x0000\n"
        "  code             25 bytes at 0x001A\n"
        "  text total       0 bytes\n"
        "  text block       0 bytes\n"
        "\n"
        "publics\n"
        "  main       0x0004     ++main++\n"
        "\n"
        "== data 0x0000, 4 bytes\n"
        "0000  00 00 00 00                                      ....\n"
        "\n"
        "== code 0x0004, 21 bytes: ++main++\n"
        "0004  A7 2C 01                 LDLITINT  300\n"
        "0007  B6 00                    STINTGB   0x0000\n"
        "0009  AD 00                    LDINTGB   0x0000\n"
        "000B  9D                       PUSH\n"
        "000C  A6 05                    LDLITINTB 5\n"
        "000E  EA                       GT\n"
        "000F  D3 08                    JZS       L_0018\n"
        "0011  BA 02 00 68 69           LDLITSTR  \"hi\"\n"
        "0016  F8 4F                    Message\n"
        "L_0018:\n"
        "0018  97                       RET\n";
    EXPECT_EQ(listed(file, true), expected);
}

TEST_F(Disassembler, SourceLinesStandAboveTheCodeTheyProduced) {
    const inspect::MacroFile file = decoded(if_program, {"-v"});
    // The proc's first line is recorded at its address, its end at the RET; "endif" leaves no code.
    const std::string expected =
        "== code 0x0004, 21 bytes: Main\n"
        "; main.s:2: proc Main()\n"
        "; main.s:3:   g = 300\n"
        "0004  LDLITINT  300\n"
        "0007  STINTGB   0x0000\n"
        "; main.s:4:   if g > 5\n"
        "0009  LDINTGB   0x0000\n"
        "000B  PUSH\n"
        "000C  LDLITINTB 5\n"
        "000E  GT\n"
        "000F  JZS       L_0018\n"
        "; main.s:5:     Message(\"hi\")\n"
        "0011  LDLITSTR  \"hi\"\n"
        "0016  Message\n"
        "L_0018:\n"
        "; main.s:7: end\n"
        "0018  RET\n";
    const dis::Sources sources = dis::read_sources(file.debug, path_of("main.mac"));
    EXPECT_EQ(proc_listing(file, "Main", sources), expected);

    // The debug section follows the 50-byte header, 26 bytes of publics and 25 of code. Its records
    // beside the code: the file, Main from 4 to its RET, g (type 0x12, integer) at data offset 0.
    const std::string debug = "\ndebug information at 0x0065, 5 line records\n  file 1  " + path_of("main.s") +
                              "\n  proc Main  0x0004 to 0x0018, file 1\n"
                              "  variable g  address 0, type 0x0012, size 0, file 1\n\n== data 0x0000";
    const std::string whole = listed(file, false, sources);
    EXPECT_NE(whole.find(debug), std::string::npos) << whole;

    // Without the source the positions stay, without their text.
    const std::string listing = proc_listing(file, "Main");
    EXPECT_NE(listing.find("\n; main.s:4:\n0009  LDINTGB   0x0000\n"), std::string::npos) << listing;
}

TEST_F(Disassembler, ACallNamesTheProcItLeadsTo) {
    // Later is defined after Main, so the call is patched to its offset: Main is CALL (153) and RET,
    // Later follows at 4. "x" is LDLITSTR with the length word 1.
    const inspect::MacroFile file = decoded(
        "forward public proc Later()\n"
        "proc Main()\n"
        "  Later()\n"
        "end\n"
        "public proc Later()\n"
        "  Message(\"x\")\n"
        "end\n");
    const std::string expected =
        "== code 0x0000, 4 bytes: ++main++\n"
        "0000  99 04 00                 CALL      P_0004 ; Later\n"
        "0003  97                       RET\n"
        "\n"
        "== code 0x0004, 7 bytes: Later\n"
        "0004  BA 01 00 78              LDLITSTR  \"x\"\n"
        "0008  F8 4F                    Message\n"
        "000A  97                       RET\n";
    const std::string listing = listed(file, true);
    EXPECT_NE(listing.find("publics\n  main       0x0000     ++main++\n  plain      0x0004     Later\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("\n\n" + expected), std::string::npos) << listing;
}

TEST_F(Disassembler, AMenuItsItemsAndAKeyTable) {
    // The body of "Three" (Up is command 101) comes first, then the menu block at 4: 10 bytes of
    // head, name and empty title (3), three quick keys (3), and the items: "Open" 4 + 1 + 1 + 4 + 2
    // + 2 = 14, "Three" 15, the divider 4 + 1 + 1 + 1 = 7; 52 bytes in all. Main, CALLMENU (246)
    // and RET, follows at 0x38. The key table: a top list of Ctrl K (0x026B) and a (0x61), 1 + 2 + 4
    // + 8 bytes, and Ctrl K's sub-list, labelled with the compact name of Ctrl K (a length byte, 2,
    // "K", NUL), holding Ctrl B (0x0262), 4 + 2 + 2 + 4 bytes; with the 4-byte head 31 bytes, and the
    // section's count word before it. Ctrl K Ctrl B runs Main (its offset plus 256), a runs Down.
    const inspect::MacroFile file = decoded(
        "menu M()\n"
        "  \"&Open\", Up()\n"
        "  \"Three\", Up(3)\n"
        "  \"-\", , divide\n"
        "end\n"
        "proc Main()\n"
        "  M()\n"
        "end\n"
        "<Ctrl K><Ctrl B> Main()\n"
        "<a> Down()\n");
    const std::string expected =
        "header\n"
        "  form             stand-alone\n"
        "  version          12404\n"
        "  kind             0\n"
        "  hook Main        0x0038 (++main++)\n"
        "  hook WhenLoaded  none\n"
        "  hook WhenPurged  none\n"
        "  hook MainMenu    none\n"
        "  key tables       33 bytes at 0x0000\n"
        "  publics          26 bytes at 0x0021\n"
        "  code             60 bytes at 0x003B\n"
        "  text total       0 bytes\n"
        "  text block       0 bytes\n"
        "\n"
        "key table 0x0002, 31 bytes, global\n"
        "  0x026B 0x0262  body at 0x0038 (++main++)\n"
        "  0x0061         Down\n"
        "\n"
        "publics\n"
        "  main       0x0038     ++main++\n"
        "\n"
        "== code 0x0000, 4 bytes\n"
        "0000  Up\n"
        "0001  Up\n"
        "0002  Up\n"
        "0003  RET\n"
        "\n"
        // Flags 0x0110 with x and y free (0x00C0); the width is "Three" and two blanks. Items that
        // run something carry 0x02000000 and close all menus before (0x00050000); a divider 0x00080000.
        "== menu 0x0004, 52 bytes: M\n"
        "  name \"M\", title \"\", flags 0x01D0, width 7\n"
        "  item \"Open\", flags 0x02050000, runs Up\n"
        "  item \"Three\", flags 0x02050000, runs body at 0x0000\n"
        "  item \"-\", flags 0x00080000\n"
        "\n"
        "== code 0x0038, 4 bytes: ++main++\n"
        "0038  CALLMENU  M_0004 ; M\n"
        "003B  RET\n";
    EXPECT_EQ(listed(file, false), expected);
}

TEST_F(Disassembler, TextLinesAndUnreachedBytes) {
    // The first "$" line is the text block, the later ones packed text: a count word, the table of
    // 14 frequent bytes and the nibbles. A loop whose only way out is break leaves its closing JMPS
    // unreached: data between two pieces of Main, both listed for -p Main.
    const inspect::MacroFile file = decoded(
        "$ First line\n"
        "$ aaaa\n"
        "integer n\n"
        "proc Main()\n"
        "  loop\n"
        "    if n < 2\n"
        "      break\n"
        "    endif\n"
        "  endloop\n"
        "  n = 1\n"
        "end\n");
    const std::string listing = listed(file, false);
    const std::string texts =
        "\ntext block, 10 bytes\n  \"First line\"\n\npacked text, 19 bytes, 1 string\n  \"aaaa\"\n";
    EXPECT_NE(listing.find(texts), std::string::npos) << listing;
    // LDINTGB 0, PUSH, LDLITINTB 2, LT and JZS back onto the test (field at 0x0B, minus 7), JMPS past
    // the loop's own JMPS (D1 F5, -11 from its field at 0x0F back to 4).
    const std::string main =
        "== code 0x0004, 10 bytes: ++main++\n"
        "L_0004:\n"
        "0004  LDINTGB   0x0000\n"
        "0006  PUSH\n"
        "0007  LDLITINTB 2\n"
        "0009  LT\n"
        "000A  JZS       L_0004\n"
        "000C  JMPS      L_0010\n"
        "\n"
        "== data 0x000E, 2 bytes\n"
        "000E  D1 F5                                            ..\n"
        "\n"
        "== code 0x0010, 4 bytes\n"
        "L_0010:\n"
        "0010  LDLITINT1\n"
        "0011  STINTGB   0x0000\n"
        "0013  RET\n";
    EXPECT_EQ(proc_listing(file, "main", {}), main);
}

// ---- JSON -------------------------------------------------------------------------------------------

TEST_F(Disassembler, JsonCarriesTheSameData) {
    const inspect::MacroFile file = decoded(if_program, {"-v"});
    const std::string json = dis::json_listing(file, std::nullopt);
    const char* const fields[] = {
        "\"form\": \"stand_alone\"",
        "{\"hook\": \"Main\", \"offset\": 4, \"name\": \"Main\"}",
        "{\"section\": \"code\", \"size\": 25, \"offset\": 26}",
        "{\"kind\": \"main\", \"offset\": 4, \"name\": \"++main++\"}",
        "\"kind\": \"data\",\n      \"offset\": 0,\n      \"length\": 4,\n      \"bytes\": \"00000000\"",
        "{\"offset\": 4, \"bytes\": \"A72C01\", \"mnemonic\": \"LDLITINT\", \"operands\": [300]}",
        "{\"offset\": 15, \"bytes\": \"D308\", \"mnemonic\": \"JZS\", \"operands\": [8], \"target\": 24}",
        "{\"offset\": 17, \"bytes\": \"BA02006869\", \"mnemonic\": \"LDLITSTR\", \"operands\": [\"hi\"]}",
        "{\"offset\": 22, \"bytes\": \"F84F\", \"command\": 335, \"name\": \"Message\"}",
        "{\"name\": \"Main\", \"file\": 1, \"sequence\": 1, \"address\": 4, \"end\": 24,",
        "{\"file\": 1, \"offset\": 4, \"line\": 2}",
    };
    for (const char* field : fields) EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");

    // Only the proc's blocks with -p; the rest of the file stays.
    dis::CodeRange range;
    ASSERT_TRUE(dis::find_proc(file, "MAIN", range));
    const std::string one = dis::json_listing(file, range);
    EXPECT_EQ(one.find("\"kind\": \"data\""), std::string::npos) << one;
    EXPECT_NE(one.find("\"mnemonic\": \"RET\""), std::string::npos) << one;
    EXPECT_NE(one.find("\"publics\""), std::string::npos) << one;
}

TEST(JsonWriter, NestsIndentsAndKeepsInlineContainersOnOneLine) {
    dis::JsonWriter j;
    dis::begin_object(j);
    dis::number_member(j, "n", -3);
    dis::key(j, "list");
    dis::begin_array(j);
    dis::begin_object(j, true);
    dis::boolean_member(j, "b", true);
    dis::key(j, "inner");
    dis::begin_array(j);  // inside a one-line object: on that line too
    dis::null(j);
    dis::string(j, "s");
    dis::end_array(j);
    dis::end_object(j);
    dis::end_array(j);
    dis::key(j, "empty");
    dis::begin_array(j);
    dis::end_array(j);
    dis::end_object(j);
    EXPECT_EQ(j.out,
              "{\n"
              "  \"n\": -3,\n"
              "  \"list\": [\n"
              "    {\"b\": true, \"inner\": [null, \"s\"]}\n"
              "  ],\n"
              "  \"empty\": []\n"
              "}\n");
}

// ---- Text forms of strings ----------------------------------------------------------------------------

TEST(Strings, EscapesInTheListingAndInJson) {
    struct Case {
        std::string bytes;
        const char* listing;
        const char* json;
    };
    const Case cases[] = {
        {"plain text", "\"plain text\"", "\"plain text\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
        {"\n\r\t", "\"\\n\\r\\t\"", "\"\\n\\r\\t\""},
        // Other control bytes, DEL and the bytes from 0x80: hex escapes, in JSON the code point of the
        // same number so that the output stays valid UTF-8.
        {std::string("\0\x01\x7F", 3), "\"\\x00\\x01\\x7F\"", "\"\\u0000\\u0001\\u007F\""},
        {"\x80\xFF", "\"\\x80\\xFF\"", "\"\\u0080\\u00FF\""},
        {"", "\"\"", "\"\""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(dis::quoted(k.bytes), k.listing);
        EXPECT_EQ(dis::json_string(k.bytes), k.json);
    }
}

TEST(Strings, HexadecimalNumbersHaveAtLeastTheirDigits) {
    EXPECT_EQ(dis::hex(0), "0x0000");
    EXPECT_EQ(dis::hex(0x1A), "0x001A");
    EXPECT_EQ(dis::hex(0x12345), "0x12345");
    EXPECT_EQ(dis::hex(0xFFFFFFFFu, 8), "0xFFFFFFFF");
    EXPECT_EQ(dis::hex_digits(7, 2), "07");
}

// ---- Builtin names --------------------------------------------------------------------------------------

TEST(CommandNames, ByNumberFromTheBuiltinTableAndTheCompilersOwn) {
    const std::pair<int32_t, const char*> cases[] = {
        {1, "Left"},             // one byte
        {335, "Message"},        // prefix 248
        {329, "AbandonFile"},    // without arguments
        {346, "AbandonFile+"},   // its variant, the only row with that number
        {1056, "lRead"},         // lRead and Read share it: the first row in table order
        {274, "Write"},          // emitted by format lists
        {787, "FormatStrItem"},  // only ever emitted by the compiler
        {217, "Abs"},
        {0, ""},
        {108, ""},
        {-1, ""},
        {5000, ""},
    };
    for (const auto& [number, name] : cases) EXPECT_EQ(dis::command_name(number), name) << number;
    EXPECT_EQ(dis::command_text(108), "cmd 108");
    EXPECT_EQ(dis::command_text(335), "Message");
    // A number the editor's compiled macros never showed is marked as ours.
    EXPECT_EQ(dis::command_text(1), "Left");
    EXPECT_FALSE(dis::command_assumed(1));
    const int32_t assumed = symbols::find_builtin("LeftStr")->command;
    EXPECT_TRUE(dis::command_assumed(assumed));
    EXPECT_EQ(dis::command_text(assumed), "LeftStr [assumed number]");
}

// ---- Source files ---------------------------------------------------------------------------------------

TEST_F(Disassembler, SourcesAreFoundByTheirNameOrBesideTheMacroFile) {
    write_file("main.s", "first\r\nsecond\n\nfourth");
    struct Case {
        std::string recorded;
        bool found;
    };
    const Case cases[] = {
        {path_of("main.s"), true},
        {"/no/such/directory/main.s", true},  // the same base name beside main.mac
        {"C:\\work\\main.s", true},           // a name written with backslashes
        {"/no/such/directory/other.s", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.recorded);
        inspect::DebugInfo debug;
        debug.present = true;
        debug.files.push_back(inspect::DebugFile{3, 0, 0, k.recorded});
        const dis::Sources sources = dis::read_sources(debug, path_of("main.mac"));
        ASSERT_EQ(sources.files.size(), k.found ? 1u : 0u);
        if (!k.found) continue;
        EXPECT_EQ(sources.files[0].name, "main.s");
        ASSERT_NE(dis::source_line(sources, 3, 4), nullptr);
        EXPECT_EQ(*dis::source_line(sources, 3, 4), "fourth");
        EXPECT_EQ(dis::source_line(sources, 3, 5), nullptr);
        EXPECT_EQ(dis::source_line(sources, 2, 1), nullptr);
    }
    EXPECT_EQ(dis::split_lines("a\r\nb\rc\n\nd"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
}

// ---- The program -------------------------------------------------------------------------------------------

TEST_F(Disassembler, DashPListsOneProcByItsNameInAnyCase) {
    decoded("proc First()\n  Up()\nend\nproc Second()\n  Down()\nend\n", {"-v"});
    const Run r = run({"--no-hex", "-p", "second", path_of("main.mac")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Up is 101, Down 23; First's code is Up and RET at 0, Second's at 2.
    EXPECT_EQ(r.out,
              "== code 0x0002, 2 bytes: Second\n"
              "; main.s:4: proc Second()\n"
              "; main.s:5:   Down()\n"
              "0002  Down\n"
              "; main.s:6: end\n"
              "0003  RET\n");

    const Run missing = run({"-p", "Third", path_of("main.mac")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "qbxdis: " + path_of("main.mac") + ": no proc named Third\n");
}

TEST_F(Disassembler, ExitStatusesAndMessages) {
    decoded(if_program);
    const std::string mac = path_of("main.mac");
    write_file("damaged.mac", "\xFF\xFFKwalt but no header");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err_start;  // what the error output begins with
    };
    const Case cases[] = {
        {{mac}, 0, ""},
        {{"--json", mac}, 0, ""},
        {{"--help"}, 0, ""},
        {{}, 2, "qbxdis: no file named\nusage: qbxdis"},
        {{"--frobnicate", mac}, 2, "qbxdis: unknown option --frobnicate\n"},
        {{mac, mac}, 2, "qbxdis: one file at a time"},
        {{mac, "-p"}, 2, "qbxdis: -p needs a proc name\n"},
        {{path_of("absent.mac")}, 2, "qbxdis: "},
        {{dir_.string()}, 2, "qbxdis: "},
        {{path_of("damaged.mac")}, 2, "qbxdis: "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.empty() ? std::string("no arguments") : k.args[0]);
        const Run r = run(k.args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.err.rfind(k.err_start, 0), 0u) << r.err;
        EXPECT_EQ(r.err.empty(), k.status == 0) << r.err;
        if (k.status != 0) {
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_EQ(run({"-h"}).out.rfind("usage: qbxdis [options] FILE.mac\n", 0), 0u);
    EXPECT_EQ(run({path_of("absent.mac")}).err.rfind("qbxdis: " + path_of("absent.mac") + ": ", 0), 0u);
    // A damaged file: the offset the decoder gives, in hex, and its message.
    EXPECT_EQ(run({path_of("damaged.mac")}).err.rfind("qbxdis: " + path_of("damaged.mac") + ": damaged at offset 0x", 0), 0u);
}

}  // namespace
}  // namespace qbx::test
