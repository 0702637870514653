// Jumps and fixups: shortening and compaction of a body's jumps, NOT-folding, threading, the moves of
// recorded fixups, references to bodies compiled later, labels and goto, loop targets, and the checks
// that stop a bad table from being patched.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "codegen/code_buffer.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "tests/support/capture.h"
#include "tests/support/messages.h"

namespace qbx::codegen {
namespace {

using Bytes = std::vector<uint8_t>;
using test::diagnostic_line;

// Filler code between jumps: one-byte instructions that no peephole looks at.
Bytes incs(int count) { return Bytes(static_cast<size_t>(count), op::INC); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class Jumps : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        driver::reset_all();
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    // An empty proc body at offset 0.
    static void fresh() {
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        create_code_buffer();
        symbols::symbol_state.scope_state = symbols::construct::proc_body;
        codegen_state.body_start = 0;
        begin_body_fixups();
    }

    static void filler(int count) {
        for (int i = 0; i < count; ++i) emit_byte(op::INC);
    }

    static Bytes emitted() { return Bytes(buffer().data, buffer().data + buffer().position); }

    // Places `placeholder` here, ends the body with RET and resolves it; returns the body's bytes.
    static Bytes end_at_here(int32_t placeholder) {
        place_target(placeholder, code_position());
        emit_opcode(op::RET);
        resolve_body();
        return emitted();
    }

    // A fresh body whose source text is `text`, with its first token current.
    void open_source(const std::string& text) {
        fresh();
        source::build_keyword_table();
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("qbx-jumps-" + std::to_string(platform::process_id()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / "body.s").string();
        std::ofstream(path, std::ios::binary) << text;
        source::open_source_file(nullptr, path.c_str());
        source::next_token();
    }

    template <class Action>
    static std::string printed_by(Action&& action, bool& stopped) {
        return qbx::test::capture(action, stopped);
    }

    std::filesystem::path dir_;
};

TEST_F(Jumps, AForwardJumpShortensWhenItsDisplacementFitsAByteBeforeShortening) {
    struct Case {
        int filler;
        Bytes jump;  // the jump as resolved; the filler and RET follow it
    };
    // JZ at 0 with its displacement field at 1 jumps to 3 + filler: displacement filler + 2. The short
    // form moves the target down by one.
    const Case cases[] = {
        {100, {op::JZS, 101}},
        {125, {op::JZS, 126}},        // 127: the largest that fits
        {126, {op::JZ, 128, 0}},      // 128: stays long, though 127 would fit after shortening
        {200, {op::JZ, 202, 0}},
    };
    for (const Case& c : cases) {
        fresh();
        const int32_t skip = emit_jump(true, new_destination, op::JZ);
        filler(c.filler);
        EXPECT_EQ(end_at_here(skip), cat({c.jump, incs(c.filler), {op::RET}})) << c.filler;
    }
}

TEST_F(Jumps, ABackwardJumpShortensDownToMinus128) {
    struct Case {
        int filler;
        Bytes jump;
    };
    // JMP at `filler` back to 0; its displacement field lies at filler + 1.
    const Case cases[] = {
        {126, {op::JMPS, 0x81}},        // -127
        {127, {op::JMPS, 0x80}},        // -128
        {128, {op::JMP, 0x7F, 0xFF}},   // -129
    };
    for (const Case& c : cases) {
        fresh();
        filler(c.filler);
        emit_jump(true, 0, op::JMP);
        emit_opcode(op::RET);
        resolve_body();
        EXPECT_EQ(emitted(), cat({incs(c.filler), c.jump, {op::RET}})) << c.filler;
        EXPECT_EQ(code_position(), c.filler + static_cast<int32_t>(c.jump.size()) + 1);
    }
}

TEST_F(Jumps, ShorteningAnEarlierJumpBringsALaterBackwardJumpIntoRange) {
    // 0: 10 x INC; 10: JZ F (field 11); 13: 20 x INC; F = 33: 95 x INC; 128: JMP 0 (field 129); 131: RET.
    // The JZ spans 22 and shortens; the JMP then reaches back -128 from its field at 128 instead of -129.
    filler(10);
    const int32_t f = emit_jump(true, new_destination, op::JZ);
    filler(20);
    place_target(f, code_position());
    filler(95);
    emit_jump(true, 0, op::JMP);
    emit_opcode(op::RET);
    resolve_body();
    EXPECT_EQ(emitted(), cat({incs(10), {op::JZS, 21}, incs(20), incs(95), {op::JMPS, 0x80, op::RET}}));
}

TEST_F(Jumps, AForwardJumpTooFarIsNotRevisitedAfterALaterOneShortens) {
    // 0: JMP E (field 1); 3: 3 x INC; 6: JZ F (field 7); 9: 10 x INC; F = 19: 110 x INC; E = 129: RET.
    // The JMP spans 128 and stays long; after the JZ shortens it spans 127, stored in 16 bits.
    const int32_t e = emit_jump(true, new_destination, op::JMP);
    filler(3);
    const int32_t f = emit_jump(true, new_destination, op::JZ);
    filler(10);
    place_target(f, code_position());
    filler(110);
    EXPECT_EQ(end_at_here(e), cat({{op::JMP, 127, 0}, incs(3), {op::JZS, 11}, incs(10), incs(110), {op::RET}}));
    EXPECT_EQ(code_position(), 129);
}

TEST_F(Jumps, ALongJumpAfterAShortOneIsPatchedWhereItsBytesEndUp) {
    // Four bytes of global data, then the body at 4: JZ F (field 5); 7: INC INC; F = 9: INC;
    // 10: JMP E (field 11); 13: 200 x INC; E = 213: RET.
    emit_zeros(4);
    codegen_state.body_start = 4;
    const int32_t f = emit_jump(true, new_destination, op::JZ);
    filler(2);
    place_target(f, code_position());
    filler(1);
    const int32_t e = emit_jump(true, new_destination, op::JMP);
    filler(200);
    EXPECT_EQ(end_at_here(e), cat({{0, 0, 0, 0, op::JZS, 3}, incs(3), {op::JMP, 202, 0}, incs(200), {op::RET}}));
    EXPECT_EQ(code_position(), 213);
}

TEST_F(Jumps, LongJumpsAcrossManyShortOnesMoveByAllOfThem) {
    // 0: JMP E (field 1); 3 + 5g, g = 0..7: JZ F (field 4 + 5g), INC, F = 7 + 5g: INC; 43: 100 x INC;
    // 143: JMP 3 (field 144); E = 146: RET. The eight JZ shorten; both JMP stay long and span all of
    // them, the first forward to E = 138 from its field at 1, the last back to 3 from its field at 136.
    const int32_t e = emit_jump(true, new_destination, op::JMP);
    Bytes groups;
    for (int g = 0; g < 8; ++g) {
        const int32_t f = emit_jump(true, new_destination, op::JZ);
        filler(1);
        place_target(f, code_position());
        filler(1);
        groups = cat({groups, {op::JZS, 2, op::INC, op::INC}});
    }
    filler(100);
    emit_jump(true, 3, op::JMP);
    EXPECT_EQ(end_at_here(e), cat({{op::JMP, 137, 0}, groups, incs(100), {op::JMP, 0x7B, 0xFF, op::RET}}));
    EXPECT_EQ(code_position(), 139);
}

TEST_F(Jumps, ANotBeforeAConditionalJumpIsFoldedIntoTheOppositeJump) {
    struct Case {
        const char* what;
        bool fold;
        uint8_t kind;
        bool plain;
        int filler;
        Bytes jump;  // after LDINTLB -4; the filler and RET follow
    };
    // Folded, the jump sits at 2 with its field at 3 and lands on RET at 8 + filler: displacement
    // filler + 2 when long, filler + 1 when short. Unfolded, everything lies one byte further on.
    const Case cases[] = {
        {"JZ becomes JNZ", true, op::JZ, false, 5, {op::JNZS, 6}},
        {"JNZ becomes JZ", true, op::JNZ, false, 5, {op::JZS, 6}},
        {"a long one too", true, op::JZ, false, 200, {op::JNZ, 202, 0}},
        {"folding not allowed", false, op::JZ, false, 5, {op::NOT, op::JZS, 6}},
        {"JMP tests nothing", true, op::JMP, false, 5, {op::NOT, op::JMPS, 6}},
        {"plain jumps", true, op::JZ, true, 5, {op::NOT, op::JZS, 6}},
    };
    for (const Case& c : cases) {
        fresh();
        emit_integer_load(false, -4);
        emit_opcode(op::NOT);
        jump_state.plain_jumps = c.plain;
        const int32_t skip = emit_jump(c.fold, new_destination, c.kind);
        jump_state.plain_jumps = false;
        filler(c.filler);
        EXPECT_EQ(end_at_here(skip), cat({{op::LDINTLB, 0xFC}, c.jump, incs(c.filler), {op::RET}})) << c.what;
    }

    // A known destination at or after the removed NOT moves down with it; one before it stays.
    fresh();
    emit_integer_load(false, -4);
    emit_opcode(op::NOT);
    EXPECT_EQ(emit_jump(true, 3, op::JZ), 2);
    fresh();
    emit_integer_load(false, -4);
    emit_opcode(op::NOT);
    EXPECT_EQ(emit_jump(true, 0, op::JZ), 0);
}

TEST_F(Jumps, AJumpLandingOnANewJumpIsThreaded) {
    enum class Lands { onward, past, unchanged };
    struct Case {
        uint8_t first;
        uint8_t second;
        bool plain;
        Lands lands;
    };
    // The first jump (field 1) is placed at 5, where the second one is emitted (field 6, next 8).
    const Case cases[] = {
        {op::JZ, op::JZ, false, Lands::onward},       {op::JNZ, op::JNZ, false, Lands::onward},
        {op::JZ, op::JNZ, false, Lands::past},        {op::JNZ, op::JZ, false, Lands::past},
        {op::JZ, op::JMP, false, Lands::onward},      {op::JMP, op::JMP, false, Lands::onward},
        {op::JMP, op::JZ, false, Lands::unchanged},   {op::JZ, op::JZ, true, Lands::unchanged},
    };
    for (const Case& c : cases) {
        fresh();
        const int32_t first = emit_jump(false, new_destination, c.first);
        filler(2);
        place_target(first, code_position());
        jump_state.plain_jumps = c.plain;
        const int32_t second = emit_jump(true, new_destination, c.second);
        jump_state.plain_jumps = false;
        const int32_t expected = c.lands == Lands::onward ? second : c.lands == Lands::past ? 8 : 5;
        EXPECT_EQ(jump_state.local.entries[0].destination, expected)
            << static_cast<int>(c.first) << " then " << static_cast<int>(c.second) << (c.plain ? " plain" : "");
    }
}

TEST_F(Jumps, AndAndOrConditionsJumpStraightToTheirTargets) {
    // if a and b: a; JZ over b (field 3); b; the and-target at 7 is where JZ to the else part starts.
    // The first JZ goes straight to the else part.
    emit_integer_load(false, -4);
    int32_t join = emit_jump(false, new_destination, op::JZ);
    emit_integer_load(false, -8);
    place_target(join, code_position());
    int32_t otherwise = emit_jump(true, new_destination, op::JZ);
    filler(4);
    EXPECT_EQ(end_at_here(otherwise),
              cat({{op::LDINTLB, 0xFC, op::JZS, 9, op::LDINTLB, 0xF8, op::JZS, 5}, incs(4), {op::RET}}));

    // if a or b: the JNZ lands past the test, on the first statement.
    fresh();
    emit_integer_load(false, -4);
    join = emit_jump(false, new_destination, op::JNZ);
    emit_integer_load(false, -8);
    place_target(join, code_position());
    otherwise = emit_jump(true, new_destination, op::JZ);
    filler(4);
    EXPECT_EQ(end_at_here(otherwise),
              cat({{op::LDINTLB, 0xFC, op::JNZS, 5, op::LDINTLB, 0xF8, op::JZS, 5}, incs(4), {op::RET}}));
}

TEST_F(Jumps, ShiftingMovesOnlyWhatLiesAfterThePointAndDroppedEntriesStay) {
    struct Entry {
        int32_t origin;
        int32_t destination;
    };
    const Entry recorded[] = {{5, 20}, {10, 3}, {12, 12}, {15, 15}, {25, -4}, {-1, 30}};
    struct Case {
        int32_t amount;
        std::vector<Entry> expected;
    };
    // Shifted after 10; the entry at 15 was switched off by dropping the stretch 12..20 beforehand.
    const Case cases[] = {
        {-3, {{5, 17}, {10, 3}, {9, 9}, {15, 15}, {22, -4}, {-1, 27}}},
        {-1, {{5, 19}, {10, 3}, {11, 11}, {15, 15}, {24, -4}, {-1, 29}}},
    };
    for (const Case& c : cases) {
        for (FixupTable* table : {&jump_state.local, &jump_state.global}) {
            fresh();
            for (const Entry& e : recorded) add_fixup(e.destination, e.origin, op::JMP, *table);
            drop_stretch(12, 20);
            shift_fixups(*table, c.amount, 10);
            for (size_t i = 0; i < c.expected.size(); ++i) {
                EXPECT_EQ(table->entries[i].origin, c.expected[i].origin) << c.amount << " entry " << i;
                EXPECT_EQ(table->entries[i].destination, c.expected[i].destination) << c.amount << " entry " << i;
                EXPECT_EQ(table->entries[i].active, i != 3) << i;
            }
        }
    }
}

TEST_F(Jumps, AJumpToTheEndOfABodyThatEndsInReturnLandsOnTheReturn) {
    // JZ F (field 1); 3 x INC; RET at 6 from a return statement; F placed at 7, the end.
    const int32_t f = emit_jump(true, new_destination, op::JZ);
    filler(3);
    emit_opcode(op::RET);
    place_target(f, code_position());
    EXPECT_TRUE(is_target(7));
    // No second RET: what pointed past the RET is moved back onto it.
    shift_fixups(jump_state.local, -1, 6);
    EXPECT_TRUE(is_target(6));
    EXPECT_FALSE(is_target(7));
    resolve_body();
    EXPECT_EQ(emitted(), cat({{op::JZS, 4}, incs(3), {op::RET}}));
}

TEST_F(Jumps, AReferenceToABodyDefinedLaterIsPatchedAtTheEnd) {
    symbols::Symbol later;
    // Body A: FRAME 0 (0..2); JZ F (field 4); INC INC; F = 8: CALL later (operand 9); RET at 11.
    emit_opcode(op::FRAME);
    emit_word(0);
    const int32_t f = emit_jump(true, new_destination, op::JZ);
    filler(2);
    place_target(f, code_position());
    emit_opcode(op::CALL);
    emit_body_reference_word(later, true);
    EXPECT_EQ(later.address, -4);
    EXPECT_EQ(emitted(), cat({{op::FRAME, 0, 0, op::JZ, 2, 0}, incs(2), {op::CALL, 0xFC, 0xFF}}));
    emit_opcode(op::RET);
    resolve_body();  // the JZ shortens: the operand moves to 8
    // The frame is empty: FRAME goes and the rest moves down by 3, the operand to 5.
    std::memmove(buffer().data, buffer().data + 3, 8);
    buffer().position = 8;
    shift_fixups(jump_state.global, -3, 2);

    // Body B at 8 is `later`.
    codegen_state.body_start = 8;
    place_global_target(later.address, 8);
    later.address = 8;
    later.flags |= symbols::flag::Written;
    emit_opcode(op::RET);

    // Body C at 9 calls it directly, then passes its offset, which always goes through the table.
    emit_opcode(op::CALL);
    emit_body_reference_word(later, true);
    EXPECT_EQ(jump_state.global.used, 1);
    emit_opcode(op::LDLITINT);
    emit_body_reference_word(later, false);
    EXPECT_EQ(jump_state.global.used, 2);
    emit_opcode(op::RET);

    resolve_references();
    EXPECT_EQ(emitted(), cat({{op::JZS, 3}, incs(2),
                              {op::CALL, 8, 0, op::RET, op::RET, op::CALL, 8, 0, op::LDLITINT, 8, 0, op::RET}}));
}

TEST_F(Jumps, UnresolvedOrMisorderedFixupsAreReportedAndNothingIsPatched) {
    bool stopped = false;
    // A jump whose target was never placed.
    emit_jump(true, new_destination, op::JZ);
    filler(2);
    emit_opcode(op::RET);
    std::string printed = printed_by([] { resolve_body(); }, stopped);
    EXPECT_EQ(printed, diagnostic_line(225, 0, 0, "Undefined Fixup  Origin: 1   Destination: -4"));
    EXPECT_EQ(emitted(), cat({{op::JZ, 2, 0}, incs(2), {op::RET}}));

    // Entries out of order: the later one is reported.
    fresh();
    filler(13);
    add_fixup(12, 8, op::JMP, jump_state.local);
    add_fixup(12, 2, op::JMP, jump_state.local);
    printed = printed_by([] { resolve_body(); }, stopped);
    EXPECT_EQ(printed, diagnostic_line(225, 0, 0, "Undefined Fixup  Origin: 2   Destination: 12"));

    // After any error nothing is shortened or patched.
    fresh();
    const int32_t f = emit_jump(true, new_destination, op::JZ);
    diagnostics::diagnostics_state.errors = 1;
    EXPECT_EQ(printed_by([&] { end_at_here(f); }, stopped), "");
    EXPECT_EQ(emitted(), (Bytes{op::JZ, 2, 0, op::RET}));

    // References: one to a body never defined, one whose operand lies past the end of the image.
    fresh();
    symbols::Symbol missing;
    emit_opcode(op::CALL);
    emit_body_reference_word(missing, true);
    add_fixup(0, 3, body_reference_kind, jump_state.global);
    printed = printed_by([] { resolve_references(); }, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(printed, diagnostic_line(225, 0, 0, "Undefined Fixup  Origin: 1   Destination: -4") +
                           diagnostic_line(225, 0, 0, "Undefined Fixup  Origin: 3   Destination: 0"));
    EXPECT_EQ(emitted(), (Bytes{op::CALL, 0xFC, 0xFF}));
}

TEST_F(Jumps, PlaceholdersAreCountedPerTableAndTablesGrowBy64) {
    EXPECT_EQ(new_placeholder(), -4);
    EXPECT_EQ(emit_jump(true, new_destination, op::JMP), -5);
    symbols::symbol_state.scope_state = symbols::construct::top_level;
    EXPECT_EQ(emit_jump(true, new_destination, op::JMP), -4);  // at top level: the global table
    EXPECT_EQ(jump_state.global.used, 1);
    remove_last_fixup();
    EXPECT_EQ(jump_state.global.used, 0);
    EXPECT_EQ(jump_state.local.used, 1);

    begin_body_fixups();
    EXPECT_EQ(new_placeholder(), -4);
    for (int i = 0; i < 64; ++i) add_fixup(0, i, op::JMP, jump_state.local);
    EXPECT_EQ(jump_state.local.entries.size(), 64u);
    add_fixup(0, 64, op::JMP, jump_state.local);
    EXPECT_EQ(jump_state.local.entries.size(), 128u);
    EXPECT_EQ(jump_state.local.used, 65);
}

TEST_F(Jumps, ExhaustedLimitsStopTheCompilation) {
    struct Case {
        const char* what;
        void (*action)();
        std::string line;
    };
    const Case cases[] = {
        {"placeholders run out",
         [] {
             jump_state.local.next_placeholder = INT32_MIN;
             new_placeholder();
         },
         diagnostic_line(337, 0, 0, "Fixup table overflow")},
        {"nothing left to remove", [] { remove_last_fixup(); }, diagnostic_line(347, 0, 0, "Fixup error")},
        {"a known target 32768 back",
         [] {
             buffer().position = 40000;
             emit_jump(true, 40000 - 32768, op::JMP);
         },
         diagnostic_line(347, 0, 0, "Range of loop or goto > 32k, please reduce size")},
        {"a placed target 32768 ahead",
         [] {
             source::token().position = diagnostics::Position{0, 7, 3};
             const int32_t f = emit_jump(true, new_destination, op::JZ);  // field at 1
             source::token().position = diagnostics::Position{0, 9, 1};
             emit_zeros(32766);
             place_target(f, code_position());  // 32769
             resolve_body();
         },
         diagnostic_line(347, 7, 3, "Range of loop or goto > 32k, please reduce size")},
    };
    for (const Case& c : cases) {
        fresh();
        bool stopped = false;
        const std::string printed = printed_by(c.action, stopped);
        EXPECT_TRUE(stopped) << c.what;
        EXPECT_EQ(printed, c.line) << c.what;
    }

    // 32767 back is still in reach.
    fresh();
    buffer().position = 40000;
    EXPECT_EQ(emit_jump(true, 40000 - 32767, op::JMP), 40000 - 32767);
}

TEST_F(Jumps, BreakLandsAfterTheLoopAndTheOuterTargetsComeBack) {
    // Outer and inner loop both start at 0. Inner: a; JZ X (field 3); break: JMP (field 6);
    // JMP 0 (field 9); X and the inner break target at 11: RET.
    const LoopTargets before_outer = enter_loop(code_position());
    const int32_t outer_break = jump_state.break_target;
    const LoopTargets before_inner = enter_loop(code_position());
    EXPECT_EQ(jump_state.continue_target, 0);
    EXPECT_NE(jump_state.break_target, outer_break);
    emit_integer_load(false, -4);
    const int32_t x = emit_jump(true, new_destination, op::JZ);
    emit_jump(false, jump_state.break_target, op::JMP);
    emit_jump(false, jump_state.continue_target, op::JMP);
    place_target(x, code_position());
    leave_loop(before_inner);
    EXPECT_EQ(jump_state.break_target, outer_break);
    EXPECT_EQ(jump_state.continue_target, 0);
    leave_loop(before_outer);
    EXPECT_EQ(jump_state.break_target, no_target);
    EXPECT_EQ(jump_state.continue_target, no_target);
    emit_opcode(op::RET);
    resolve_body();
    EXPECT_EQ(emitted(), (Bytes{op::LDINTLB, 0xFC, op::JZS, 5, op::JMPS, 3, op::JMPS, 0xF9, op::RET}));
}

TEST_F(Jumps, GotosBeforeAndAfterALabelAllLandOnIt) {
    open_source("goto Later\ngoto Later\nLater:\ngoto Later\nLater:\n");
    // 0: JMP (field 1); 3: JMP (field 4); 6: INC INC; Later = 8: INC; 9: JMP Later (field 10); 12: RET.
    compile_goto();
    compile_goto();
    EXPECT_TRUE(jump_state.exit_seen);
    symbols::Symbol* later = symbols::find_symbol(symbols::symbol_state.local, "Later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->kind, symbols::kind::label);
    EXPECT_EQ(later->flags, symbols::flag::Used);
    EXPECT_EQ(later->address, -4);
    filler(2);
    define_label();
    EXPECT_EQ(later->address, 8);
    EXPECT_EQ(later->flags, symbols::flag::Used | symbols::flag::Written);
    source::next_token();  // ':'
    source::next_token();
    filler(1);
    compile_goto();
    emit_opcode(op::RET);
    resolve_body();
    EXPECT_EQ(emitted(), (Bytes{op::JMPS, 5, op::JMPS, 3, op::INC, op::INC, op::INC, op::JMPS, 0xFE, op::RET}));

    // The second definition, at (5,1).
    bool stopped = false;
    const std::string printed = printed_by([] { define_label(); }, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_NE(printed.find(diagnostic_line(214, 5, 1, "duplicate label 'Later'")), std::string::npos) << printed;
    EXPECT_EQ(diagnostics::diagnostics_state.errors, 1);
    EXPECT_EQ(later->address, 8);
}

TEST_F(Jumps, ALabelNameMustBeAnIdentifierOfNoOtherKind) {
    struct Case {
        const char* text;
        bool definition;
        std::string line;
    };
    const Case cases[] = {
        {"goto 5\n", false, diagnostic_line(336, 1, 6, "label identifier expected")},
        {"goto Count\n", false, diagnostic_line(302, 1, 6, "type mismatch error")},
        {"Count:\n", true, diagnostic_line(302, 1, 1, "type mismatch error")},
    };
    for (const Case& c : cases) {
        open_source(c.text);
        bool existed = false;
        symbols::declare_symbol(diagnostics::Position{}, 0, symbols::symbol_state.local, "Count", existed)->kind =
            symbols::kind::data;
        bool stopped = false;
        const std::string printed = printed_by([&] { c.definition ? define_label() : compile_goto(); }, stopped);
        EXPECT_TRUE(stopped) << c.text;
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        EXPECT_EQ(code_position(), 0) << c.text;
    }
}

}  // namespace
}  // namespace qbx::codegen
