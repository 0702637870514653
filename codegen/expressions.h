// Constant expressions as declarations need them: integer values and constant strings.
#pragma once

#include <cstdint>

#include "source/lexer.h"

namespace qbx::codegen {

// The text of the last constant string, valid until the next constant string is read.
struct ConstantText {
    char text[source::token_capacity + 1] = {};
    int32_t length = 0;
};

// A constant numeric expression starting at the current token: its value, or 0 after
// "constant expression expected". No code remains emitted.
int32_t constant_numeric_expression();
// A constant string expression; "constant string required" and an empty text when it is not one.
const ConstantText& constant_string_expression();

}  // namespace qbx::codegen
