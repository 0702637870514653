// Numbers, strings and names as the tools that read compiled files show and compare them, and the
// reading of a compiled file from disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::inspect {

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

// Names of the language compared as it compares them: without regard to the case of ASCII letters.
bool same_name(std::string_view a, std::string_view b);

// The whole file `name`. False with `problem` set ("is a directory", the system's reason, "read
// error") when it cannot be read.
bool read_file(const std::string& name, std::vector<uint8_t>& bytes, std::string& problem);

// What a tool says of a file the decoder refused: "damaged at offset 0x0012: MESSAGE".
std::string damage_text(uint32_t offset, const std::string& message);

}  // namespace qbx::inspect
