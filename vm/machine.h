// The machine state and its memory. One 32-bit address space of bytes holds three regions:
//   0 .. code size - 1        the code image, writable, since the global variables live inside it;
//   scratch_base ..           a ring of string buffers that commands returning a string fill;
//   stack_base .. stack top   frames and the evaluation stack, growing down from the top.
// Every read and write names its address and length and is checked against the region it falls in;
// a bad access throws Fault, which the instruction loop catches once and turns into the run's
// result. Strings are a 16-bit length followed by the characters; a string literal in the code may be
// longer than 255 characters, every store cuts to a capacity of at most 255.
//
// Frames: CALL pushes 12 bytes of linkage and sets FP to the new SP, so that
//   FP + 0   the caller's FP
//   FP + 4   the return offset
//   FP + 8   the frame word: parameter bytes (PARAMS) in the low 16 bits, frame bytes (FRAME) above
//   FP + 12  the parameters, the last pushed one first
// Locals and temporaries lie below FP; the evaluation stack below them. `floor` is the lowest byte
// of the current frame: popping a word that lies at or above it is a stack underflow.
#pragma once

#include <cstdint>

#include "bytecode/commands.h"
#include <string>
#include <string_view>
#include <vector>

namespace qbx::vm {

// A fault of the running program. The loop adds the offset of the instruction.
struct Fault {
    std::string message;
};

constexpr uint32_t scratch_base = 0x80000;      // above every code image: code offsets are 16 bits
constexpr uint32_t scratch_slot_size = 257;     // a length word and 255 characters
constexpr uint32_t scratch_slots = 8;           // a command's result is copied before the eighth next one
constexpr uint32_t stack_base = 0x100000;
constexpr uint32_t max_string = bytecode::string_capacity_limit;
constexpr uint32_t linkage_size = bytecode::frame_linkage_size;
constexpr size_t pending_limit = 256;           // arguments passed and not yet taken by a command

// An argument passed with PUSHBYTE ... PUSHCSTR and not yet taken by a command.
struct Argument {
    bool is_string = false;
    int32_t number = 0;   // the value; for a string passed in a buffer, the buffer's address
    std::string text;     // the string's characters
};

struct Machine {
    std::vector<uint8_t> code;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> stack;
    uint32_t stack_top = 0;
    uint32_t next_scratch = 0;

    uint32_t pc = 0;      // offset of the instruction being carried out
    uint32_t next = 0;    // offset of the one after it, unless it jumps
    int32_t acc = 0;
    uint32_t sp = 0;
    uint32_t fp = 0;
    uint32_t floor = 0;
    uint32_t depth = 0;   // calls made from the entry body and not yet returned

    std::vector<Argument> pending;
    int32_t fill = ' ';   // third and fourth field of the next format item
    int32_t base = 0;
    std::string line;     // written with Write, not yet ended
    std::string* output = nullptr;
};

void init_machine(Machine& m, const uint8_t* code, size_t code_size, uint32_t stack_size);

// Bounds-checked access to `length` bytes at `address`.
uint8_t* at(Machine& m, uint32_t address, uint32_t length);
int32_t read32(Machine& m, uint32_t address);
void write32(Machine& m, uint32_t address, int32_t value);
uint8_t read8(Machine& m, uint32_t address);

// Strings in memory. write_string stores at most `capacity` (itself at most 255) characters.
std::string read_string(Machine& m, uint32_t address);
uint32_t string_length(Machine& m, uint32_t address);
void write_string(Machine& m, uint32_t address, std::string_view text, uint32_t capacity);
// Stores `text` (cut to 255) into the next buffer of the scratch ring and gives its address.
uint32_t scratch_string(Machine& m, std::string_view text);

// The evaluation stack.
void push(Machine& m, int32_t value);
int32_t pop(Machine& m);
int32_t top(Machine& m);

// The output: a line begun by Write, a whole line, the end of the run.
void write_text(Machine& m, std::string_view text);
void end_line(Machine& m);
void write_line(Machine& m, std::string_view text);
void finish_output(Machine& m);

// The address of the code image's byte `offset`, which must lie inside it.
uint32_t code_address(Machine& m, int64_t offset, const char* what);

}  // namespace qbx::vm
