// Numbers and strings written as the listing shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qbx::disassembler {

// "0x" and upper-case hexadecimal digits, at least `digits` of them.
std::string hex(uint32_t value, int digits = 4);

// Upper-case hexadecimal digits only, at least `digits` of them.
std::string hex_digits(uint32_t value, int digits);

// Bytes in double quotes with C-like escapes; a byte outside printable ASCII is written as `prefix`
// followed by `digits` hexadecimal digits.
std::string escaped(std::string_view bytes, const char* prefix, int digits);

// The bytes in double quotes, with C escapes for the quote, the backslash, \n, \r, \t and \xHH for
// every other byte outside the printable ASCII range.
std::string quoted(std::string_view bytes);

}  // namespace qbx::disassembler
