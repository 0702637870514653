// Hashing names as the scopes compare them, and a hash index over a fixed table of named rows (the
// builtins, the configuration variables).
#pragma once

#include <cstdint>

#include "symbols/symbols.h"
#include "symbols/upper_case.h"

namespace qbx::symbols {

// FNV-1a over the upper-cased bytes: names that compare_names finds equal hash alike.
constexpr uint32_t name_hash(const char* name) {
    uint32_t h = 2166136261u;
    for (const char* c = name; *c != 0; ++c) h = (h ^ upper_case(static_cast<unsigned char>(*c))) * 16777619u;
    return h;
}

// Open addressing over a power of two of slots, at most half full. A slot holds a row number plus
// one (0: empty) and the hash of the row's name, so a probe compares names only when hashes agree.
template <uint32_t Slots>
struct NameIndex {
    static_assert(Slots != 0 && (Slots & (Slots - 1)) == 0, "a power of two of slots");
    uint16_t rows[Slots] = {};
    uint32_t hashes[Slots] = {};
};

// Enters every row under its name; built when the program is compiled. Rows whose names compare
// equal are not expected.
template <uint32_t Slots, typename Row, int N>
constexpr NameIndex<Slots> make_name_index(const Row (&rows)[N]) {
    static_assert(2 * static_cast<uint32_t>(N) <= Slots && N < UINT16_MAX, "the index stays at most half full");
    NameIndex<Slots> index;
    for (int row = 0; row < N; ++row) {
        const uint32_t h = name_hash(rows[row].name);
        uint32_t slot = h & (Slots - 1);
        while (index.rows[slot] != 0) slot = (slot + 1) & (Slots - 1);
        index.rows[slot] = static_cast<uint16_t>(row + 1);
        index.hashes[slot] = h;
    }
    return index;
}

// The row named `name` (letters in any case), or nullptr.
template <uint32_t Slots, typename Row, int N>
const Row* find_in_name_index(const NameIndex<Slots>& index, const Row (&rows)[N], const char* name) {
    const uint32_t h = name_hash(name);
    for (uint32_t slot = h & (Slots - 1); index.rows[slot] != 0; slot = (slot + 1) & (Slots - 1)) {
        const Row& row = rows[index.rows[slot] - 1];
        if (index.hashes[slot] == h && compare_names(row.name, name) == 0) return &row;
    }
    return nullptr;
}

}  // namespace qbx::symbols
