// Code compared with the code worked out by hand. On a difference the two are shown as listings side
// by side, the first differing line marked, so that a wrong jump or a lost operand is seen at once;
// the expected bytes stay what the test states.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "inspect/code_printer.h"

namespace qbx::test {

inline std::string side_by_side(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    const std::vector<std::string> left = inspect::code_listing(std::span<const uint8_t>(actual), true);
    const std::vector<std::string> right = inspect::code_listing(std::span<const uint8_t>(expected), true);
    constexpr size_t column = 40;
    std::string out = "compiled                                  expected\n";
    bool marked = false;
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        std::string a = i < left.size() ? left[i] : "";
        const std::string b = i < right.size() ? right[i] : "";
        const bool differs = a != b && !marked;
        marked = marked || differs;
        a.resize(std::max(a.size(), column), ' ');
        out += (differs ? "> " : "  ") + a + b + "\n";
    }
    return out;
}

inline void expect_same_code(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    if (actual != expected) ADD_FAILURE() << "the code differs:\n" << side_by_side(actual, expected);
}

}  // namespace qbx::test
