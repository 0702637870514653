// Little-endian words and double words written into byte images: the code buffer, the output
// headers and sections, the configuration area. Written by explicit shifts, whatever the host; any
// integer value gives its low 16 or 32 bits (negative values in two's complement).
#pragma once

#include <cstdint>
#include <type_traits>

namespace qbx::codegen {

template <class Integer>
void put16(uint8_t* at, Integer value) {
    static_assert(std::is_integral_v<Integer>);
    const auto bits = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(bits & 0xFF);
    at[1] = static_cast<uint8_t>((bits >> 8) & 0xFF);
}

template <class Integer>
void put32(uint8_t* at, Integer value) {
    static_assert(std::is_integral_v<Integer>);
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
}

}  // namespace qbx::codegen
