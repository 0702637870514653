// The number syntax shared by integer literals, the -d option and numeric key codes.
#include "source/lexer.h"

namespace qbx::source {

namespace {

uint32_t digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 10);
    return 99;
}

}  // namespace

// number = blanks [sign] ( "0x" digits | digits ["h" | "b"] )
// The radix suffix counts as used as soon as it selects the radix; the digits before it are then
// read until the first character that is no digit of the radix (the suffix itself is none).
int32_t convert_number(const char* text, int32_t length, int32_t& value) {
    int32_t used = 0;
    while (used < length && (text[used] == ' ' || text[used] == '\t')) ++used;
    bool negative = false;
    if (used < length && (text[used] == '+' || text[used] == '-')) {
        negative = text[used] == '-';
        ++used;
    }
    int32_t position = used;
    uint32_t radix = 10;
    if (length - position >= 2) {
        char last = text[length - 1];
        if (text[position] == '0' && (text[position + 1] == 'x' || text[position + 1] == 'X')) {
            radix = 16;
            position += 2;
            used += 2;
        } else if (last == 'b' || last == 'B') {
            radix = 2;
            ++used;
        } else if (last == 'h' || last == 'H') {
            radix = 16;
            ++used;
        }
    }
    uint32_t result = 0;
    for (; position < length; ++position, ++used) {
        uint32_t digit = digit_value(text[position]);
        if (digit >= radix) break;
        result = result * radix + digit;
    }
    if (negative) result = 0u - result;
    value = static_cast<int32_t>(result);
    return used;
}

}  // namespace qbx::source
