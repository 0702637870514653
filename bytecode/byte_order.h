// Little-endian words and double words in byte images: the code, the headers and sections of the
// compiled files, the configuration area. Written and read by explicit shifts, whatever the host; a
// writer takes any integer and stores its low 16 or 32 bits (negative values in two's complement).
#pragma once

#include <cstdint>
#include <type_traits>

namespace qbx::bytecode {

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

constexpr uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
constexpr int16_t get16s(const uint8_t* at) { return static_cast<int16_t>(get16(at)); }

constexpr uint32_t get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
constexpr int32_t get32s(const uint8_t* at) { return static_cast<int32_t>(get32(at)); }

}  // namespace qbx::bytecode
