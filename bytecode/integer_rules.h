// The language's integer arithmetic: 32-bit two's complement that wraps, written without undefined
// behaviour. Constant folding in the compiler and any program that runs the byte code compute with
// these, so that a folded constant and the value computed at run time agree.
#pragma once

#include <cstdint>

namespace qbx::bytecode {

constexpr int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
constexpr int32_t add(int32_t a, int32_t b) { return wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
constexpr int32_t sub(int32_t a, int32_t b) { return wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
constexpr int32_t mul(int32_t a, int32_t b) { return wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
constexpr int32_t neg(int32_t a) { return wrap(0u - static_cast<uint32_t>(a)); }

// Quotient truncated toward zero and remainder with the sign of the dividend. The divisor must not
// be 0 (the caller decides what that means); -1 is taken apart so that the smallest value divided by
// -1 wraps instead of trapping.
constexpr int32_t divide(int32_t a, int32_t b) { return b == -1 ? neg(a) : a / b; }
constexpr int32_t remainder(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// A shift count above 32 counts as 32; the value is then shifted by the count's low five bits, so 32
// and more leave it unchanged.
constexpr int32_t shift_count(int32_t count) { return (count > 32 ? 32 : count) & 31; }
constexpr int32_t shift_left(int32_t a, int32_t count) {
    return wrap(static_cast<uint32_t>(a) << shift_count(count));
}
// An arithmetic shift that copies the sign bit, written without shifting a negative value.
constexpr int32_t shift_right(int32_t a, int32_t count) {
    const int32_t n = shift_count(count);
    return a >= 0 ? a >> n : wrap(~(~static_cast<uint32_t>(a) >> n));
}

static_assert(add(INT32_MAX, 1) == INT32_MIN && sub(INT32_MIN, 1) == INT32_MAX);
static_assert(divide(INT32_MIN, -1) == INT32_MIN && remainder(INT32_MIN, -1) == 0);
static_assert(divide(-7, 2) == -3 && remainder(-7, 2) == -1);
static_assert(shift_left(1, 33) == 1 && shift_right(-8, 1) == -4 && shift_right(-8, 40) == -8);

}  // namespace qbx::bytecode
