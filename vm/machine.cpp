// Memory regions, the evaluation stack and the output of the machine.
#include "vm/machine.h"

#include <algorithm>

#include "bytecode/byte_order.h"

namespace qbx::vm {

namespace {

std::string hex(uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

// The bytes of `region` starting at `start` in the address space, when [address, address + length)
// lies inside it; nullptr otherwise. Computed in 64 bits so that no sum wraps.
uint8_t* inside(std::vector<uint8_t>& region, uint32_t start, uint32_t address, uint32_t length) {
    const uint64_t a = address, end = a + length;
    if (a < start || end > uint64_t{start} + region.size()) return nullptr;
    return region.data() + (a - start);
}

}  // namespace

void init_machine(Machine& m, const uint8_t* code, size_t code_size, uint32_t stack_size) {
    m.code.assign(code, code + code_size);
    m.scratch.assign(size_t{scratch_slot_size} * scratch_slots, 0);
    m.stack.assign(stack_size, 0);
    m.stack_top = stack_base + stack_size;
    m.next_scratch = 0;
    m.sp = m.fp = m.floor = m.stack_top;
    m.depth = 0;
    m.acc = 0;
    m.pending.clear();
    m.fill = ' ';
    m.base = 0;
    m.line.clear();
}

uint8_t* at(Machine& m, uint32_t address, uint32_t length) {
    if (uint8_t* p = inside(m.code, 0, address, length)) return p;
    if (uint8_t* p = inside(m.stack, stack_base, address, length)) return p;
    if (uint8_t* p = inside(m.scratch, scratch_base, address, length)) return p;
    throw Fault{"memory access outside any region at address " + hex(address)};
}

int32_t read32(Machine& m, uint32_t address) { return bytecode::get32s(at(m, address, 4)); }
void write32(Machine& m, uint32_t address, int32_t value) { bytecode::put32(at(m, address, 4), value); }
uint8_t read8(Machine& m, uint32_t address) { return *at(m, address, 1); }

// A literal in the code may hold up to 1023 characters; variables and temporaries never more than
// 255, because every store cuts to a capacity of at most 255. Reading checks only that the whole
// string lies inside its region.
uint32_t string_length(Machine& m, uint32_t address) { return bytecode::get16(at(m, address, 2)); }

std::string read_string(Machine& m, uint32_t address) {
    const uint32_t length = string_length(m, address);
    const uint8_t* p = at(m, address, 2 + length) + 2;
    return std::string(reinterpret_cast<const char*>(p), length);
}

void write_string(Machine& m, uint32_t address, std::string_view text, uint32_t capacity) {
    const auto length = static_cast<uint32_t>(std::min<size_t>(text.size(), std::min(capacity, max_string)));
    uint8_t* p = at(m, address, 2 + length);
    bytecode::put16(p, length);
    std::copy_n(text.begin(), length, p + 2);
}

uint32_t scratch_string(Machine& m, std::string_view text) {
    const uint32_t address = scratch_base + m.next_scratch * scratch_slot_size;
    m.next_scratch = (m.next_scratch + 1) % scratch_slots;
    write_string(m, address, text, max_string);
    return address;
}

void push(Machine& m, int32_t value) {
    if (m.sp < stack_base + 4) throw Fault{"stack overflow"};
    m.sp -= 4;
    write32(m, m.sp, value);
}

int32_t pop(Machine& m) {
    if (uint64_t{m.sp} + 4 > m.floor) throw Fault{"stack underflow"};
    const int32_t value = read32(m, m.sp);
    m.sp += 4;
    return value;
}

int32_t top(Machine& m) {
    if (uint64_t{m.sp} + 4 > m.floor) throw Fault{"stack underflow"};
    return read32(m, m.sp);
}

void write_text(Machine& m, std::string_view text) { m.line += text; }

void end_line(Machine& m) {
    *m.output += m.line;
    *m.output += '\n';
    m.line.clear();
}

// A message is a line of its own: a line that Write began is ended first.
void write_line(Machine& m, std::string_view text) {
    if (!m.line.empty()) end_line(m);
    *m.output += text;
    *m.output += '\n';
}

void finish_output(Machine& m) {
    if (!m.line.empty()) end_line(m);
}

uint32_t code_address(Machine& m, int64_t offset, const char* what) {
    if (offset < 0 || offset >= static_cast<int64_t>(m.code.size()))
        throw Fault{std::string(what) + " outside the code (offset " + std::to_string(offset) + ")"};
    return static_cast<uint32_t>(offset);
}

}  // namespace qbx::vm
