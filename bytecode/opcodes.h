// The byte code: every opcode with its number, mnemonic and operand shape, and the command numbers.
// The compiler's emitters, the decoder and anything that runs the code read this one description.
//
// A byte in the code stream is a builtin command number (0..143, one byte), an opcode (144..247), or
// the prefix of a command number of 256 and more (248..255: 247 + n / 256, then n mod 256).
#pragma once

#include <array>
#include <cstdint>

#include "bytecode/commands.h"

namespace qbx::bytecode {

namespace op {
constexpr uint8_t PUSHLIT0 = 144, PUSHLIT1 = 145, CLRSTR = 146, CALLDLL = 147, PARAMS = 149, FRAME = 150,
                  RET = 151, HALT = 152, CALL = 153, DLLARGS = 155, POP = 156, PUSH = 157, PUSHBYTE = 158,
                  PUSHINT = 159, PUSHLONG = 160, PUSHSTR = 161, PUSHBUF = 162, PUSHCSTR = 163,
                  LDLITINT0 = 164, LDLITINT1 = 165, LDLITINTB = 166, LDLITINT = 167, LDLITINTL = 168,
                  LDINTLW = 169, LDADDRL = 170, LDINTLB = 171, LDINTGW = 172, LDINTGB = 173, LDADDRG = 174,
                  LDCHAR = 175, STRLEN = 176, LDINTIND = 178, STINTLW = 179, STINTLB = 180, STINTGW = 181,
                  STINTGB = 182, STINTIND = 185, LDLITSTR = 186, STSTR = 188, STSTRV = 189, CATSTR = 190,
                  STCHR = 191, STCHRV = 192, CATCHR = 193, SUBSTR = 194, STSUBSTR = 196, STSUBSTRV = 197,
                  CFGGETINT = 198, CFGGETSTR = 199, CFGSETINT = 200, CFGSETSTR = 201, CFGTOGGLE = 202,
                  DUP = 203, LOOPB = 204, SWAP = 205, JMP = 206, JNZ = 207, JZ = 208, JMPS = 209, JNZS = 210,
                  JZS = 211, MIN = 212, MAX = 213, INC = 214, DEC = 215, TOBOOL = 216, ABS = 217,
                  BITNOT = 218, NOT = 219, NEG = 220, MUL = 221, MOD = 222, DIV = 223, ADD = 224, SUB = 225,
                  BITAND = 226, BITXOR = 227, BITOR = 228, SHL = 229, SHR = 230, INDEX = 231, LT = 233,
                  GT = 234, GE = 235, LE = 236, LTSTR = 237, GTSTR = 238, LESTR = 239, GESTR = 240, EQ = 241,
                  NE = 242, EQSTR = 243, NESTR = 244, CALLMENU = 246, CALLMENUS = 247;

// A fixup kind of its own, never emitted as an opcode.
constexpr uint8_t FIXUP_ONLY = 148;

// Command numbers: below 144 one byte; from 256 on two bytes, the first 247 + n / 256.
constexpr int32_t one_byte_command_limit = 144;
constexpr int32_t first_opcode = 144;
constexpr int32_t command_prefix_base = 247;
constexpr int32_t first_prefix = 248;
}  // namespace op

// Shortening a jump turns its opcode into the one three numbers on, and jump threading tells the
// conditional jumps apart by these numbers.
static_assert(op::JMPS == op::JMP + 3 && op::JNZS == op::JNZ + 3 && op::JZS == op::JZ + 3);
static_assert(op::JNZ == op::JMP + 1 && op::JZ == op::JMP + 2);
static_assert(op::first_prefix == op::command_prefix_base + 1);

// What follows an opcode byte.
enum class Operands : uint8_t {
    none,
    byte,            // an unsigned byte: a capacity or a configuration number
    signed_byte,     // a literal value
    local_byte,      // a signed frame offset
    global_byte,     // a data offset 0..255
    word,            // an unsigned 16-bit count: parameter or frame bytes, an array's size
    signed_word,     // a literal value
    local_word,      // a signed 16-bit frame offset
    global_word,     // a 16-bit data offset
    dword,           // a 32-bit literal value
    code_word,       // the code offset of a proc, a menu or a dll entry record
    jump_word,       // a signed 16-bit displacement from the displacement field
    jump_byte,       // a signed 8-bit displacement from the displacement field
    local_capacity,  // a signed 16-bit frame offset, then a capacity byte
    string,          // a 16-bit length, then that many bytes
};

// The bytes an operand shape takes, the string's bytes left out.
constexpr int operand_size(Operands o) {
    switch (o) {
    case Operands::none: return 0;
    case Operands::byte:
    case Operands::signed_byte:
    case Operands::local_byte:
    case Operands::global_byte:
    case Operands::jump_byte: return 1;
    case Operands::dword: return 4;
    case Operands::local_capacity: return 3;
    default: return 2;
    }
}

struct Opcode {
    const char* mnemonic = nullptr;  // nullptr: the byte is no opcode
    Operands operands = Operands::none;
};

namespace detail {
constexpr std::array<Opcode, 256> make_opcodes() {
    std::array<Opcode, 256> t{};
    using O = Operands;
    auto set = [&t](uint8_t n, const char* m, O o) { t[n] = Opcode{m, o}; };
    set(op::PUSHLIT0, "PUSHLIT0", O::none);
    set(op::PUSHLIT1, "PUSHLIT1", O::none);
    set(op::CLRSTR, "CLRSTR", O::local_word);
    set(op::CALLDLL, "CALLDLL", O::code_word);
    set(op::PARAMS, "PARAMS", O::word);
    set(op::FRAME, "FRAME", O::word);
    set(op::RET, "RET", O::none);
    set(op::HALT, "HALT", O::none);
    set(op::CALL, "CALL", O::code_word);
    set(op::DLLARGS, "DLLARGS", O::none);
    set(op::POP, "POP", O::none);
    set(op::PUSH, "PUSH", O::none);
    set(op::PUSHBYTE, "PUSHBYTE", O::none);
    set(op::PUSHINT, "PUSHINT", O::none);
    set(op::PUSHLONG, "PUSHLONG", O::none);
    set(op::PUSHSTR, "PUSHSTR", O::none);
    set(op::PUSHBUF, "PUSHBUF", O::local_capacity);
    set(op::PUSHCSTR, "PUSHCSTR", O::local_capacity);
    set(op::LDLITINT0, "LDLITINT0", O::none);
    set(op::LDLITINT1, "LDLITINT1", O::none);
    set(op::LDLITINTB, "LDLITINTB", O::signed_byte);
    set(op::LDLITINT, "LDLITINT", O::signed_word);
    set(op::LDLITINTL, "LDLITINTL", O::dword);
    set(op::LDINTLW, "LDINTLW", O::local_word);
    set(op::LDADDRL, "LDADDRL", O::local_word);
    set(op::LDINTLB, "LDINTLB", O::local_byte);
    set(op::LDINTGW, "LDINTGW", O::global_word);
    set(op::LDINTGB, "LDINTGB", O::global_byte);
    set(op::LDADDRG, "LDADDRG", O::global_word);
    set(op::LDCHAR, "LDCHAR", O::none);
    set(op::STRLEN, "STRLEN", O::none);
    set(op::LDINTIND, "LDINTIND", O::none);
    set(op::STINTLW, "STINTLW", O::local_word);
    set(op::STINTLB, "STINTLB", O::local_byte);
    set(op::STINTGW, "STINTGW", O::global_word);
    set(op::STINTGB, "STINTGB", O::global_byte);
    set(op::STINTIND, "STINTIND", O::none);
    set(op::LDLITSTR, "LDLITSTR", O::string);
    set(op::STSTR, "STSTR", O::byte);
    set(op::STSTRV, "STSTRV", O::none);
    set(op::CATSTR, "CATSTR", O::byte);
    set(op::STCHR, "STCHR", O::byte);
    set(op::STCHRV, "STCHRV", O::none);
    set(op::CATCHR, "CATCHR", O::byte);
    set(op::SUBSTR, "SUBSTR", O::byte);
    set(op::STSUBSTR, "STSUBSTR", O::byte);
    set(op::STSUBSTRV, "STSUBSTRV", O::none);
    set(op::CFGGETINT, "CFGGETINT", O::byte);
    set(op::CFGGETSTR, "CFGGETSTR", O::byte);
    set(op::CFGSETINT, "CFGSETINT", O::byte);
    set(op::CFGSETSTR, "CFGSETSTR", O::byte);
    set(op::CFGTOGGLE, "CFGTOGGLE", O::byte);
    set(op::DUP, "DUP", O::none);
    set(op::LOOPB, "LOOPB", O::jump_byte);
    set(op::SWAP, "SWAP", O::none);
    set(op::JMP, "JMP", O::jump_word);
    set(op::JNZ, "JNZ", O::jump_word);
    set(op::JZ, "JZ", O::jump_word);
    set(op::JMPS, "JMPS", O::jump_byte);
    set(op::JNZS, "JNZS", O::jump_byte);
    set(op::JZS, "JZS", O::jump_byte);
    set(op::MIN, "MIN", O::none);
    set(op::MAX, "MAX", O::none);
    set(op::INC, "INC", O::none);
    set(op::DEC, "DEC", O::none);
    set(op::TOBOOL, "TOBOOL", O::none);
    set(op::ABS, "ABS", O::none);
    set(op::BITNOT, "BITNOT", O::none);
    set(op::NOT, "NOT", O::none);
    set(op::NEG, "NEG", O::none);
    set(op::MUL, "MUL", O::none);
    set(op::MOD, "MOD", O::none);
    set(op::DIV, "DIV", O::none);
    set(op::ADD, "ADD", O::none);
    set(op::SUB, "SUB", O::none);
    set(op::BITAND, "BITAND", O::none);
    set(op::BITXOR, "BITXOR", O::none);
    set(op::BITOR, "BITOR", O::none);
    set(op::SHL, "SHL", O::none);
    set(op::SHR, "SHR", O::none);
    set(op::INDEX, "INDEX", O::word);
    set(op::LT, "LT", O::none);
    set(op::GT, "GT", O::none);
    set(op::GE, "GE", O::none);
    set(op::LE, "LE", O::none);
    set(op::LTSTR, "LTSTR", O::none);
    set(op::GTSTR, "GTSTR", O::none);
    set(op::LESTR, "LESTR", O::none);
    set(op::GESTR, "GESTR", O::none);
    set(op::EQ, "EQ", O::none);
    set(op::NE, "NE", O::none);
    set(op::EQSTR, "EQSTR", O::none);
    set(op::NESTR, "NESTR", O::none);
    set(op::CALLMENU, "CALLMENU", O::code_word);
    set(op::CALLMENUS, "CALLMENUS", O::code_word);
    return t;
}
}  // namespace detail

// Indexed by byte value; bytes below 144 and from 248 on are command numbers, not opcodes.
inline constexpr std::array<Opcode, 256> opcodes = detail::make_opcodes();

constexpr int opcode_count() {
    int n = 0;
    for (const Opcode& o : opcodes) n += o.mnemonic != nullptr ? 1 : 0;
    return n;
}
// 104 numbers from 144 to 247, of which nine are not opcodes.
static_assert(opcode_count() == 104 - 9);
constexpr bool opcodes_in_their_range() {
    for (int i = 0; i < 256; ++i)
        if ((opcodes[static_cast<size_t>(i)].mnemonic != nullptr) != (i >= op::first_opcode && i < op::first_prefix &&
                                                                       i != 148 && i != 154 && i != 177 && i != 183 &&
                                                                       i != 184 && i != 187 && i != 195 && i != 232 &&
                                                                       i != 245))
            return false;
    return true;
}
static_assert(opcodes_in_their_range(), "opcodes lie between the one-byte commands and the prefixes");

// The two bytes (or the one) of a command number in the code stream, and back.
constexpr bool is_command_prefix(uint8_t b) { return b >= op::first_prefix; }
constexpr int32_t prefixed_command(uint8_t prefix, uint8_t low) {
    return (prefix - op::command_prefix_base) * 256 + low;
}
static_assert(prefixed_command(248, 0) == 256 && prefixed_command(252, 122) == 1402);

}  // namespace qbx::bytecode
