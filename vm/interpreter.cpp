// The instruction loop: fetch the byte at the next offset, carry out the opcode or the command it
// starts, until the entry body returns, the program halts or a fault stops it.
//
// Decided meanings where the instruction table leaves room:
//   - jumps: destination = offset of the displacement field + displacement; CALL takes the code
//     offset itself; a destination outside the code is a fault;
//   - LOOPB: the count on top of the stack is decremented; while it stays above 0 the loop jumps back,
//     otherwise the count is popped (the compiler skips a count of 0 with JZS; a negative count runs
//     the command once);
//   - INDEX n: the index in ACC counts from 0 and must be below n, the array's element count; the
//     result is the array's address + 4 * index;
//   - DIV and MOD by 0 are faults; the smallest integer divided by -1 wraps;
//   - STSTRV, STCHRV and STSUBSTRV take the capacity from ACC, limited to 0 .. 255;
//   - string stores cut the string to the capacity; SUBSTR and STSUBSTR follow string_rules.h;
//   - POP takes the top of the stack back into ACC: a value pushed before clean-up statements is what
//     the body returns, and the width pushed before a format item's fields is the item's width again;
//     where the code does not need the value (the end of a `case` clause) it is simply dropped;
//   - RET discards whatever the body left on the evaluation stack, then the linkage and the parameter
//     bytes that PARAMS recorded; RET from the entry body ends the run;
//   - dll calls, configuration variables and menus are outside the interpreter: a fault naming them.
#include <algorithm>

#include "bytecode/byte_order.h"
#include "bytecode/file_layout.h"
#include "bytecode/integer_rules.h"
#include "bytecode/opcodes.h"
#include "inspect/text.h"
#include "vm/commands.h"
#include "vm/machine.h"
#include "vm/string_rules.h"
#include "vm/vm.h"

namespace qbx::vm {

namespace {

using namespace bytecode::op;
namespace ir = bytecode;

constexpr uint32_t min_stack = 64;
constexpr uint32_t max_stack = 256u << 20;  // the region must end well inside the 32-bit space

// Operands of the current instruction, read at m.next, which moves past them.
uint8_t fetch8(Machine& m) {
    if (m.next >= m.code.size()) throw Fault{"instruction runs past the end of the code"};
    return m.code[m.next++];
}
int32_t fetch8s(Machine& m) { return static_cast<int8_t>(fetch8(m)); }
int32_t fetch16(Machine& m) {
    const uint8_t low = fetch8(m);
    return low | fetch8(m) << 8;
}
int32_t fetch16s(Machine& m) { return static_cast<int16_t>(static_cast<uint16_t>(fetch16(m))); }
int32_t fetch32(Machine& m) {
    const auto low = static_cast<uint32_t>(fetch16(m));
    return static_cast<int32_t>(low | static_cast<uint32_t>(fetch16(m)) << 16);
}

uint32_t address(int32_t value) { return static_cast<uint32_t>(value); }
uint32_t frame_slot(Machine& m, int32_t offset) { return m.fp + static_cast<uint32_t>(offset); }

// Jumps count from their displacement field, which the operand fetch has just passed.
void jump(Machine& m, int32_t displacement, uint32_t field_size) {
    m.next = code_address(m, int64_t{m.next} - field_size + displacement, "jump");
}

uint32_t capacity_in_acc(Machine& m) { return static_cast<uint32_t>(std::clamp<int32_t>(m.acc, 0, 255)); }

std::string string_at_acc(Machine& m) { return read_string(m, address(m.acc)); }

void pass(Machine& m, Argument a) {
    if (m.pending.size() >= pending_limit) throw Fault{"too many arguments passed and not taken"};
    m.pending.push_back(std::move(a));
}

void pass_number(Machine& m, int32_t value) { pass(m, Argument{false, value, {}}); }

// PUSHBUF and PUSHCSTR: the string at ACC copied into the frame temporary, which is passed.
void pass_copy(Machine& m) {
    const uint32_t slot = frame_slot(m, fetch16s(m));
    const uint32_t capacity = fetch8(m);
    write_string(m, slot, string_at_acc(m), capacity);
    pass(m, Argument{true, static_cast<int32_t>(slot), read_string(m, slot)});
}

void call(Machine& m, uint32_t target) {
    push(m, 0);  // the frame word, filled by PARAMS and FRAME
    push(m, static_cast<int32_t>(m.next));
    push(m, static_cast<int32_t>(m.fp));
    m.fp = m.floor = m.sp;
    ++m.depth;
    m.next = target;
}

uint32_t frame_word(Machine& m) { return static_cast<uint32_t>(read32(m, m.fp + 8)); }

void frame(Machine& m, uint32_t bytes) {
    if (m.fp < stack_base + bytes) throw Fault{"stack overflow"};
    m.sp = m.floor = m.fp - bytes;
    std::fill_n(at(m, m.sp, bytes), bytes, uint8_t{0});
    write32(m, m.fp + 8, static_cast<int32_t>((frame_word(m) & 0xFFFF) | bytes << 16));
}

// False when the entry body returns.
bool ret(Machine& m) {
    if (m.depth == 0) return false;
    const uint32_t word = frame_word(m);
    const auto back = read32(m, m.fp + 4);
    const auto caller = address(read32(m, m.fp));
    const uint64_t sp = uint64_t{m.fp} + linkage_size + (word & 0xFFFF);
    if (sp > m.stack_top) throw Fault{"stack underflow"};
    if (caller < stack_base || uint64_t{caller} + linkage_size > m.stack_top || caller < sp)
        throw Fault{"frame linkage damaged"};
    m.sp = static_cast<uint32_t>(sp);
    m.fp = caller;
    m.floor = m.fp - std::min(m.fp - stack_base, frame_word(m) >> 16);
    --m.depth;
    m.next = code_address(m, back, "return");
    return true;
}

int32_t truth(bool b) { return b ? 1 : 0; }

// Binary operators: the left operand is popped, the right one is in ACC.
int32_t integer_operation(Machine& m, uint8_t opcode, int32_t l, int32_t r) {
    switch (opcode) {
    case MUL: return ir::mul(l, r);
    case ADD: return ir::add(l, r);
    case SUB: return ir::sub(l, r);
    case DIV:
    case MOD:
        if (r == 0) throw Fault{"division by zero"};
        return opcode == DIV ? ir::divide(l, r) : ir::remainder(l, r);
    case BITAND: return l & r;
    case BITXOR: return l ^ r;
    case BITOR: return l | r;
    case SHL: return ir::shift_left(l, r);
    case SHR: return ir::shift_right(l, r);
    case MIN: return std::min(l, r);
    case MAX: return std::max(l, r);
    case LT: return truth(l < r);
    case GT: return truth(l > r);
    case GE: return truth(l >= r);
    case LE: return truth(l <= r);
    case EQ: return truth(l == r);
    case NE: return truth(l != r);
    default: break;
    }
    // Only the string comparisons are left.
    const int32_t c = compare(read_string(m, address(l)), read_string(m, address(r)));
    switch (opcode) {
    case LTSTR: return truth(c < 0);
    case GTSTR: return truth(c > 0);
    case LESTR: return truth(c <= 0);
    case GESTR: return truth(c >= 0);
    case EQSTR: return truth(c == 0);
    default: return truth(c != 0);
    }
}

// One instruction; false when the run ends.
bool step(Machine& m) {
    code_address(m, m.pc, "execution");
    const uint8_t opcode = fetch8(m);
    if (opcode < first_opcode) {
        run_command(m, opcode);
        return true;
    }
    if (bytecode::is_command_prefix(opcode)) {
        run_command(m, bytecode::prefixed_command(opcode, fetch8(m)));
        return true;
    }
    switch (opcode) {
    case PUSHLIT0: push(m, 0); break;
    case PUSHLIT1: push(m, 1); break;
    case CLRSTR: write_string(m, frame_slot(m, fetch16s(m)), {}, 0); break;
    case PARAMS: {
        const auto bytes = static_cast<uint32_t>(fetch16(m));
        write32(m, m.fp + 8, static_cast<int32_t>((frame_word(m) & 0xFFFF0000u) | bytes));
        break;
    }
    case FRAME: frame(m, static_cast<uint32_t>(fetch16(m))); break;
    case RET: return ret(m);
    case HALT: return false;
    case CALL: call(m, code_address(m, fetch16(m), "call")); break;
    case POP: m.acc = pop(m); break;
    case PUSH: push(m, m.acc); break;
    case PUSHBYTE: pass_number(m, m.acc & 0xFF); break;
    case PUSHINT: pass_number(m, static_cast<int16_t>(static_cast<uint16_t>(m.acc & 0xFFFF))); break;
    case PUSHLONG: pass_number(m, m.acc); break;
    case PUSHSTR: pass(m, Argument{true, m.acc, string_at_acc(m)}); break;
    case PUSHBUF:
    case PUSHCSTR: pass_copy(m); break;
    case LDLITINT0: m.acc = 0; break;
    case LDLITINT1: m.acc = 1; break;
    case LDLITINTB: m.acc = fetch8s(m); break;
    case LDLITINT: m.acc = fetch16s(m); break;
    case LDLITINTL: m.acc = fetch32(m); break;
    case LDINTLW: m.acc = read32(m, frame_slot(m, fetch16s(m))); break;
    case LDINTLB: m.acc = read32(m, frame_slot(m, fetch8s(m))); break;
    case LDADDRL: m.acc = static_cast<int32_t>(frame_slot(m, fetch16s(m))); break;
    case LDINTGW: m.acc = read32(m, address(fetch16(m))); break;
    case LDINTGB: m.acc = read32(m, fetch8(m)); break;
    case LDADDRG: m.acc = fetch16(m); break;
    case LDCHAR: m.acc = read8(m, address(m.acc)); break;
    case STRLEN: m.acc = static_cast<int32_t>(string_length(m, address(m.acc))); break;
    case LDINTIND: m.acc = read32(m, address(m.acc)); break;
    case STINTLW: write32(m, frame_slot(m, fetch16s(m)), m.acc); break;
    case STINTLB: write32(m, frame_slot(m, fetch8s(m)), m.acc); break;
    case STINTGW: write32(m, address(fetch16(m)), m.acc); break;
    case STINTGB: write32(m, fetch8(m), m.acc); break;
    case STINTIND: write32(m, address(pop(m)), m.acc); break;
    case LDLITSTR: {
        m.acc = static_cast<int32_t>(m.next);
        const auto length = static_cast<uint32_t>(fetch16(m));
        if (m.next + length > m.code.size()) throw Fault{"instruction runs past the end of the code"};
        m.next += length;
        break;
    }
    case STSTR: {
        const uint32_t capacity = fetch8(m);
        const uint32_t dest = address(pop(m));
        write_string(m, dest, string_at_acc(m), capacity);
        m.acc = static_cast<int32_t>(dest);
        break;
    }
    case STSTRV:
    case STCHRV: {
        const int32_t value = pop(m);
        const uint32_t dest = address(pop(m));
        const std::string text = opcode == STSTRV ? read_string(m, address(value))
                                                  : std::string(1, static_cast<char>(value & 0xFF));
        write_string(m, dest, text, capacity_in_acc(m));
        m.acc = static_cast<int32_t>(dest);
        break;
    }
    case CATSTR:
    case STCHR:
    case CATCHR: {
        const uint32_t capacity = fetch8(m);
        const uint32_t dest = address(pop(m));
        std::string text = opcode == STCHR ? std::string() : read_string(m, dest);
        if (opcode == CATSTR)
            text += string_at_acc(m);
        else
            text += static_cast<char>(m.acc & 0xFF);
        write_string(m, dest, text, capacity);
        m.acc = static_cast<int32_t>(dest);
        break;
    }
    case SUBSTR: {
        const uint32_t capacity = fetch8(m);
        const int32_t length = pop(m);
        const int32_t start = pop(m);
        const uint32_t source = address(pop(m));
        write_string(m, address(m.acc), substring(read_string(m, source), start, length), capacity);
        break;
    }
    case STSUBSTR:
    case STSUBSTRV: {
        const uint32_t value = address(opcode == STSUBSTR ? m.acc : pop(m));
        const uint32_t capacity = opcode == STSUBSTR ? fetch8(m) : capacity_in_acc(m);
        const uint32_t dest = address(pop(m));
        const int32_t length = pop(m);
        const int32_t start = pop(m);
        write_string(m, dest, replace(read_string(m, dest), start, length, read_string(m, value)), capacity);
        m.acc = static_cast<int32_t>(dest);
        break;
    }
    case DUP: push(m, top(m)); break;
    case LOOPB: {
        const int32_t displacement = fetch8s(m);
        const int32_t count = ir::sub(pop(m), 1);
        if (count > 0) {
            push(m, count);
            jump(m, displacement, 1);
        }
        break;
    }
    case SWAP: {
        const int32_t t = pop(m);
        push(m, m.acc);
        m.acc = t;
        break;
    }
    case JMP: jump(m, fetch16s(m), 2); break;
    case JMPS: jump(m, fetch8s(m), 1); break;
    case JNZ:
    case JZ:
    case JNZS:
    case JZS: {
        const bool is_short = opcode == JNZS || opcode == JZS;
        const int32_t displacement = is_short ? fetch8s(m) : fetch16s(m);
        if ((m.acc != 0) == (opcode == JNZ || opcode == JNZS)) jump(m, displacement, is_short ? 1 : 2);
        break;
    }
    case INC: m.acc = ir::add(m.acc, 1); break;
    case DEC: m.acc = ir::sub(m.acc, 1); break;
    case TOBOOL: m.acc = truth(m.acc != 0); break;
    case ABS: m.acc = m.acc < 0 ? ir::neg(m.acc) : m.acc; break;
    case BITNOT: m.acc = ~m.acc; break;
    case NOT: m.acc = truth(m.acc == 0); break;
    case NEG: m.acc = ir::neg(m.acc); break;
    case INDEX: {
        const int32_t count = fetch16(m);
        const uint32_t array = address(pop(m));
        if (m.acc < 0 || m.acc >= count) throw Fault{"array index out of range"};
        m.acc = static_cast<int32_t>(array + 4 * static_cast<uint32_t>(m.acc));
        break;
    }
    case MUL: case MOD: case DIV: case ADD: case SUB: case BITAND: case BITXOR: case BITOR: case SHL:
    case SHR: case MIN: case MAX: case LT: case GT: case GE: case LE: case EQ: case NE: case LTSTR:
    case GTSTR: case LESTR: case GESTR: case EQSTR: case NESTR: {
        const int32_t left_operand = pop(m);
        m.acc = integer_operation(m, opcode, left_operand, m.acc);
        break;
    }
    default: {
        const char* name = bytecode::opcodes[opcode].mnemonic;
        if (name == nullptr) throw Fault{"invalid opcode " + std::to_string(opcode)};
        throw Fault{std::string(name) + " is not supported by the interpreter"};
    }
    }
    return true;
}

using inspect::same_name;

}  // namespace

std::optional<uint32_t> entry_offset(const inspect::MacroFile& file, std::string_view entry) {
    if (entry.empty()) {
        const int32_t main = file.header.hooks[0];
        if (main < 0) return std::nullopt;
        return static_cast<uint32_t>(main);
    }
    for (const inspect::Public& p : file.publics)
        if (same_name(p.name, entry) && p.code_offset != bytecode::absent_offset16) return p.code_offset;
    return std::nullopt;
}

RunResult run_code(std::span<const uint8_t> code, uint32_t entry, std::string& output, const Options& options) {
    Machine m;
    init_machine(m, code.data(), code.size(), std::clamp(options.stack_size, min_stack, max_stack));
    m.output = &output;
    RunResult result;
    try {
        // The entry body gets a frame like any other; its RET ends the run instead of returning.
        call(m, code_address(m, entry, "entry"));
        m.depth = 0;
        for (;;) {
            m.pc = m.next;
            if (result.steps >= options.step_limit) throw Fault{"step limit reached"};
            ++result.steps;
            if (!step(m)) break;
        }
        result.ok = true;
    } catch (const Fault& fault) {
        result.message = fault.message;
        result.offset = m.pc;
    }
    finish_output(m);
    return result;
}

RunResult run(const inspect::MacroFile& file, std::string_view entry, std::string& output, const Options& options) {
    const std::optional<uint32_t> offset = entry_offset(file, entry);
    if (!offset) {
        RunResult result;
        result.message = entry.empty() ? "the file has no Main" : "no public proc '" + std::string(entry) + "'";
        return result;
    }
    return run_code(file.code, *offset, output, options);
}

}  // namespace qbx::vm
