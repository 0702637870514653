// The decoder on files the compiler writes, on code read one instruction after another, and on
// damaged files: every damage is named with its offset, nothing is read past the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bytecode/byte_order.h"
#include "bytecode/opcodes.h"
#include "inspect/code_printer.h"
#include "inspect/decoder.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/test_platform.h"

namespace qbx::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace bytecode::op;

class Decoder : public CompileTest {
protected:
    inspect::MacroFile decoded(const Bytes& file) {
        inspect::MacroFile m;
        inspect::DecodeError error;
        EXPECT_TRUE(inspect::decode(std::span<const uint8_t>(file), m, error))
            << error.offset << ": " << error.message;
        return m;
    }

    Bytes compiled(const std::string& source, std::vector<std::string> options = {}) {
        Compiled c = compile(source, "main.s", std::move(options));
        EXPECT_EQ(c.status, 0) << c.printed;
        return c.file;
    }
};

// A global g (4 bytes at 0), a public proc that stores 2 into it (LDLITINTB 2, STINTGB 0, RET at 4),
// Main calling it (CALL 4, RET at 9), two "$" lines and a key that runs Up (command 101) directly.
const char* const small_program =
    "$ first\n"
    "$ aaaa\n"
    "integer g\n"
    "public proc Pub()\n"
    "  g = 2\n"
    "end\n"
    "proc Main()\n"
    "  Pub()\n"
    "end\n"
    "<a> Up()\n";

TEST_F(Decoder, ReadsBackEveryPartOfAStandAloneFile) {
    const inspect::MacroFile m = decoded(compiled(small_program));
    EXPECT_EQ(m.header.form, inspect::Form::stand_alone);
    EXPECT_EQ(m.header.version, 12404);
    EXPECT_EQ(m.header.hooks[0], 9);  // Main
    EXPECT_EQ(m.header.hooks[1], -1);
    EXPECT_EQ(m.text_block, "first");
    EXPECT_EQ(m.packed.strings, std::vector<std::string>{"aaaa"});

    ASSERT_EQ(m.key_tables.size(), 1u);
    EXPECT_FALSE(m.key_tables[0].keydef);
    ASSERT_EQ(m.key_tables[0].bindings.size(), 1u);
    EXPECT_EQ(m.key_tables[0].bindings[0].first, 0x61);
    EXPECT_EQ(m.key_tables[0].bindings[0].value, 3u);  // Up

    bool pub = false, main_entry = false;
    for (const inspect::Public& p : m.publics) {
        if (p.name == "Pub") pub = p.code_offset == 4 && p.kind == bytecode::public_kind::plain;
        if (p.name == "++main++") main_entry = p.code_offset == 9 && p.kind == bytecode::public_kind::main_entry;
    }
    EXPECT_TRUE(pub && main_entry) << m.publics.size();

    ASSERT_EQ(m.code.size(), 13u);
    ASSERT_EQ(m.blocks.size(), 3u);
    EXPECT_EQ(m.blocks[0].kind, inspect::BlockKind::data);
    EXPECT_EQ(m.blocks[0].length, 4u);
    const inspect::Block& p = m.blocks[1];
    EXPECT_EQ(p.kind, inspect::BlockKind::code);
    EXPECT_EQ(p.name, "Pub");
    ASSERT_EQ(p.instructions.size(), 3u);
    EXPECT_EQ(p.instructions[0].number, LDLITINTB);
    EXPECT_EQ(p.instructions[0].operand, 2);
    EXPECT_EQ(p.instructions[1].number, STINTGB);
    EXPECT_EQ(p.instructions[2].number, RET);
    const inspect::Block& main = m.blocks[2];
    EXPECT_EQ(main.offset, 9u);
    ASSERT_EQ(main.instructions.size(), 2u);
    EXPECT_EQ(main.instructions[0].number, CALL);
    EXPECT_EQ(main.instructions[0].target, 4);
}

TEST_F(Decoder, ReadsTheDebuggerInformation) {
    const inspect::MacroFile m = decoded(compiled(small_program, {"-v"}));
    ASSERT_TRUE(m.debug.present);
    ASSERT_EQ(m.debug.files.size(), 1u);
    EXPECT_EQ(m.debug.files[0].name, path_of("main.s"));
    ASSERT_EQ(m.debug.procs.size(), 2u);
    EXPECT_EQ(m.debug.procs[0].name, "Pub");
    EXPECT_EQ(m.debug.procs[0].address, 4);
    EXPECT_EQ(m.debug.procs[0].end, 8);  // its last byte, the RET
    EXPECT_EQ(m.debug.procs[1].name, "Main");
    EXPECT_EQ(m.debug.procs[1].address, 9);
    ASSERT_EQ(m.debug.variables.size(), 1u);
    EXPECT_EQ(m.debug.variables[0].name, "g");
    // Among the line records, one for each statement: g = 2 on line 5 at offset 4, Pub() on line 8
    // at 9.
    bool assignment = false, call = false;
    for (const inspect::DebugLine& l : m.debug.lines) {
        assignment = assignment || (l.line == 5 && l.offset == 4);
        call = call || (l.line == 8 && l.offset == 9);
    }
    EXPECT_TRUE(assignment && call);
}

TEST_F(Decoder, ReadsAMenuAndTheCodeItsItemsRun) {
    const inspect::MacroFile m = decoded(compiled(
        "menu M()\n  \"&Open\", Up(3)\n  \"-\", , divide\nend\nproc Main()\n  M()\nend\n"));
    const inspect::Block* menu = nullptr;
    int code_blocks = 0;
    for (const inspect::Block& b : m.blocks) {
        if (b.kind == inspect::BlockKind::menu) menu = &b;
        if (b.kind == inspect::BlockKind::code) ++code_blocks;
    }
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->name, "M");
    ASSERT_EQ(menu->menu.items.size(), 2u);
    EXPECT_EQ(menu->menu.items[0].text, "Open");  // the quick-key mark is taken out
    EXPECT_GE(menu->menu.items[0].binding, 256);  // a body of its own
    EXPECT_EQ(menu->menu.items[1].flags & 0x00080000u, 0x00080000u);  // divide
    EXPECT_EQ(code_blocks, 2);  // Main and the item's body
}

TEST_F(Decoder, ReadsASeparateInterfaceFileWithItsMainMenu) {
    // No home directory: the source path is recorded whole even where the temporary directory lies
    // in the user's profile (Windows).
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"USERPROFILE", "HOMEDRIVE", "HOMEPATH", "HOME"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        set_environment(name, nullptr);
    }
    Compiled c = compile("proc Main()\nend\nmenu MainMenu()\n  \"&File\", Up()\nend\n", "main.ui",
                         {"-s" + path_of("")});
    for (const auto& [name, value] : saved) set_environment(name, value ? value->c_str() : nullptr);
    ASSERT_EQ(c.status, 0) << c.printed;
    const std::string interface = read_text("oxeui.dat");
    const inspect::MacroFile m = decoded(Bytes(interface.begin(), interface.end()));
    EXPECT_EQ(m.header.form, inspect::Form::interface);
    EXPECT_EQ(m.header.source_path, path_of("main.ui"));
    ASSERT_GE(m.header.hooks[3], 0);
    bool menu = false;
    for (const inspect::Block& b : m.blocks)
        menu = menu || (b.kind == inspect::BlockKind::menu && b.offset == static_cast<uint32_t>(m.header.hooks[3]) &&
                        b.name == "MainMenu");
    EXPECT_TRUE(menu);
}

TEST_F(Decoder, AProcPassedByNameIsFoundThroughItsLiteral) {
    // Idle is neither public nor called: Main passes its offset 0 to Hook as LDLITINT 0 0, PUSHINT.
    const inspect::MacroFile m =
        decoded(compiled("proc Idle()\n  integer x\n  x = 2\nend\nproc Main()\n  Hook(_IDLE_, Idle)\nend\n"));
    ASSERT_GE(m.blocks.size(), 2u);
    EXPECT_EQ(m.blocks[0].kind, inspect::BlockKind::code);
    ASSERT_FALSE(m.blocks[0].instructions.empty());
    EXPECT_EQ(m.blocks[0].instructions.front().number, FRAME);
    EXPECT_EQ(m.blocks[0].instructions.back().number, RET);

    // A literal that happens to point into a variable (200 bytes into a zero-filled string) is no
    // body: zero bytes decode to command 0, which no body holds.
    const inspect::MacroFile d = decoded(compiled("string s[255]\nproc Main()\n  GotoXY(200, 200)\nend\n"));
    ASSERT_FALSE(d.blocks.empty());
    EXPECT_EQ(d.blocks[0].kind, inspect::BlockKind::data);
    EXPECT_EQ(d.blocks[0].length, 257u);
}

TEST_F(Decoder, ReadsCodeOneInstructionAfterAnother) {
    // A JZS's displacement counts from its displacement field: 4 + 2 lands on 6. Byte 148 is no opcode.
    const Bytes code = {LDLITINTB, 5, PUSH, JZS, 2, RET, 148, 250, 2, LDLITSTR, 2, 0, 'h', '"'};
    const std::vector<std::string> expected = {
        "0000  LDLITINTB 5", "0002  PUSH",    "0003  JZS L_0006",        "0005  RET",
        "L_0006:",           "0006  byte 148", "0007  SetInt", "0009  LDLITSTR \"h\\\"\"",
    };
    EXPECT_EQ(inspect::code_listing(std::span<const uint8_t>(code), true), expected);
}

TEST_F(Decoder, ListsCodeFromAnOffsetAndLabelsAJumpToItsEnd) {
    // Read from 1, as a body after a byte of data; the JZS at 3 lands on 4 + 2, where the code ends.
    const Bytes code = {RET, LDLITINTB, 5, JZS, 2, PUSH};
    const std::vector<std::string> expected = {"0001  LDLITINTB 5", "0003  JZS L_0006", "0005  PUSH", "L_0006:"};
    EXPECT_EQ(inspect::code_listing(std::span<const uint8_t>(code), true, 1), expected);
}

TEST_F(Decoder, EveryTruncationIsReportedWithinTheFile) {
    const Bytes file = compiled(small_program, {"-v"});
    const inspect::MacroFile whole = decoded(file);
    for (size_t size = 0; size < file.size(); ++size) {
        if (size == whole.debug.offset) continue;  // cut before the debug section: a whole file without it
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        inspect::MacroFile m;
        inspect::DecodeError error;
        EXPECT_FALSE(inspect::decode(std::span<const uint8_t>(part), m, error)) << "cut at " << size;
        EXPECT_LE(error.offset, size) << error.message;
        EXPECT_FALSE(error.message.empty());
    }
}

TEST_F(Decoder, DamageIsNamedWithItsOffset) {
    // The file of "proc Main() Message(\"hi\") end": a 50-byte header, the 4-byte publics head and
    // the record of ++main++ (22 bytes), then the code at 76: LDLITSTR 2 0 h i, Message (249 79), RET.
    const Bytes file = compiled("proc Main()\n  Message(\"hi\")\nend\n");
    ASSERT_EQ(file.size(), 76u + 8u);
    ASSERT_EQ(file[76], LDLITSTR);
    struct Case {
        const char* what;
        size_t at;  // where the damage is written
        Bytes bytes;
        uint32_t offset;
        const char* message;
    };
    const Case cases[] = {
        {"no marker", 0, {0}, 0, "not a compiled macro file: no area marker"},
        {"another version", 7, {0x75}, 7, "version 12405, not 12404"},
        {"a code section past the end", 26 + 12, {0xFF, 0x7F}, 76, "file ends before the 32767 bytes read here"},
        {"a string past the end", 77, {0xFF, 0x00}, 79, "code section ends before the 255 bytes read here"},
        {"more publics than records", 52, {2, 0}, 76, "publics section ends before the 2 bytes read here"},
        {"no opcode", 81, {148}, 81, "byte 148 is no opcode"},
    };
    for (const Case& k : cases) {
        Bytes damaged = file;
        for (size_t i = 0; i < k.bytes.size(); ++i) damaged[k.at + i] = k.bytes[i];
        inspect::MacroFile m;
        inspect::DecodeError error;
        EXPECT_FALSE(inspect::decode(std::span<const uint8_t>(damaged), m, error)) << k.what;
        EXPECT_EQ(error.offset, k.offset) << k.what;
        EXPECT_EQ(error.message, k.message) << k.what;
    }
}

}  // namespace
}  // namespace qbx::test
