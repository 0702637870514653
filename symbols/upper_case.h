// Upper-casing as names and keys are compared: a to z become A to Z, every other byte stays.
#pragma once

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

inline unsigned char upper_case(unsigned char c) { return upper_table.of[c]; }

}  // namespace qbx::symbols
