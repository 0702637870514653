// Menus and menu bars compiled from whole sources: their data blocks, the bodies of item commands
// and expressions, quick keys, key hints, calls and sizeof of menus, forward menus and the refused
// input.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "codegen/opcodes.h"
#include "symbols/symbols.h"
#include "tests/support/code_diff.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace codegen::op;

// Command numbers of the builtins the sources use.
constexpr uint8_t Up = 3, Down = 4;

class Menus : public CompileTest {
protected:
    Compiled written(const std::string& source, std::vector<std::string> options = {}) {
        Compiled c = compile(source, "main.s", std::move(options));
        EXPECT_LE(c.status, 1) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
        return c;
    }

    static int32_t address_of(const char* name) {
        const symbols::Symbol* s = symbols::find_symbol(symbols::symbol_state.global, name);
        return s != nullptr ? s->address : -1;
    }
};

// ---- Data blocks ------------------------------------------------------------------------------------------

TEST_F(Menus, AMenuEndsInItsDataBlockAfterTheBodiesItsItemsKeep) {
    const Compiled c = written(
        "proc P()\n"
        "end\n"
        "menu M()\n"
        "  \"&Open\", Up()\n"       // a builtin: its command number, no body
        "  \"Save &As\", P()\n"     // a placed proc: its offset plus 256, no body
        "  \"-\", , divide\n"       // no command, not selectable, no quick key
        "  \"Three\", Up(3)\n"      // a body that stays: its offset plus 256
        "end M\n",
        {"-m"});
    const Bytes code = join({
        {RET},                   // P at 0
        {Up, Up, Up, RET},       // the body of "Three" at 1
        // The block at 5: flags 0x0110 with x and y free (0x00C0); 4 items; width 9 ("Save As" + 2).
        {0xF7, 0xD0, 0x01, 4, 9, 0, 0, 0, 0, 0},
        {1, 'M', 0},             // the name; no title
        {'o', 'a', 0, 0},        // the quick keys
        // Closeallbefore (0x50000) and a command (0x2000000); the hint word waits with 0xFFFF.
        {0, 0, 5, 2, 1, 4, 'O', 'p', 'e', 'n', Up, 0, 0xFF, 0xFF},
        {0, 0, 5, 2, 6, 7, 'S', 'a', 'v', 'e', ' ', 'A', 's', 0, 1, 0xFF, 0xFF},
        {0, 0, 8, 0, 0, 1, '-'},
        {0, 0, 5, 2, 0, 5, 'T', 'h', 'r', 'e', 'e', 1, 1, 0xFF, 0xFF},
    });
    expect_same_code(c.code, code);
    EXPECT_EQ(address_of("M"), 5);
    // The map line counts the item body and the block: 4 + 10 + 3 + 4 + 14 + 17 + 7 + 15 = 74.
    const std::string map = read_text("main.map");
    EXPECT_NE(map.find("Menu:     M" + std::string(31, ' ') + "      74       0\r\n"), std::string::npos) << map;
}

TEST_F(Menus, AMenuBarCallsItsMenusAndKeepsBothCasesOfItsQuickKeys) {
    const Compiled c = written(
        "menu A()\n"
        "  \"x\", Up()\n"
        "end\n"
        "menubar Bar()\n"
        "  \"&File\", A\n"
        "  \"&edit\", A,, \"Help\"\n"
        "end\n"
        "proc Main()\n"
        "  Bar()\n"
        "end\n");
    const Bytes code = join({
        // A at 0: 25 bytes.
        {0xF7, 0xD0, 0x01, 1, 3, 0, 0, 0, 0, 0, 1, 'A', 0, 0},
        {0, 0, 5, 2, 0, 1, 'x', Up, 0, 0xFF, 0xFF},
        // The two item bodies at 25 and 29 call A directly.
        {CALLMENU, 0, 0, RET, CALLMENU, 0, 0, RET},
        // Bar at 33: flags 0x0030 and a help text (0x0008); width 6 + 6; history, x and y 1.
        {0xF7, 0x38, 0x00, 2, 12, 1, 1, 0, 1, 0, 3, 'B', 'a', 'r', 0},
        {'f', 'e', 'F', 'E'},
        {0, 0, 0, 2, 1, 4, 'F', 'i', 'l', 'e', 25, 1},
        {0, 0, 0, 3, 1, 4, 'e', 'd', 'i', 't', 4, 'H', 'e', 'l', 'p', 29, 1},
        // Main at 81.
        {CALLMENU, 33, 0, RET},
    });
    expect_same_code(c.code, code);
}

TEST_F(Menus, OptionsValueFieldsAndStateExpressionsFillHeaderAndItems) {
    const Compiled c = written(
        "integer v\n"
        "menu M()\n"
        "  command = Down()\n"
        "  history = v\n"
        "  \"a\" [v : 3]\n"
        "  \"b\", , v\n"
        "  \"c\", , 0x40000\n"
        "end\n"
        "menu N()\n"
        "  title = \"T\"\n"
        "  x = 5\n"
        "  noescape\n"
        "  nokeys\n"
        "  checkboxes\n"
        "  width = 30\n"
        "  \"ab\", Up()\n"
        "end\n"
        "proc Main()\n"
        "  v = 1\n"
        "  M()\n"
        "  N()\n"
        "end\n");
    const Bytes code = join({
        {0, 0, 0, 0},               // v
        {LDINTGB, 0, RET},          // the history at 4 (the default command's body went)
        {LDINTGB, 0, RET},          // the value of "a" at 7
        {LDINTGB, 0, RET},          // the state of "b" at 10
        // M at 13: flags 0x01D0 with history (0x0001) computed (0x0002); width 1 + 2 + 3 + 3.
        {0xF7, 0xD3, 0x01, 3, 9, 0, 0, 0, 0, 0, 1, 'M', 0, 0, 0, 0},
        {4, 0},                     // the history's offset
        // A value field (0x4000000), an integer one (0x8000000), and the default command Down.
        {0, 0, 5, 0x0E, 0, 1, 'a', 7, 0, 3, Down, 0, 0xFF, 0xFF},
        // A state expression (0x10000000) leaves no close flags.
        {0, 0, 0, 0x12, 10, 0, 0, 1, 'b', Down, 0, 0xFF, 0xFF},
        // A constant replaces the close flags.
        {0, 0, 4, 2, 0, 1, 'c', Down, 0, 0xFF, 0xFF},
        // N at 69: no Escape, no hints, check boxes, y free: 0x0280; width 30; x 5; title "T".
        {0xF7, 0x80, 0x02, 1, 30, 0, 5, 0, 0, 0, 1, 'N', 1, 'T', 0},
        {0, 0, 5, 2, 0, 2, 'a', 'b', Up, 0},
        {LDLITINT1, STINTGB, 0, CALLMENU, 13, 0, CALLMENU, 69, 0, RET},
    });
    expect_same_code(c.code, code);
}

// ---- Quick keys -----------------------------------------------------------------------------------------

TEST_F(Menus, QuickKeyMarksAreTakenOutOfTheText) {
    struct Case {
        const char* text;  // as the source writes it
        std::string shown;
        uint8_t key;
        uint8_t position;
    };
    const Case cases[] = {
        {"&Save", "Save", 's', 1},
        {"Save &As", "Save As", 'a', 6},
        {"A&&B", "A&B", 0, 0},
        {"x\\&y", "x&y", '&', 2},   // a marked "&"
        {"a\\b", "a\\b", 0, 0},     // another backslash is copied
        {"&a&b", "ab", 'b', 2},     // the last mark wins
        {"ab&", "ab", 0, 0},        // a mark with nothing behind it is dropped
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const Compiled c = written(std::string("menu M()\n  \"") + k.text + "\", Up()\nend\n");
        // The block at 0: the header, the name "M", no title, the quick key at 13; the item's flags
        // at 14, its quick-key position at 18 and its text behind the length at 19.
        ASSERT_GT(c.code.size(), 20 + k.shown.size());
        EXPECT_EQ(c.code[13], k.key);
        EXPECT_EQ(c.code[18], k.position);
        EXPECT_EQ(c.code[19], k.shown.size());
        EXPECT_EQ(std::string(c.code.begin() + 20, c.code.begin() + 20 + static_cast<std::ptrdiff_t>(k.shown.size())),
                  k.shown);
    }
}

// ---- Key hints ------------------------------------------------------------------------------------------

TEST_F(Menus, ItemsThatRunTheCodeOfAKeyShowItsNameAndWidenTheMenu) {
    const Compiled c = written(
        "<Ctrl O> Up()\n"
        "<CtrlAlt T> Up(3)\n"
        "menu M()\n"
        "  \"&Open\", Up()\n"    // the same command
        "  \"Three\", Up(3)\n"   // the same bytes
        "  \"Other\", Down()\n"  // no key
        "end\n",
        {"-m"});
    const Bytes code = join({
        {Up, Up, Up, RET},  // the key's body at 0
        {Up, Up, Up, RET},  // the item's body at 4
        // M at 8; width 19: "CtrlAlt T" shows 9 columns, "Three" takes 7, 3 between.
        {0xF7, 0xD0, 0x01, 3, 19, 0, 0, 0, 0, 0, 1, 'M', 0, 'o', 0, 0},
        {0, 0, 5, 2, 1, 4, 'O', 'p', 'e', 'n', Up, 0, 68, 0},
        {0, 0, 5, 2, 0, 5, 'T', 'h', 'r', 'e', 'e', 4, 1, 71, 0},
        {0, 0, 5, 2, 0, 5, 'O', 't', 'h', 'e', 'r', Down, 0, 0xFF, 0xFF},
        // The hints at the end of the code: the shift state as a byte, the letter, NUL.
        {2, 'O', 0, 6, 'T', 0},
    });
    expect_same_code(c.code, code);
    // The menu's line counts its body and block (64 bytes); its total also the 6 bytes of hints.
    const std::string map = read_text("main.map");
    EXPECT_NE(map.find("Menu:     M" + std::string(31, ' ') + "      64       0\r\n"), std::string::npos) << map;
    EXPECT_NE(map.find("Menu:    " + std::string(34, ' ') + "      70\r\n"), std::string::npos) << map;
}

TEST_F(Menus, HintsAreSoughtInTheKeydefNamedAndNotForNokeysMenus) {
    const Compiled c = written(
        "<a> Up()\n"
        "keydef K\n"
        "<b> Up()\n"
        "end\n"
        "menu M()\n"
        "  keydef = K\n"
        "  \"x\", Up()\n"
        "end\n"
        "menu N()\n"
        "  nokeys\n"
        "  \"y\", Up()\n"
        "end\n"
        "proc Main()\n"
        "  Disable(K)\n"
        "  M()\n"
        "  N()\n"
        "end\n");
    // M at 0 (25 bytes) shows the hint "B" of K, not "A"; N at 25 has no hint word at all.
    const int32_t hint = 23;
    ASSERT_GE(c.code.size(), 2u);
    const int32_t at = static_cast<int32_t>(c.code.size()) - 2;
    EXPECT_EQ(c.code[static_cast<size_t>(hint)], at & 0xFF);
    EXPECT_EQ(c.code[static_cast<size_t>(hint) + 1], at >> 8);
    EXPECT_EQ(c.code[static_cast<size_t>(at)], 'B');
    EXPECT_EQ(c.code[static_cast<size_t>(at) + 1], 0);
    EXPECT_EQ(c.code[4], 7);  // "x" takes 3 columns, "B" 1, and 3 between
    const Bytes n = {0xF7, 0xD0, 0x00, 1, 3, 0, 0, 0, 0, 0, 1, 'N', 0, 0, 0, 0, 5, 2, 0, 1, 'y', Up, 0};
    EXPECT_EQ(Bytes(c.code.begin() + 25, c.code.begin() + 48), n);
}

TEST_F(Menus, AnItemCallingAProcDefinedLaterMatchesAKeyOnceTheReferencesAreResolved) {
    // The item's body refers to P before P is placed, the key's body after; only the resolved
    // bytes are the same.
    const Compiled c = written(
        "forward proc P(integer i)\n"
        "menu M()\n"
        "  \"x\", P(1)\n"
        "end\n"
        "proc P(integer i)\n"
        "  i = i\n"
        "end\n"
        "<a> P(1)\n");
    const int32_t block = address_of("M");
    ASSERT_GT(block, 0);
    // Header 10, name 2, title 1, quick key 1; the item's flags 4, position 1, text 2, command 2.
    const auto word = static_cast<size_t>(block + 23);
    const int32_t at = static_cast<int32_t>(c.code.size()) - 2;
    ASSERT_GT(c.code.size(), word + 1);
    EXPECT_EQ(c.code[word] | (c.code[word + 1] << 8), at);
    EXPECT_EQ(c.code[static_cast<size_t>(at)], 'A');
}

// ---- Calls, sizeof and forward menus ------------------------------------------------------------------

TEST_F(Menus, AForwardMenuIsCalledBeforeItIsDefined) {
    const Compiled c = written(
        "forward menu M()\n"
        "forward menubar B()\n"
        "proc Main()\n"
        "  M()\n"
        "  M(\"x\")\n"
        "  B()\n"
        "end\n"
        "menu M()\n"
        "  \"a\", Up()\n"
        "end\n"
        "menubar B()\n"
        "  \"m\", M\n"
        "end\n");
    const Bytes code = join({
        // Main at 0; M will be at 14, B at 43.
        {CALLMENU, 14, 0, LDLITSTR, 1, 0, 'x', CALLMENUS, 14, 0, CALLMENU, 43, 0, RET},
        {0xF7, 0xD0, 0x01, 1, 3, 0, 0, 0, 0, 0, 1, 'M', 0, 0, 0, 0, 5, 2, 0, 1, 'a', Up, 0, 0xFF, 0xFF},
        {CALLMENU, 14, 0, RET},  // B's item at 39
        {0xF7, 0x30, 0x00, 1, 3, 1, 1, 0, 1, 0, 1, 'B', 0, 0, 0, 0, 0, 0, 2, 0, 1, 'm', 39, 1},
    });
    expect_same_code(c.code, code);
}

TEST_F(Menus, SizeofAMenuIsItsItemCount) {
    const Compiled c = written(
        "integer n\n"
        "menu M()\n"
        "  \"a\", Up()\n"
        "  \"b\", Down()\n"
        "end\n"
        "proc Main()\n"
        "  n = sizeof(M)\n"
        "  M()\n"
        "end\n");
    // n at 0, M at 4 (10 + 2 + 1 + 2 + 2 * 11 = 37 bytes), Main at 41.
    const Bytes main = {LDLITINTB, 2, STINTGB, 0, CALLMENU, 4, 0, RET};
    ASSERT_EQ(c.code.size(), 41 + main.size());
    EXPECT_EQ(Bytes(c.code.begin() + 41, c.code.end()), main);
}

// ---- Refused input ---------------------------------------------------------------------------------------

TEST_F(Menus, BadMenusAreReported) {
    struct Case {
        const char* source;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {"menu M()\n  colour\n  \"a\", Up()\nend\n", 2, diagnostic_line(207, 2, 3, "Unknown menu option 'colour'")},
        // An option the form does not take is passed over with the token after it.
        {"menu A()\n  \"a\", Up()\nend\nmenubar B()\n  title = \"T\", A\nend\n", 2,
         diagnostic_line(207, 5, 3, "Unknown menu option 'title'")},
        {"menu M()\n  \"a\", , skip\n  \"-\", , divide\nend\n", 2,
         diagnostic_line(220, 1, 1, "No selectable menu options defined")},
        {"proc P()\nend\nmenubar B()\n  \"a\", P\nend\n", 2, diagnostic_line(336, 4, 8, "'Menu' type expected")},
        {"menu M()\n  keydef = Up\n  \"a\", Up()\nend\n", 2, diagnostic_line(336, 2, 12, "'KeyDef' type expected")},
        {"menu M()\n  command = Nothing()\n  \"a\"\nend\n", 2,
         diagnostic_line(335, 2, 13, "Undefined symbol 'Nothing' encountered")},
        {"integer n\nmenu M()\n  str(n), Up()\nend\n", 2, diagnostic_line(212, 3, 3, "constant string required")},
        {"menu M()\n  \"a\", Up()\n", 2, diagnostic_line(326, 3, 1, "Unexpected end-of-file")},
        {"menu M()\n  \"a\", Up()\nend N\n", 2, diagnostic_line(336, 3, 5, "identifier 'M' expected")},
        {"integer n\nforward menu M()\nproc Main()\n  n = sizeof(M)\nend\n", 2,
         diagnostic_line(221, 4, 14, "'M' not yet declared")},
        // Wider than 200 columns: a note, and the file is written.
        {"menu M()\n  width = 201\n  \"a\", Up()\nend\n", 0,
         diagnostic_line(4, 1, 1, "Menu width may exceed screen width")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        const Compiled c = compile(k.source);
        EXPECT_EQ(c.status, k.status) << c.printed;
        EXPECT_EQ(c.written, k.status < 2);
        EXPECT_NE(c.printed.find(k.line), std::string::npos) << c.printed;
    }
}

TEST_F(Menus, AMenuTakesAtMost255Items) {
    std::string items;
    for (int i = 0; i < 255; ++i) items += "  \"a\", Up()\n";
    EXPECT_TRUE(written("menu M()\n" + items + "end\n").written);
    const Compiled c = compile("menu M()\n" + items + "  \"b\", Up()\nend\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_FALSE(c.written);
    EXPECT_NE(c.printed.find(diagnostic_line(316, 257, 3, "Too many menu options")), std::string::npos)
        << c.printed;
}

}  // namespace
}  // namespace qbx::test
