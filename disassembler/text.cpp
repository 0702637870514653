/*
 * Turns numbers into upper-case hexadecimal and byte strings into quoted printable ASCII, with one
 * digit routine serving both.
 */
#include "disassembler/text.h"

namespace qbx::disassembler {

namespace {
constexpr char digit_chars[] = "0123456789ABCDEF";
}

std::string hex_digits(uint32_t value, int digits) {
    std::string out;
    // Runs at least once, so that zero gives "0" and not an empty string.
    do {
        out.insert(out.begin(), digit_chars[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    // `digits` is a minimum width: 0x1F with 4 gives "001F", but 0x12345 with 4 keeps all five
    // digits.
    if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
    return out;
}

std::string hex(uint32_t value, int digits) { return "0x" + hex_digits(value, digits); }

std::string escaped(std::string_view bytes, const char* prefix, int digits) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Where char is signed, byte 0xE9 would otherwise be sign-extended and print as
        // "FFFFFFE9".
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                out += c;
            } else {
                out += prefix;
                out += hex_digits(b, digits);
            }
        }
    }
    out += '"';
    return out;
}

std::string quoted(std::string_view bytes) { return escaped(bytes, "\\x", 2); }

}  // namespace qbx::disassembler
