// Key tables, key definitions, key assignments and command maps compiled from whole sources: the
// key-table section of the compiled file, the code the bodies leave, duplicates, keydef references,
// PromptKeys, command-map blocks, the section limit and the key search that menus use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "keys/key_tables.h"
#include "symbols/symbols.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/messages.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Command numbers of the builtins the sources use.
constexpr uint8_t Up = 3, Down = 4, Left = 1, BegLine = 9, EndLine = 10;

// A list body: label length (NUL included), label, count, the key codes, then the values.
Bytes list(const std::string& label, std::initializer_list<std::pair<uint16_t, uint32_t>> keys) {
    Bytes out;
    out.push_back(static_cast<uint8_t>(label.empty() ? 0 : label.size() + 1));
    append_text(out, label);
    if (!label.empty()) out.push_back(0);
    append16(out, static_cast<int32_t>(keys.size()));
    for (const auto& k : keys) append16(out, k.first);
    for (const auto& k : keys) append32(out, static_cast<int32_t>(k.second));
    return out;
}

const Bytes empty_list = {0, 0, 0, 0};

// A key table: its length (head included; bit 15 for a keydef), a zero word, its bodies.
Bytes table(const Bytes& bodies, bool keydef) {
    Bytes out;
    const int32_t length = 4 + static_cast<int32_t>(bodies.size());
    append16(out, keydef ? (length | 0x8000) : length);
    append16(out, 0);
    return join({out, bodies});
}

Bytes section(std::initializer_list<Bytes> tables) {
    Bytes out;
    append16(out, static_cast<int32_t>(tables.size()));
    for (const Bytes& t : tables) out.insert(out.end(), t.begin(), t.end());
    return out;
}

int32_t read16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
int32_t read32(const Bytes& b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(read16(b, at)) | (static_cast<uint32_t>(read16(b, at + 2)) << 16));
}

class KeyTables : public CompileTest {
protected:
    // Compiles a source that must be written; returns the compilation.
    Compiled written(const std::string& source, const std::string& name = "main.s",
                     std::vector<std::string> options = {}) {
        Compiled c = compile(source, name, std::move(options));
        EXPECT_LE(c.status, 1) << c.printed;
        EXPECT_TRUE(c.written) << c.printed;
        return c;
    }

    // The key-table section of a stand-alone file: behind the 50-byte header and the texts, as long
    // as section entry 0 (offset 26) says; empty when that size is 0.
    static Bytes key_section(const Compiled& c) {
        if (c.file.size() < 50) return {};
        const size_t size = static_cast<size_t>(read16(c.file, 26));
        const size_t start = 50 + static_cast<size_t>(read16(c.file, 44));
        if (start + size > c.file.size()) return {};
        return Bytes(c.file.begin() + static_cast<std::ptrdiff_t>(start),
                     c.file.begin() + static_cast<std::ptrdiff_t>(start + size));
    }
};

// ---- Binding values ---------------------------------------------------------------------------------

TEST_F(KeyTables, ABodyThatOnlyRunsACommandOrPlacedProcIsReplacedByItsBindingValue) {
    struct Case {
        std::string source;
        uint32_t value;  // of the key <a> (0x0061) in the global table
        const char* code;
    };
    const Case cases[] = {
        // A single command without arguments: its number, and no code.
        {"<a> Up()\n", Up, ""},
        // A call of a proc already placed at 0: its offset plus 256; only the proc remains.
        {quib(R"(
            proc P()
            end
            <a> P()
         )"), 256, "RET"},
        // A call of a proc defined later keeps its body (at 0); the call is patched to P at 4.
        {quib(R"(
            forward proc P()
            <a> P()
            proc P()
            end
         )"), 256, R"(
            CALL P_0004
            RET
            RET             ; P
        )"},
        // Two commands: the body stays and the value is its offset plus 256.
        {quib(R"(
            proc P()
            end
            <a> Up() Down()
         )"), 257, R"(
            RET             ; P
            Up
            Down
            RET
        )"},
        // Four bytes that are no CALL: three repetitions of a command stay as a body.
        {"<a> Up(3)\n", 256, "Up\nUp\nUp\nRET"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        const Compiled c = written(k.source);
        EXPECT_EQ(key_section(c), section({table(list("", {{0x0061, k.value}}), false)}));
        expect_listing(c.code, k.code);
    }
}

TEST_F(KeyTables, AnEmptyBodyBindsNothing) {
    // Only the lone empty global table is left, and a section of 10 bytes is not written.
    const Compiled c = written(quib(R"(
        <a>
        proc Main()
        end
    )"));
    EXPECT_EQ(read16(c.file, 26), 0);
    EXPECT_TRUE(key_section(c).empty());
}

// ---- Two-key sequences and the section layout ----------------------------------------------------------

TEST_F(KeyTables, TwoKeySequencesWithOneFirstKeyShareALabelledSubTable) {
    const Compiled c = written(quib(R"(
        <Ctrl K><Ctrl B> BegLine()
        <Ctrl K><Ctrl C> EndLine()
        <a> Up()
    )"));
    // The top body: no label, two keys (Ctrl K 0x026B, a 0x0061): 1 + 2 + 4 + 8 = 15 bytes; the
    // prefix's value is bit 31 plus 15, where its sub-table starts counted from the top body.
    // The sub-table is labelled with the compact name of Ctrl K: shift byte 2, "K", NUL.
    const Bytes bytes = {
        1, 0,                                      // one key table
        4 + 15 + 18, 0, 0, 0,                      // its length: head, top body, sub-table
        0, 2, 0, 0x6B, 0x02, 0x61, 0x00,           // no label; Ctrl K, a
        15, 0, 0, 0x80, Up, 0, 0, 0,               // Ctrl K -> sub-table at 15; a -> Up
        3, 2, 'K', 0, 2, 0, 0x62, 0x02, 0x63, 0x02,  // label; Ctrl B, Ctrl C
        BegLine, 0, 0, 0, EndLine, 0, 0, 0,
    };
    EXPECT_EQ(key_section(c), bytes);
    EXPECT_TRUE(c.code.empty());
}

TEST_F(KeyTables, AHelpLineKeyRunsAText) {
    // A leading HelpLine drops the second key.
    const Compiled c = written(quib(R"(
        <HelpLine> "Press F1"
        <Shift HelpLine><a> "Two"
        <Ctrl K><HelpLine> "Three"
    )"));
    expect_listing(c.code, R"(
        LDLITSTR "Press F1"     ; at 0
        RET
        LDLITSTR "Two"          ; at 12
        RET
        LDLITSTR "Three"        ; at 19
        RET
    )");
    // Top body: 1 + 2 + 3 * 6 = 21 bytes, so the sub-table of Ctrl K starts at 21.
    EXPECT_EQ(key_section(c),
              section({table(join({list("", {{0x100E, 256}, {0x110E, 256 + 12}, {0x026B, 0x80000000u + 21}}),
                                   list("\x02K", {{0x100E, 256 + 19}})}),
                             false)}));
}

// ---- Duplicates -------------------------------------------------------------------------------------------

TEST_F(KeyTables, AKeyBoundTwiceKeepsItsFirstBinding) {
    struct Case {
        std::string source;
        Bytes keys;        // the global table's bodies
        int warned;        // line of the duplicate warning, 0 for none
        const char* code;
    };
    const Case cases[] = {
        {quib(R"(
            <a> Up()
            <a> Up()
         )"), list("", {{0x61, Up}}), 0, ""},
        {quib(R"(
            <a> Up()
            <a> Down()
         )"), list("", {{0x61, Up}}), 2, ""},
        // A key alone, then as a prefix; a prefix, then alone.
        {quib(R"(
            <a> Up()
            <a><b> Down()
         )"), list("", {{0x61, Up}}), 2, ""},
        {quib(R"(
            <a><b> Down()
            <a> Up()
         )"), join({list("", {{0x61, 0x80000000u + 9}}), list("A", {{0x62, Down}})}), 2, ""},
        {quib(R"(
            <a><b> Up()
            <a><b> Down()
         )"), join({list("", {{0x61, 0x80000000u + 9}}), list("A", {{0x62, Up}})}), 2, ""},
        // The second body is dropped from the code.
        {quib(R"(
            <a> Up() Down()
            <a> Down() Up()
         )"), list("", {{0x61, 256}}), 2, "Up\nDown\nRET"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        const Compiled c = written(k.source);
        EXPECT_EQ(key_section(c), section({table(k.keys, false)}));
        expect_listing(c.code, k.code);
        const std::string warning = diagnostic_line(106, k.warned, 1, "Duplicate key defined... ignored");
        if (k.warned != 0) {
            EXPECT_EQ(c.status, 1);
            EXPECT_NE(c.printed.find(warning), std::string::npos) << c.printed;
        } else {
            EXPECT_EQ(c.status, 0) << c.printed;
        }
    }
}

// ---- Key definitions -------------------------------------------------------------------------------------

TEST_F(KeyTables, KeydefTablesFollowTheGlobalOneInDeclarationOrder) {
    const Compiled c = written(quib(R"(
        forward keydef Late
        keydef Early
        <a> Up()
        end Early
        <b> Down()
        proc Main()
          Disable(Early)
          Disable(Late)
        end
        keydef Late
        end
    )"));
    // Global table at 2 (13 bytes, <b> only: the keydef kept <a>); Late, declared first, at 15
    // (8 bytes: head and an empty body); Early at 23.
    EXPECT_EQ(key_section(c), section({table(list("", {{0x62, Down}}), false),  //
                                       table(empty_list, true),                   //
                                       table(list("", {{0x61, Up}}), true)}));
    // Disable (1281) takes its keydef as LDLITINT and PUSHINT.
    expect_listing(c.code, R"(
        LDLITINT 23
        PUSHINT
        Disable
        LDLITINT 15
        PUSHINT
        Disable
        RET
    )");
    EXPECT_EQ(c.status, 0) << c.printed;
}

TEST_F(KeyTables, PromptKeysInAnyLetterCaseFillsItsHeaderOffset) {
    const Compiled c = written(quib(R"(
        config
        endconfig
        keydef promptKEYS
        <a> Up()
        end
    )"));
    ASSERT_GT(c.file.size(), 3997u);
    // The empty global table takes bytes 2 to 9; PromptKeys' table lies at 10.
    EXPECT_EQ(read32(c.file, 54), 10);
    EXPECT_EQ(read16(c.file, 26), 23);
    const Bytes keys(c.file.begin() + 3997, c.file.end());
    EXPECT_EQ(keys, section({table(empty_list, false), table(list("", {{0x61, Up}}), true)}));
    // Marked as used: no note that it is never used.
    EXPECT_EQ(c.printed.find("never used"), std::string::npos) << c.printed;
}

// ---- Command maps ------------------------------------------------------------------------------------------

TEST_F(KeyTables, ACommandMapEndsInItsDataBlock) {
    const Compiled c = written(quib(R"(
        proc Before()
        end
        keydef Keys
        end
        cmdmap Map
          default = Before()
          flags = 3
          keydef = Keys
          [Up] Down()
          [Down] Before()
          [Left] Up() Down()
        end Map
    )"), "main.s", {"-m"});
    expect_listing(c.code, {
        listing(R"(
            RET             ; Before at 0
            CALL P_0000     ; the default routine at 1
            RET
        )"),
        data_bytes({10, 0}),  // at 5: the offset of Keys' table (global 2..9)
        listing(R"(
            Up              ; [Left] at 7; the other two bodies went
            Down
            RET
        )"),
        data_bytes({
            3, 0,                                                  // the block at 10: three entries
            1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // default; no other routines
            3, 0, 5, 0,                                            // flags; where the keydef word lies
            Up, Down, Left,                                        // the commands replaced
            Down, 0, 0, 1, 7, 1,  // Down; Before at 0 plus 256; the body at 7 plus 256
        }),
    });
    // Its map line counts everything from the routine on: 34 bytes.
    const std::string map = read_text("main.map");
    EXPECT_NE(map.find("CmdMap:   Map" + std::string(29, ' ') + "      34       0\r\n"), std::string::npos) << map;
}

TEST_F(KeyTables, KeydefsAndCommandMapsPassedToABuiltinGetTheirOffsets) {
    const Compiled c = written(quib(R"(
        keydef Keys
        end
        cmdmap Map
          [Up] Down()
        end
        proc Main()
          lProcess(Keys, Map)
        end
    )"), "main.si");
    // The block at 0 (19 bytes); Main at 19 passes the table offset 10 and the block offset 0 to
    // lProcess (1138).
    expect_listing(c.code, {
        data_bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, Up, Down, 0}),
        listing(R"(
            LDLITINT 10
            PUSHINT
            LDLITINT 0
            PUSHINT
            lProcess [assumed number]
            RET
        )"),
    });
}

TEST_F(KeyTables, AFullCommandMapTakesSixtyFourEntries) {
    std::string entries;
    for (int i = 0; i < 64; ++i) entries += "  [Up] Down()\n";
    EXPECT_TRUE(written("cmdmap Map\n" + entries + "end\n").written);
    const Compiled c = compile("cmdmap Map\n" + entries + "  [Up] Down()\nend\n");
    EXPECT_EQ(c.status, 2);
    EXPECT_FALSE(c.written);
    EXPECT_NE(c.printed.find(diagnostic_line(316, 66, 3, "Too many entries in command map (at most 64)")),
              std::string::npos)
        << c.printed;
}

// ---- Refused input ---------------------------------------------------------------------------------------

TEST_F(KeyTables, BadKeysAndCommandMapsAreReported) {
    struct Case {
        std::string source;
        std::string line;
    };
    const Case cases[] = {
        {"<a><b><c> Up()\n", diagnostic_line(216, 1, 7, "Too many keys in definition")},
        {"< > Up()\n", diagnostic_line(213, 1, 1, "unknown key < >")},
        {"<Ctrl Alt Del> Up()\n", diagnostic_line(213, 1, 1, "unknown key 'Alt' in <Ctrl Alt Del>")},
        {quib(R"(
            keydef K
            <a> Up()
            end L
         )"), diagnostic_line(336, 3, 5, "identifier 'K' expected")},
        {quib(R"(
            cmdmap M
              colour = 3
            end
         )"), diagnostic_line(335, 2, 3, "Undefined symbol 'colour' encountered")},
        {quib(R"(
            proc P()
            end
            cmdmap M
              keydef = P
            end
         )"), diagnostic_line(336, 4, 12, "'KeyDef' type expected")},
        {quib(R"(
            cmdmap M
              [Write] Up()
            end
         )"), diagnostic_line(334, 2, 4, "Unknown command 'Write'")},
        {quib(R"(
            cmdmap M
              [Nothing] Up()
            end
         )"), diagnostic_line(334, 2, 4, "Unknown command 'Nothing'")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        const Compiled c = compile(k.source);
        EXPECT_EQ(c.status, 2);
        EXPECT_FALSE(c.written);
        EXPECT_NE(c.printed.find(k.line), std::string::npos) << c.printed;
    }
}

TEST_F(KeyTables, TheSectionHoldsAtMost8192Bytes) {
    // Keys without names (a control character with shift bits, never the named bit 0x1000), so that
    // no note is given. One table of n single keys takes 2 + 4 + 1 + 2 + 6n bytes: 1363 keys make
    // 8187 bytes, 1364 would make 8193.
    auto source = [](int n) {
        std::string text;
        static const int highs[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                    0x0C, 0x0D, 0x0E, 0x0F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                    0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x40, 0x41, 0x42, 0x43,
                                    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D};
        for (int i = 0; i < n; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "<0x%02X%02X> Up()\n", highs[i / 31], 1 + i % 31);
            text += line;
        }
        return text;
    };
    const Compiled fits = written(source(1363));
    EXPECT_EQ(read16(fits.file, 26), 8187);
    const Compiled full = compile(source(1364));
    EXPECT_EQ(full.status, 2);
    EXPECT_FALSE(full.written);
    EXPECT_NE(full.printed.find(diagnostic_line(304, 0, 0, "Out of Memory")), std::string::npos) << full.printed;
}

// ---- Map lines -----------------------------------------------------------------------------------------

TEST_F(KeyTables, EveryKeyTableHasAMapLine) {
    written(quib(R"(
        <a> Up()
        keydef Keys
        end
        proc Main()
          Disable(Keys)
        end
    )"), "main.s", {"-m"});
    const std::string map = read_text("main.map");
    // The global table (13 bytes) counts the section's table count as well.
    EXPECT_NE(map.find("KeyDef:   unnamed" + std::string(25, ' ') + "      15       0\r\n"), std::string::npos)
        << map;
    EXPECT_NE(map.find("KeyDef:   Keys" + std::string(28, ' ') + "       8       0\r\n"), std::string::npos) << map;
}

// ---- The key search of menus ---------------------------------------------------------------------------

TEST_F(KeyTables, AKeyIsFoundByItsValueOrByTheBytesOfItsBody) {
    written(quib(R"(
        proc P()
        end
        <Ctrl K><b> Up()
        <a> Up()
        <c> P()
        <d> Up() Down()
        keydef K
        <F1> Up()
        end
        proc Q()
          Up() Down()
        end
        proc Main()
          Disable(K)
        end
    )"));
    struct Case {
        const char* keydef;  // nullptr: the global tree
        int32_t value;
        int32_t body_length;
        bool found;
        keys::KeySequence keys;
    };
    const Case cases[] = {
        // The prefix comes first in the list, and its second keys are searched before the keys after it.
        {nullptr, Up, 0, true, {0x026B, 0x0062}},
        {nullptr, 256, 0, true, {0x0063, keys::no_key}},   // P at 0
        // Q at 4 has the bytes of <d>'s body at 1.
        {nullptr, 256 + 4, 3, true, {0x0064, keys::no_key}},
        {nullptr, 256 + 4, 2, false, {}},
        {nullptr, Down, 0, false, {}},
        {"K", Up, 0, true, {0x1070, keys::no_key}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        const symbols::Symbol* keydef =
            k.keydef != nullptr ? symbols::find_symbol(symbols::symbol_state.global, k.keydef) : nullptr;
        keys::KeySequence found;
        EXPECT_EQ(keys::find_key(keydef, k.value, k.body_length, found), k.found);
        if (!k.found) continue;
        EXPECT_EQ(found.first, k.keys.first);
        EXPECT_EQ(found.second, k.keys.second);
    }
}

}  // namespace
}  // namespace qbx::test
