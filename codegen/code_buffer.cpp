// The code buffer: allocation, the emitters with their room checks, the one-instruction peepholes and
// the frame bookkeeping of temporary strings and hidden slots.
#include "codegen/code_buffer.h"

#include <cstring>
#include <new>

#include "bytecode/byte_order.h"
#include "codegen/opcodes.h"
#include "diagnostics/diagnostics.h"
#include "symbols/symbols.h"

namespace qbx::codegen {

// Appends byte code to one shared buffer while tracking where the latest opcode began and how much
// frame space temporary strings take. The buffer must be created before anything is emitted.
// Emitters check for room before they write, then advance the position; emit_opcode also records
// its start, which lets emit_push and callers rewrite or drop the instruction just emitted.
// Temporaries pile up during a statement and are reclaimed when the next one begins, above a base
// that hidden slots raise.
CodegenState codegen_state;

namespace {

[[noreturn]] void macro_too_long() {
    diagnostics::report_here(332, "Macro too long");
    throw diagnostics::FatalStop{};  // not reached: code 332 is fatal
}

// Makes no room check itself; the caller must have made one for every byte it puts.
void put(uint8_t value) {
    CodeBuffer& b = codegen_state.buffer;
    b.data[b.position++] = value;
}

}  // namespace

void reset_codegen() { codegen_state = CodegenState{}; }

void create_code_buffer() {
    int32_t request = code_capacity;
    while (true) {
        codegen_state.storage.reset(new (std::nothrow) uint8_t[static_cast<size_t>(request)]);
        if (codegen_state.storage) break;
        request /= 2;
        // Tested after halving, so a request at or below the smallest size is never tried.
        if (request <= smallest_code_request) {
            diagnostics::report_without_position(304, "Out of Memory");
            return;
        }
    }
    std::memset(codegen_state.storage.get(), 0, static_cast<size_t>(request));
    codegen_state.buffer = CodeBuffer{codegen_state.storage.get(), 0, -1, request};
}

void emit_byte(int32_t value) {
    if (buffer().position >= buffer().capacity) macro_too_long();
    put(static_cast<uint8_t>(value & 0xFF));
}

void emit_word(int32_t value) {
    // Both bytes must fit before the first is written, so a word is never left half emitted.
    if (buffer().position >= buffer().capacity - 1) macro_too_long();
    put(static_cast<uint8_t>(value & 0xFF));
    put(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void emit_checked_word(int32_t value) {
    // Only the upper side is checked because frame offsets are negative: -267 passes and is
    // written as F5 FE.
    if (value > 0xFFFF) macro_too_long();
    emit_word(value);
}

void emit_dword(int32_t value) {
    if (buffer().position >= buffer().capacity - 3) macro_too_long();
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) put(static_cast<uint8_t>((bits >> shift) & 0xFF));
}

void emit_opcode(uint8_t opcode) {
    const int32_t at = buffer().position;
    emit_byte(opcode);
    // Set after the byte is in, and covers the operands that follow: undoing back to this offset
    // removes the whole instruction.
    buffer().last_opcode = at;
}

void emit_command(int32_t number) {
    if (number == command::none) return;
    if (number >= 256) {
        // Command 300 becomes the prefix opcode command_prefix_base + 1 followed by the byte 44.
        emit_opcode(static_cast<uint8_t>(number / 256 + op::command_prefix_base));
        emit_byte(number % 256);
    } else {
        emit_opcode(static_cast<uint8_t>(number));
    }
}

void emit_integer_literal(int32_t value) {
    // The shortest form wins: 100 takes a one-byte operand, 200 a word, 40000 a double word.
    // emit_push relies on 0 and 1 having opcodes of their own.
    if (value == 0) {
        emit_opcode(op::LDLITINT0);
    } else if (value == 1) {
        emit_opcode(op::LDLITINT1);
    } else if (value >= -128 && value <= 127) {
        emit_opcode(op::LDLITINTB);
        emit_byte(value);
    } else if (value >= -32768 && value <= 32767) {
        emit_opcode(op::LDLITINT);
        emit_word(value);
    } else {
        emit_opcode(op::LDLITINTL);
        emit_dword(value);
    }
}

bool compiling_body() {
    const int32_t state = symbols::symbol_state.scope_state;
    return state >= symbols::construct::proc_body && state <= symbols::construct::command_map;
}

void emit_string_literal(int32_t length, const char* bytes) {
    // Outside a body the text is plain data, so only its length word and bytes are written.
    if (compiling_body()) emit_opcode(op::LDLITSTR);
    emit_word(length);
    emit_raw_bytes(length, bytes);
}

void emit_raw_bytes(int32_t length, const void* bytes) {
    if (bytes == nullptr || length <= 0) return;
    // Comparing with the room left, rather than adding length to the position, cannot overflow on
    // a huge length.
    if (length > buffer().capacity - buffer().position) macro_too_long();
    std::memcpy(buffer().data + buffer().position, bytes, static_cast<size_t>(length));
    buffer().position += length;
}

void emit_zeros(int32_t count) {
    if (count <= 0) return;
    if (count > buffer().capacity - buffer().position) macro_too_long();
    std::memset(buffer().data + buffer().position, 0, static_cast<size_t>(count));
    buffer().position += count;
}

// Overwrites bytes already emitted; neither the position nor the last opcode changes.
void patch_word(int32_t offset, int32_t value) { bytecode::put16(buffer().data + offset, static_cast<uint32_t>(value)); }

void patch_dword(int32_t offset, int32_t value) { bytecode::put32(buffer().data + offset, static_cast<uint32_t>(value)); }

int32_t last_opcode() {
    const CodeBuffer& b = buffer();
    // -1 lies outside the byte range, so it can match no opcode in a caller's comparison.
    return b.last_opcode < 0 ? -1 : b.data[b.last_opcode];
}

void undo_last_opcode() {
    CodeBuffer& b = buffer();
    if (b.last_opcode < 0) return;
    b.position = b.last_opcode;
    // The instruction before it is not known, so a second undo in a row does nothing.
    b.last_opcode = -1;
}

void reset_to(int32_t offset) {
    buffer().position = offset;
    buffer().last_opcode = -1;
}

void emit_push() {
    const int32_t last = last_opcode();
    // A literal 0 or 1 just loaded is replaced by a single push opcode, saving a byte.
    if (last == op::LDLITINT0 || last == op::LDLITINT1) {
        undo_last_opcode();
        emit_opcode(last == op::LDLITINT0 ? op::PUSHLIT0 : op::PUSHLIT1);
        return;
    }
    emit_opcode(op::PUSH);
}

void emit_integer_load(bool global, int32_t address) {
    if (global) {
        // Global offsets use an unsigned byte and local ones a signed byte, so 200 is short for a
        // global but needs a word for a local.
        if (address >= 0 && address <= 255) {
            emit_opcode(op::LDINTGB);
            emit_byte(address);
        } else {
            emit_opcode(op::LDINTGW);
            emit_checked_word(address);
        }
    } else if (address >= -128 && address <= 127) {
        emit_opcode(op::LDINTLB);
        emit_byte(address);
    } else {
        emit_opcode(op::LDINTLW);
        emit_checked_word(address);
    }
}

void emit_integer_store(bool global, int32_t address) {
    if (global) {
        if (address >= 0 && address <= 255) {
            emit_opcode(op::STINTGB);
            emit_byte(address);
        } else {
            emit_opcode(op::STINTGW);
            emit_checked_word(address);
        }
    } else if (address >= -128 && address <= 127) {
        emit_opcode(op::STINTLB);
        emit_byte(address);
    } else {
        emit_opcode(op::STINTLW);
        emit_checked_word(address);
    }
}

// There is no short form: calls.cpp overwrites this opcode in place and appends a capacity byte,
// which relies on the word operand.
void emit_address_load(bool global, int32_t address) {
    emit_opcode(global ? op::LDADDRG : op::LDADDRL);
    emit_checked_word(address);
}

void emit_variable_load(const symbols::Symbol& variable) { emit_integer_load(variable.isGlobal, variable.address); }

void emit_variable_store(const symbols::Symbol& variable) {
    emit_integer_store(variable.isGlobal, variable.address);
}

void emit_variable_address(const symbols::Symbol& variable) {
    emit_address_load(variable.isGlobal, variable.address);
}

void begin_body() {
    Temporaries& t = codegen_state.temporaries;
    t.in_use = t.maximum = t.statement_base = 0;
    codegen_state.body_started = true;
    // Keeps emit_push from folding an instruction that precedes the body.
    forget_last_opcode();
    begin_statement();
}

void begin_statement() {
    Temporaries& t = codegen_state.temporaries;
    // Space above the base is reused by each statement, while maximum keeps the body's peak.
    t.in_use = t.statement_base;
    t.fresh = false;
}

Temporaries allocate_temporary(int32_t capacity) {
    Temporaries& t = codegen_state.temporaries;
    const Temporaries before = t;
    // Two bytes are added to the capacity. With locals of 10 bytes, a first temporary of 255 lands
    // at -267 and a second at -524.
    t.in_use += capacity + 2;
    if (t.in_use > t.maximum) t.maximum = t.in_use;
    t.last_offset = -(codegen_state.locals_size + t.in_use);
    emit_opcode(op::LDADDRL);
    emit_checked_word(t.last_offset);
    t.fresh = true;
    return before;
}

Temporaries copy_into_temporary(int32_t capacity, uint8_t store) {
    emit_push();
    const Temporaries before = allocate_temporary(capacity);
    // The source address was pushed and ACC now holds the temporary's; the swap puts the
    // destination on the stack and the source in ACC, as the store expects.
    emit_opcode(op::SWAP);
    emit_opcode(store);
    emit_byte(capacity);
    return before;
}

int32_t reserve_hidden_slot() {
    const int32_t before = code_position();
    allocate_temporary(2);
    // Only the frame space is wanted, so the address load that allocate_temporary emitted is
    // discarded; last_offset still locates the slot.
    reset_to(before);
    Temporaries& t = codegen_state.temporaries;
    t.fresh = false;
    const int32_t previous = t.statement_base;
    // Raising the base keeps the slot's four bytes from being reused by later statements; the old
    // base is returned so that the caller can put it back.
    t.statement_base = t.in_use;
    return previous;
}

}  // namespace qbx::codegen
