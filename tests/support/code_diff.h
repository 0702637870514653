// Code compared with code worked out by hand as bytes, where the encoding itself is under test. On a
// difference the two are shown as listings side by side, the first differing line marked, so that a
// wrong jump or a lost operand is seen at once; the expected bytes stay what the test states.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "inspect/code_printer.h"
#include "tests/support/code_text.h"

namespace qbx::test {

inline void expect_same_code(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    if (actual == expected) return;
    const std::span<const uint8_t> a(actual), e(expected);
    ADD_FAILURE() << "the code differs:\n"
                  << side_by_side(inspect::code_listing(a, true), inspect::code_listing(a),
                                  inspect::code_listing(e));
}

}  // namespace qbx::test
