// The opcodes of the byte code. Byte values below 144 are one-byte builtin command numbers, 248..255
// prefix two-byte command numbers; every number in between that the compiler emits is named here,
// and nothing else in the compiler spells an opcode number.
#pragma once

#include <cstdint>

namespace qbx::codegen::op {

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
constexpr int32_t command_prefix_base = 247;

}  // namespace qbx::codegen::op

namespace qbx::codegen::command {
// Command numbers the compiler emits on its own, besides those taken from the builtin table.
constexpr int32_t none = -1, abs = 217, write = 274, write_line = 275, query_int = 768, query_str = 769,
                  set_int = 770, set_str = 771, toggle_int = 772, str = 780, format_str_item = 787,
                  format_int_item = 788, format_field4 = 799, format_field3 = 800, key_name = 833,
                  chr_set = 854;
}  // namespace qbx::codegen::command
