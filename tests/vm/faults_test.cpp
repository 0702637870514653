// Faults of the running program end the run with a message and the offset of the instruction that
// failed, never a crash: hand-made code images first, then compiled programs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bytecode/opcodes.h"
#include "tests/vm/run_fixture.h"

namespace qbx::test {
namespace {

using namespace bytecode::op;

// Runs small programs that must fail and checks three things for each: the run is not ok, the
// message matches exactly, and the offset is where the failing instruction starts. Byte images go
// straight to vm::run_code, so they can hold code that no source is needed for; sources go through
// run_source, which compiles and decodes them first. An entry other than 0 lets data stand in
// front of the first instruction.
struct FaultCase {
    const char* name;
    std::vector<uint8_t> code;
    uint32_t entry;
    const char* message;
    uint32_t offset;
};

TEST(Faults, HandMadeImagesStopWithMessageAndOffset) {
    // Jump distances count from the operand field, not from the opcode: JMP at 0 has its field at
    // 1, so 1 + 16 = 17, and JMPS at 1 gives 2 - 16 = -14. CALL takes an absolute offset. In the
    // string row bytes 0 and 1 are a length of 511, far more than the five-byte image holds, and
    // ACC = 0 points Message at it.
    const FaultCase cases[] = {
        {"invalid opcode", {LDLITINT1, 148}, 0, "invalid opcode 148", 1},
        {"jump past the end", {JMP, 0x10, 0x00}, 0, "jump outside the code (offset 17)", 0},
        {"short jump before the start", {LDLITINT0, JMPS, 0xF0}, 0, "jump outside the code (offset -14)", 1},
        {"call outside", {CALL, 0xFF, 0x00}, 0, "call outside the code (offset 255)", 0},
        {"division by zero", {LDLITINTB, 7, PUSH, LDLITINT0, DIV}, 0, "division by zero", 4},
        {"mod by zero", {LDLITINTB, 7, PUSH, LDLITINT0, MOD}, 0, "division by zero", 4},
        {"endless recursion", {CALL, 0x00, 0x00}, 0, "stack overflow", 0},
        {"array index at the count",
         {LDADDRG, 0, 0, PUSH, LDLITINTB, 3, INDEX, 3, 0, RET}, 0, "array index out of range", 6},
        {"negative array index",
         {LDADDRG, 0, 0, PUSH, LDLITINTB, 0xFF, INDEX, 3, 0, RET}, 0, "array index out of range", 6},
        {"unavailable command", {LDLITINT1, 3}, 0, "'Up' is not available in the interpreter", 1},
        {"unavailable prefixed command", {248, 0}, 0, "'GotoRow' is not available in the interpreter", 0},
        {"command without a name", {255, 255}, 0, "unknown command 2303", 0},
        {"command without its arguments", {LDLITINT1, PUSH, 250, 6}, 0, "missing argument of 'SubStr'", 2},
        {"pop of an empty stack", {POP}, 0, "stack underflow", 0},
        {"read far outside", {LDLITINTL, 0, 0, 0, 0x40, LDINTIND}, 0,
         "memory access outside any region at address 0x40000000", 5},
        {"string running past the code", {0xFF, 0x01, LDLITINT0, 248, 79}, 2,  // Message (335)
         "memory access outside any region at address 0x00000000", 3},
        {"dll call", {CALLDLL, 0, 0}, 0, "CALLDLL is not supported by the interpreter", 0},
        {"configuration variable", {CFGGETINT, 3}, 0, "CFGGETINT is not supported by the interpreter", 0},
        {"running off the end", {LDLITINT1}, 0, "execution outside the code (offset 1)", 1},
        {"operand past the end", {LDLITINT, 1}, 0, "instruction runs past the end of the code", 0},
        {"entry outside", {RET}, 5, "entry outside the code (offset 5)", 0},
    };
    for (const FaultCase& c : cases) {
        // The rows share one set of checks, so the trace is what tells a failing row from the
        // others.
        SCOPED_TRACE(c.name);
        std::string output;
        const vm::RunResult r = vm::run_code(c.code, c.entry, output);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.offset, c.offset);
    }
}

TEST(Faults, TheStepLimitStopsAnEndlessLoop) {
    const std::vector<uint8_t> code = {JMPS, 0xFF};  // field 1, 1 - 1 = 0
    vm::Options options;
    // The jump goes back to itself and has no exit, so only the limit can end this run. All 1000
    // steps are that one instruction, which is why the offset stays 0.
    options.step_limit = 1000;
    std::string output;
    const vm::RunResult r = vm::run_code(code, 0, output, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "step limit reached");
    EXPECT_EQ(r.offset, 0u);
    EXPECT_EQ(r.steps, 1000u);
}

// A separate suite name is needed because GoogleTest does not let TEST and TEST_F share one, and
// Faults above uses plain TEST.
class CompiledFaults : public RunTest {};

TEST_F(CompiledFaults, AreReportedAtTheFailingInstruction) {
    struct Case {
        const char* name;
        const char* source;
        const char* file;
        const char* message;
        uint32_t offset;
    };
    // The offsets follow from the instruction listings beside the rows, so a change in the code
    // the compiler emits moves them even when the fault is still found correctly.
    const Case cases[] = {
        // FRAME 4 (0), LDLITINT0 (3), STINTLB -4 (4), LDLITINTB 5 (6), PUSH (8), LDINTLB -4 (9), DIV (11)
        {"division", "proc Main()\n  integer a\n  a = 0\n  Message(5 / a)\nend\n", "main.s", "division by zero", 11},
        // ga at 0..7; Main at 8: FRAME 4, LDLITINTB 2 (11), STINTLB -4 (13), LDADDRG 0 (15), PUSH (18),
        // LDINTLB -4 (19), INDEX 2 (21)
        {"index", "integer ga[2]\nproc Main()\n  integer i\n  i = 2\n  Message(ga[i])\nend\n", "main.si",
         "array index out of range", 21},
        // R at 0: CALL 0, RET; Main at 4
        {"recursion", "proc R()\n  R()\nend\nproc Main()\n  R()\nend\n", "main.s", "stack overflow", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        const vm::RunResult r = run_source(c.source, output, c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.offset, c.offset);
    }
}

}  // namespace
}  // namespace qbx::test
