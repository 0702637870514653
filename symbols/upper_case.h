// Upper-casing as names and keys are compared: a to z become A to Z, every other byte stays.
#pragma once

#include <cstdint>

namespace qbx::symbols {

struct UpperTable {
    unsigned char of[256];
};

constexpr UpperTable make_upper_table() {
    UpperTable t{};
    for (int c = 0; c < 256; ++c)
        t.of[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    return t;
}

// A table, since names are folded byte by byte in every comparison.
inline constexpr UpperTable upper_table = make_upper_table();

constexpr unsigned char upper_case(unsigned char c) { return upper_table.of[c]; }

// upper_case on eight characters at once, the first in the lowest byte: bytes a to z lose 0x20, every
// other byte, 0x80 to 0xFF included, stays. Adding to the low seven bits of a byte never carries into
// the next byte, so each byte is tested on its own.
constexpr uint64_t upper_case_word(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101u;
    const uint64_t low_bits = x & (0x7F * ones);
    const uint64_t from_a = low_bits + (0x80 - 'a') * ones;  // top bit set from 'a' on
    const uint64_t past_z = low_bits + (0x7F - 'z') * ones;  // top bit set past 'z'
    const uint64_t lower = from_a & ~past_z & ~x & (0x80 * ones);
    return x - (lower >> 2);
}

}  // namespace qbx::symbols
