// The code buffer and its primitive emitters: the one image into which global data and the code of
// every body are written, in emission order, with the peepholes that look back one instruction and
// the bookkeeping of a body's frame and temporary strings.
#pragma once

#include <cstdint>
#include <memory>

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::codegen {

constexpr int32_t code_capacity = 65504;
// A failed allocation halves the request; a request halved to this or less gives up.
constexpr int32_t smallest_code_request = 16;

struct CodeBuffer {
    uint8_t* data = nullptr;
    int32_t position = 0;      // where the next byte goes; the length emitted so far
    int32_t last_opcode = -1;  // offset of the last opcode that a peephole may look at, or -1
    int32_t capacity = 0;
};

// The temporary strings of the body being compiled; a copy is kept so that one allocation can be undone.
struct Temporaries {
    int32_t in_use = 0;          // bytes allocated in the current statement, below the locals
    int32_t maximum = 0;         // the most that in_use reached in this body
    int32_t statement_base = 0;  // what in_use restarts from with every statement
    int32_t last_offset = 0;     // frame offset of the latest temporary
    bool fresh = false;          // ACC holds the address of a temporary just allocated
};

struct CodegenState {
    CodeBuffer buffer;
    std::unique_ptr<uint8_t[]> storage;  // the main buffer's bytes
    bool body_started = false;           // some body (or key assignment) was compiled
    int32_t body_start = 0;              // code offset where the current body begins
    int32_t body_length = 0;             // its length once it is closed
    int32_t locals_size = 0;             // bytes of locals declared in the current body
    Temporaries temporaries;
};

extern CodegenState codegen_state;

// Drops the code buffer and every value of the frame.
void reset_codegen();
// Allocates the code buffer, halving a request that fails; "Out of Memory" when nothing is left.
void create_code_buffer();

inline CodeBuffer& buffer() { return codegen_state.buffer; }
inline int32_t code_position() { return codegen_state.buffer.position; }

// ---- Emitters ------------------------------------------------------------------------------------
// Each checks the room left first and stops with "Macro too long" rather than write past the end.
void emit_byte(int32_t value);
void emit_word(int32_t value);
// A word that must be an offset into the image: a value beyond 65535 means the image outgrew what
// 16-bit operands reach.
void emit_checked_word(int32_t value);
void emit_dword(int32_t value);
void emit_opcode(uint8_t opcode);
// A builtin command number: nothing for -1, one byte below 256, two bytes from 256 on.
void emit_command(int32_t number);
void emit_integer_literal(int32_t value);
// Inside a body the bytes are preceded by LDLITSTR; as global data they are only the length and bytes.
void emit_string_literal(int32_t length, const char* bytes);
void emit_raw_bytes(int32_t length, const void* bytes);
// Zero bytes, as global data is laid down.
void emit_zeros(int32_t count);
// Overwrite bytes emitted earlier (a value known only later, an initialiser of global data).
void patch_word(int32_t offset, int32_t value);
void patch_dword(int32_t offset, int32_t value);

// The last opcode that may be looked at, or -1.
int32_t last_opcode();
void undo_last_opcode();
// Discards everything emitted from `offset` on.
void reset_to(int32_t offset);
// A join point: no peephole may reach back across it.
inline void forget_last_opcode() { codegen_state.buffer.last_opcode = -1; }

// PUSH, folded into PUSHLIT0 or PUSHLIT1 after a literal 0 or 1.
void emit_push();

// ---- Variables -----------------------------------------------------------------------------------
// The value of an integer slot: global data offset or frame offset, byte form where it fits.
void emit_integer_load(bool global, int32_t address);
void emit_integer_store(bool global, int32_t address);
// The address of a string, an array or a register slot.
void emit_address_load(bool global, int32_t address);
void emit_variable_load(const symbols::Symbol& variable);
void emit_variable_store(const symbols::Symbol& variable);
void emit_variable_address(const symbols::Symbol& variable);

// ---- Frame and temporaries -----------------------------------------------------------------------
void begin_body();
// Whether code is being compiled into a body (proc, key definition, menu, command map), where string
// literals are loaded with LDLITSTR and a one-character literal is a character.
bool compiling_body();
void begin_statement();
// Allocates a temporary string of capacity c below the locals and loads its address into ACC;
// returns the values before, which undo_temporary puts back when the code is thrown away. Each
// caller keeps its own copy: a fold can undo an allocation after others were made and undone
// inside it (a folded `str` inside a folded concatenation).
Temporaries allocate_temporary(int32_t capacity);
inline void undo_temporary(const Temporaries& before) { codegen_state.temporaries = before; }
// The string or character at ACC copied into a new temporary of capacity c (PUSH, the temporary's
// address, SWAP, `store` c: STSTR or STCHR), whose address is left in ACC; returns as allocate_temporary.
Temporaries copy_into_temporary(int32_t capacity, uint8_t store);
// Keeps a 4-byte slot alive across the statements of a construct; returns the statement base to
// restore when the construct ends. The slot's frame offset is temporaries.last_offset.
int32_t reserve_hidden_slot();
inline void end_hidden_slot(int32_t previous_base) { codegen_state.temporaries.statement_base = previous_base; }
// The frame bytes a body's FRAME instruction reserves.
inline int32_t frame_size() { return codegen_state.locals_size + codegen_state.temporaries.maximum; }

}  // namespace qbx::codegen
