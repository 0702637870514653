// The code buffer: operand widths, command encoding, the one-instruction peepholes, the room checks
// and the temporaries of a body.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/code_buffer.h"
#include "codegen/opcodes.h"
#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "symbols/symbols.h"

namespace qbx::codegen {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the exact bytes that the emit functions append to the global code buffer, and the frame
// space that the temporaries of a body take. Each test starts from a buffer made by fresh(), and
// the teardown resets the compiler because its state is global and would leak into the next test.
// Independent cases go through emitted_by, which starts over before it runs its action; tests
// whose steps build on one another call the emit functions directly and read emitted().
// stops_too_long does not start over, so a test can move the buffer position first and then
// provoke the stop.
class CodeBufferTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override { driver::reset_all(); }

    // Static so that the static helper emitted_by can call it in the middle of a test. The buffer
    // is created after the reset, so everything a test set before this call has to be set again.
    static void fresh() {
        driver::reset_all();
        diagnostics::diagnostics_state.quiet = true;
        create_code_buffer();
    }

    // Copies the bytes from the start up to the current position, so the result stays valid when a
    // later fresh() replaces the buffer.
    static Bytes emitted() { return Bytes(buffer().data, buffer().data + buffer().position); }

    // Runs `action` in a fresh buffer and returns the bytes it emitted.
    template <class Action>
    static Bytes emitted_by(Action&& action) {
        // Drops whatever the test emitted before; the result holds the bytes of this action alone.
        // The state the action leaves behind remains readable after the return.
        fresh();
        action();
        return emitted();
    }

    // Runs `action`, which must stop with "Macro too long"; returns what it printed.
    template <class Action>
    static std::string stops_too_long(Action&& action) {
        ::testing::internal::CaptureStdout();
        bool stopped = false;
        try {
            action();
        } catch (const diagnostics::FatalStop&) {
            // The flag lets the capture end normally whether or not the action stops, so a missing
            // stop is reported as a failed expectation.
            stopped = true;
        }
        std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(stopped);
        EXPECT_NE(printed.find("2332"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Macro too long"), std::string::npos) << printed;
        return printed;
    }
};

// The cases sit on both sides of each limit: 0 and 1 need no operand, -128 to 127 take a signed
// byte, -32768 to 32767 a word, and the rest four bytes. Operands are little-endian two's
// complement: -129 is 0xFF7F and is emitted as 7F FF.
TEST_F(CodeBufferTest, IntegerLiteralsTakeTheNarrowestForm) {
    struct Case {
        int32_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {op::LDLITINT0}},
        {1, {op::LDLITINT1}},
        {-1, {op::LDLITINTB, 0xFF}},
        {127, {op::LDLITINTB, 0x7F}},
        {-128, {op::LDLITINTB, 0x80}},
        {128, {op::LDLITINT, 0x80, 0x00}},
        {-129, {op::LDLITINT, 0x7F, 0xFF}},
        {32767, {op::LDLITINT, 0xFF, 0x7F}},
        {-32768, {op::LDLITINT, 0x00, 0x80}},
        {32768, {op::LDLITINTL, 0x00, 0x80, 0x00, 0x00}},
        {-32769, {op::LDLITINTL, 0xFF, 0x7F, 0xFF, 0xFF}},
        {INT32_MIN, {op::LDLITINTL, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emitted_by([&] { emit_integer_literal(c.value); }), c.bytes) << c.value;
}

// Global offsets are unsigned, so the byte form reaches 255; local offsets are signed, so it
// covers -128 to 127 and 128 already needs a word. For example, -132 is 0xFF7C and gives 7C FF.
TEST_F(CodeBufferTest, VariableAccessUsesByteFormsWhereTheOffsetFits) {
    struct Case {
        bool global;
        int32_t address;
        Bytes load;
        Bytes store;
    };
    const Case cases[] = {
        {true, 0, {op::LDINTGB, 0}, {op::STINTGB, 0}},
        {true, 255, {op::LDINTGB, 0xFF}, {op::STINTGB, 0xFF}},
        {true, 256, {op::LDINTGW, 0x00, 0x01}, {op::STINTGW, 0x00, 0x01}},
        {false, -4, {op::LDINTLB, 0xFC}, {op::STINTLB, 0xFC}},
        {false, -128, {op::LDINTLB, 0x80}, {op::STINTLB, 0x80}},
        {false, -132, {op::LDINTLW, 0x7C, 0xFF}, {op::STINTLW, 0x7C, 0xFF}},
        {false, 127, {op::LDINTLB, 0x7F}, {op::STINTLB, 0x7F}},
        {false, 128, {op::LDINTLW, 0x80, 0x00}, {op::STINTLW, 0x80, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emitted_by([&] { emit_integer_load(c.global, c.address); }), c.load) << c.address;
        EXPECT_EQ(emitted_by([&] { emit_integer_store(c.global, c.address); }), c.store) << c.address;
    }
    // An address load uses a word operand even where the offset would fit a byte, as 10 and -6
    // show.
    EXPECT_EQ(emitted_by([] { emit_address_load(true, 10); }), (Bytes{op::LDADDRG, 10, 0}));
    EXPECT_EQ(emitted_by([] { emit_address_load(false, -6); }), (Bytes{op::LDADDRL, 0xFA, 0xFF}));
}

// From 256 on, the first byte is 247 plus the number divided by 256, and the second is the
// remainder. 1402 is 5 * 256 + 122, hence 252, 122.
TEST_F(CodeBufferTest, CommandNumbersBelow256TakeOneByteAndOthersAPrefix) {
    EXPECT_EQ(emitted_by([] { emit_command(107); }), (Bytes{107}));
    EXPECT_EQ(emitted_by([] { emit_command(256); }), (Bytes{248, 0}));
    EXPECT_EQ(emitted_by([] { emit_command(1402); }), (Bytes{252, 122}));
    EXPECT_EQ(emitted_by([] { emit_command(command::none); }), Bytes{});
    // The prefix byte is the opcode a peephole would look at.
    fresh();
    emit_command(1402);
    EXPECT_EQ(last_opcode(), 252);
}

TEST_F(CodeBufferTest, PushFoldsALiteralZeroOrOne) {
    EXPECT_EQ(emitted_by([] {
                  emit_integer_literal(0);
                  emit_push();
              }),
              (Bytes{op::PUSHLIT0}));
    EXPECT_EQ(emitted_by([] {
                  emit_integer_literal(1);
                  emit_push();
              }),
              (Bytes{op::PUSHLIT1}));
    // Only 0 and 1 fold; 2 keeps its literal load and a separate push.
    EXPECT_EQ(emitted_by([] {
                  emit_integer_literal(2);
                  emit_push();
              }),
              (Bytes{op::LDLITINTB, 2, op::PUSH}));
    // After a join point the literal may be the end of either path: no fold.
    EXPECT_EQ(emitted_by([] {
                  emit_integer_literal(0);
                  forget_last_opcode();
                  emit_push();
              }),
              (Bytes{op::LDLITINT0, op::PUSH}));
}

TEST_F(CodeBufferTest, UndoAndResetDiscardWhatFollows) {
    emit_integer_literal(300);
    emit_opcode(op::NEG);
    EXPECT_EQ(last_opcode(), op::NEG);
    // Undoing removes NEG and leaves no last opcode, shown as -1, so the literal before it is not
    // offered to a peephole.
    undo_last_opcode();
    EXPECT_EQ(emitted(), (Bytes{op::LDLITINT, 0x2C, 0x01}));
    EXPECT_EQ(last_opcode(), -1);
    // The argument is a byte position, not an instruction count: the cut falls inside the literal
    // and leaves its opcode without the operand.
    reset_to(1);
    EXPECT_EQ(emitted(), (Bytes{op::LDLITINT}));
}

// The data is a word with the length followed by the characters, with no terminator.
TEST_F(CodeBufferTest, StringLiteralsCarryLDLITSTROnlyInsideABody) {
    const Bytes data = {3, 0, 'a', 'b', 'c'};
    EXPECT_EQ(emitted_by([] { emit_string_literal(3, "abc"); }), data);
    for (int32_t state : {symbols::construct::proc_body, symbols::construct::key_definition,
                          symbols::construct::menu, symbols::construct::command_map}) {
        Bytes code = emitted_by([&] {
            // Set inside the action because emitted_by resets the compiler before running it; a
            // value set outside would be lost.
            symbols::symbol_state.scope_state = state;
            emit_string_literal(3, "abc");
        });
        Bytes expected = {op::LDLITSTR};
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(code, expected) << state;
    }
}

TEST_F(CodeBufferTest, TheBufferStopsAtItsCapacity) {
    EXPECT_EQ(buffer().capacity, 65504);
    // Moving the position by hand brings the limit near without emitting some 65,000 bytes.
    buffer().position = buffer().capacity - 1;
    emit_byte(1);  // the last byte fits
    EXPECT_EQ(buffer().position, buffer().capacity);
    stops_too_long([] { emit_byte(2); });
    EXPECT_EQ(buffer().position, buffer().capacity);  // nothing was written

    fresh();
    buffer().position = buffer().capacity - 1;
    // One byte is left and a word needs two. The cases below likewise leave one byte too few, so
    // the check must count the whole operand.
    stops_too_long([] { emit_word(2); });
    fresh();
    buffer().position = buffer().capacity - 3;
    stops_too_long([] { emit_dword(2); });
    fresh();
    buffer().position = buffer().capacity - 2;
    stops_too_long([] { emit_raw_bytes(3, "abc"); });
}

TEST_F(CodeBufferTest, AnOffsetBeyond64KiBIsTooLong) {
    stops_too_long([] { emit_checked_word(65536); });
    EXPECT_EQ(emitted_by([] { emit_checked_word(65535); }), (Bytes{0xFF, 0xFF}));
    // A negative offset is accepted and stored as its low 16 bits, so -4 becomes 0xFFFC.
    EXPECT_EQ(emitted_by([] { emit_checked_word(-4); }), (Bytes{0xFC, 0xFF}));
}

// A temporary takes two bytes more than the size asked for, and its offset is minus the sum of the
// locals and the temporaries in use. Each allocation also emits the load of its address: -263 is
// 0xFEF9, emitted as F9 FE.
TEST_F(CodeBufferTest, TemporariesLieBelowTheLocalsAndEndWithTheStatement) {
    codegen_state.locals_size = 6;
    begin_body();
    allocate_temporary(255);  // 257 bytes below 6 bytes of locals
    EXPECT_EQ(codegen_state.temporaries.last_offset, -263);
    // The returned state is the one before this allocation, with 257 bytes in use; undo_temporary
    // needs it to go back from 269.
    const Temporaries before = allocate_temporary(10);
    EXPECT_EQ(codegen_state.temporaries.last_offset, -275);
    EXPECT_EQ(emitted(), (Bytes{op::LDADDRL, 0xF9, 0xFE, op::LDADDRL, 0xED, 0xFE}));
    undo_temporary(before);
    EXPECT_EQ(codegen_state.temporaries.in_use, 257);
    EXPECT_EQ(frame_size(), 6 + 257);  // undone entirely, its share of the maximum too

    begin_statement();
    EXPECT_EQ(codegen_state.temporaries.in_use, 0);
    allocate_temporary(20);
    // 20 + 2 bytes below 6 bytes of locals, as if the earlier temporaries had never been there.
    EXPECT_EQ(codegen_state.temporaries.last_offset, -28);
    EXPECT_EQ(frame_size(), 6 + 257);  // the largest statement decides
}

TEST_F(CodeBufferTest, AHiddenSlotSurvivesTheStatementsInsideItsConstruct) {
    codegen_state.locals_size = 4;
    begin_body();
    const int32_t before = code_position();
    const int32_t previous = reserve_hidden_slot();
    EXPECT_EQ(code_position(), before);  // its address load is dropped
    const int32_t slot = codegen_state.temporaries.last_offset;
    // The slot takes 4 bytes below the 4 bytes of locals.
    EXPECT_EQ(slot, -8);
    // Here a new statement frees only what lies below the slot, so the next 4 bytes end at -12 and
    // cannot overwrite it.
    begin_statement();
    allocate_temporary(2);
    EXPECT_EQ(codegen_state.temporaries.last_offset, -12);  // below the slot
    // Takes the value that reserve_hidden_slot returned; the statement begun after it can then use
    // the slot's bytes again.
    end_hidden_slot(previous);
    begin_statement();
    allocate_temporary(2);
    EXPECT_EQ(codegen_state.temporaries.last_offset, -8);  // the slot is free again
}

}  // namespace
}  // namespace qbx::codegen
