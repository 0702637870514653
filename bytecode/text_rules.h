// The language's rules for string values that both the compiler's constant folding and any program
// that runs the byte code apply, so that a folded constant and the value computed at run time agree:
// how two strings compare, and the text of a number in a base.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace qbx::bytecode {

// -1, 0 or 1, byte by byte on unsigned bytes; a proper prefix is smaller.
inline int32_t compare_texts(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The text of a number in a base, as `str` and the run-time conversion write it: base 10 (and any base
// outside 2 .. 36) signed decimal; other bases the unsigned 32-bit value with upper-case letters.
inline std::string number_text(int32_t value, int32_t base) {
    if (base < 2 || base > 36) base = 10;
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const bool negative = base == 10 && value < 0;
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const auto b = static_cast<uint32_t>(base);
    std::string text;
    do {
        text.insert(text.begin(), digits[magnitude % b]);
        magnitude /= b;
    } while (magnitude != 0);
    if (negative) text.insert(text.begin(), '-');
    return text;
}

}  // namespace qbx::bytecode
