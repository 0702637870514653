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

#include "symbols/symbols.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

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
    // The items run a builtin (its command number, no body), a placed proc (its offset plus 256, no
    // body), nothing (not selectable, no quick key) and a body that stays (its offset plus 256).
    const Compiled c = written(quib(R"(
        proc P()
        end
        menu M()
          "&Open", Up()
          "Save &As", P()
          "-", , divide
          "Three", Up(3)
        end M
    )"), {"-m"});
    const CodePart bodies = listing(R"(
        RET             ; P at 0
        Up              ; the body of "Three" at 1
        Up
        Up
        RET
    )");
    const Bytes block = join({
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
    expect_listing(c.code, {bodies, data_bytes(block)});
    EXPECT_EQ(address_of("M"), 5);
    // The map line counts the item body and the block: 4 + 10 + 3 + 4 + 14 + 17 + 7 + 15 = 74.
    const std::string map = read_text("main.map");
    EXPECT_NE(map.find("Menu:     M" + std::string(31, ' ') + "      74       0\r\n"), std::string::npos) << map;
}

TEST_F(Menus, AMenuBarCallsItsMenusAndKeepsBothCasesOfItsQuickKeys) {
    const Compiled c = written(quib(R"(
        menu A()
          "x", Up()
        end
        menubar Bar()
          "&File", A
          "&edit", A,, "Help"
        end
        proc Main()
          Bar()
        end
    )"));
    expect_listing(c.code, {
        // A at 0: 25 bytes.
        data_bytes(join({
            {0xF7, 0xD0, 0x01, 1, 3, 0, 0, 0, 0, 0, 1, 'A', 0, 0},
            {0, 0, 5, 2, 0, 1, 'x', Up, 0, 0xFF, 0xFF},
        })),
        listing(R"(
            CALLMENU M_0000     ; the two item bodies at 25 and 29 call A directly
            RET
            CALLMENU M_0000
            RET
        )"),
        // Bar at 33: flags 0x0030 and a help text (0x0008); width 6 + 6; history, x and y 1.
        data_bytes(join({
            {0xF7, 0x38, 0x00, 2, 12, 1, 1, 0, 1, 0, 3, 'B', 'a', 'r', 0},
            {'f', 'e', 'F', 'E'},
            {0, 0, 0, 2, 1, 4, 'F', 'i', 'l', 'e', 25, 1},
            {0, 0, 0, 3, 1, 4, 'e', 'd', 'i', 't', 4, 'H', 'e', 'l', 'p', 29, 1},
        })),
        listing(R"(
            CALLMENU M_0021     ; Main at 81
            RET
        )"),
    });
}

TEST_F(Menus, OptionsValueFieldsAndStateExpressionsFillHeaderAndItems) {
    const Compiled c = written(quib(R"(
        integer v
        menu M()
          command = Down()
          history = v
          "a" [v : 3]
          "b", , v
          "c", , 0x40000
        end
        menu N()
          title = "T"
          x = 5
          noescape
          nokeys
          checkboxes
          width = 30
          "ab", Up()
        end
        proc Main()
          v = 1
          M()
          N()
        end
    )"));
    const CodePart v = data_bytes({0, 0, 0, 0});
    const CodePart expressions = listing(R"(
        LDINTGB 0x0000      ; the history at 4 (the default command's body went)
        RET
        LDINTGB 0x0000      ; the value of "a" at 7
        RET
        LDINTGB 0x0000      ; the state of "b" at 10
        RET
    )");
    const Bytes blocks = join({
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
    });
    expect_listing(c.code, {v, expressions, data_bytes(blocks), listing(R"(
        LDLITINT1
        STINTGB 0x0000
        CALLMENU M_000D
        CALLMENU M_0045
        RET
    )")});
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
        const Compiled c = written("menu M()\n  \"" + std::string(k.text) + "\", Up()\nend\n");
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
    // The items run the same command as a key, the same bytes as a key, and what no key runs.
    const Compiled c = written(quib(R"(
        <Ctrl O> Up()
        <CtrlAlt T> Up(3)
        menu M()
          "&Open", Up()
          "Three", Up(3)
          "Other", Down()
        end
    )"), {"-m"});
    const CodePart bodies = listing(R"(
        Up      ; the key's body at 0
        Up
        Up
        RET
        Up      ; the item's body at 4
        Up
        Up
        RET
    )");
    const Bytes data = join({
        // M at 8; width 19: "CtrlAlt T" shows 9 columns, "Three" takes 7, 3 between.
        {0xF7, 0xD0, 0x01, 3, 19, 0, 0, 0, 0, 0, 1, 'M', 0, 'o', 0, 0},
        {0, 0, 5, 2, 1, 4, 'O', 'p', 'e', 'n', Up, 0, 68, 0},
        {0, 0, 5, 2, 0, 5, 'T', 'h', 'r', 'e', 'e', 4, 1, 71, 0},
        {0, 0, 5, 2, 0, 5, 'O', 't', 'h', 'e', 'r', Down, 0, 0xFF, 0xFF},
        // The hints at the end of the code: the shift state as a byte, the letter, NUL.
        {2, 'O', 0, 6, 'T', 0},
    });
    expect_listing(c.code, {bodies, data_bytes(data)});
    // The menu's line counts its body and block (64 bytes); its total also the 6 bytes of hints.
    const std::string map = read_text("main.map");
    EXPECT_NE(map.find("Menu:     M" + std::string(31, ' ') + "      64       0\r\n"), std::string::npos) << map;
    EXPECT_NE(map.find("Menu:    " + std::string(34, ' ') + "      70\r\n"), std::string::npos) << map;
}

TEST_F(Menus, HintsAreSoughtInTheKeydefNamedAndNotForNokeysMenus) {
    const Compiled c = written(quib(R"(
        <a> Up()
        keydef K
        <b> Up()
        end
        menu M()
          keydef = K
          "x", Up()
        end
        menu N()
          nokeys
          "y", Up()
        end
        proc Main()
          Disable(K)
          M()
          N()
        end
    )"));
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
    const Compiled c = written(quib(R"(
        forward proc P(integer i)
        menu M()
          "x", P(1)
        end
        proc P(integer i)
          i = i
        end
        <a> P(1)
    )"));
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
    const Compiled c = written(quib(R"(
        forward menu M()
        forward menubar B()
        proc Main()
          M()
          M("x")
          B()
        end
        menu M()
          "a", Up()
        end
        menubar B()
          "m", M
        end
    )"));
    expect_listing(c.code, {
        listing(R"(
            CALLMENU M_000E     ; Main at 0; M will be at 14, B at 43
            LDLITSTR "x"
            CALLMENUS M_000E
            CALLMENU M_002B
            RET
        )"),
        data_bytes({0xF7, 0xD0, 0x01, 1, 3, 0, 0, 0, 0, 0, 1, 'M', 0, 0, 0, 0, 5, 2, 0, 1, 'a', Up, 0, 0xFF, 0xFF}),
        listing(R"(
            CALLMENU M_000E     ; B's item at 39
            RET
        )"),
        data_bytes({0xF7, 0x30, 0x00, 1, 3, 1, 1, 0, 1, 0, 1, 'B', 0, 0, 0, 0, 0, 0, 2, 0, 1, 'm', 39, 1}),
    });
}

TEST_F(Menus, SizeofAMenuIsItsItemCount) {
    const Compiled c = written(quib(R"(
        integer n
        menu M()
          "a", Up()
          "b", Down()
        end
        proc Main()
          n = sizeof(M)
          M()
        end
    )"));
    // n at 0, M at 4 (10 + 2 + 1 + 2 + 2 * 11 = 37 bytes), Main at 41.
    ASSERT_GE(c.code.size(), 41u);
    expect_listing(std::span<const uint8_t>(c.code).subspan(41), R"(
        LDLITINTB 2
        STINTGB 0x0000
        CALLMENU M_0004
        RET
    )");
}

// ---- Refused input ---------------------------------------------------------------------------------------

TEST_F(Menus, BadMenusAreReported) {
    struct Case {
        std::string source;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {quib(R"(
            menu M()
              colour
              "a", Up()
            end
         )"), 2, diagnostic_line(207, 2, 3, "Unknown menu option 'colour'")},
        // An option the form does not take is passed over with the token after it.
        {quib(R"(
            menu A()
              "a", Up()
            end
            menubar B()
              title = "T", A
            end
         )"), 2, diagnostic_line(207, 5, 3, "Unknown menu option 'title'")},
        {quib(R"(
            menu M()
              "a", , skip
              "-", , divide
            end
         )"), 2, diagnostic_line(220, 1, 1, "No selectable menu options defined")},
        {quib(R"(
            proc P()
            end
            menubar B()
              "a", P
            end
         )"), 2, diagnostic_line(336, 4, 8, "'Menu' type expected")},
        {quib(R"(
            menu M()
              keydef = Up
              "a", Up()
            end
         )"), 2, diagnostic_line(336, 2, 12, "'KeyDef' type expected")},
        {quib(R"(
            menu M()
              command = Nothing()
              "a"
            end
         )"), 2, diagnostic_line(335, 2, 13, "Undefined symbol 'Nothing' encountered")},
        {quib(R"(
            integer n
            menu M()
              str(n), Up()
            end
         )"), 2, diagnostic_line(212, 3, 3, "constant string required")},
        {quib(R"(
            menu M()
              "a", Up()
         )"), 2, diagnostic_line(326, 3, 1, "Unexpected end-of-file")},
        {quib(R"(
            menu M()
              "a", Up()
            end N
         )"), 2, diagnostic_line(336, 3, 5, "identifier 'M' expected")},
        {quib(R"(
            integer n
            forward menu M()
            proc Main()
              n = sizeof(M)
            end
         )"), 2, diagnostic_line(221, 4, 14, "'M' not yet declared")},
        // Wider than 200 columns: a note, and the file is written.
        {quib(R"(
            menu M()
              width = 201
              "a", Up()
            end
         )"), 0, diagnostic_line(4, 1, 1, "Menu width may exceed screen width")},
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
