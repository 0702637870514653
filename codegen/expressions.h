// Expressions: precedence climbing over the operator table, the type rules, constant folding, and
// the operators that look like functions. Every entry leaves the value in ACC.
#pragma once

#include <cstdint>
#include <string>

#include "source/lexer.h"

namespace qbx::symbols {
struct Symbol;
}

namespace qbx::codegen {

// What an operand or partial result is.
struct Operand {
    int32_t start = 0;          // code offset where its code begins
    diagnostics::Position where;  // where it begins in the source
    uint32_t type = 0;          // boolean, integer, character or string; 0 when unknown
    uint8_t boolean_marker = 0; // 0x80: the value came from a boolean operator but is typed integer
    bool constant = false;
    int32_t size = 0;           // string length, 1 for a character, 4 for an integer
    int32_t value = 0;          // an integer or character constant
    int32_t text = 0;           // a string constant: offset of its bytes in the expression texts
};

// The text of a constant string expression, copied out of the expression texts.
struct ConstantText {
    char text[source::token_capacity + 1] = {};
    int32_t length = 0;  // cut to the capacity of `text`
    int32_t full_length = 0;  // before the cut
};

struct ExpressionState {
    bool comparison_seen = false;
    int32_t depth = 0;          // nesting of expression entries, for the nesting limit
    std::string texts;          // bytes of string constants; emptied when an outermost entry starts
    ConstantText constant;      // the last constant string expression's text
};

extern ExpressionState expression_state;
void reset_expressions();

// The nesting of expressions and statements stops here with "Nesting too deep".
constexpr int32_t nesting_limit = 400;

// The bytes of a string constant.
inline const char* constant_bytes(const Operand& o) { return expression_state.texts.data() + o.text; }

// ---- Entries -------------------------------------------------------------------------------------
uint32_t expression(Operand& result);
// Integer class, else "numeric expression expected".
uint32_t numeric_expression(Operand& result);
uint32_t numeric_expression();
// A numeric expression that must be constant; its code is dropped and the value returned.
int32_t constant_numeric_expression();
// A numeric expression after which a comparison must have been seen.
void condition();
// String class; a character becomes a one-character string.
uint32_t string_expression(Operand& result);
// A constant string; its code is dropped. "constant string required" and empty text otherwise.
const ConstantText& constant_string_expression();
// String class; a string becomes its first character.
uint32_t character_expression(Operand& result);
// Either class; a character becomes a string.
uint32_t string_or_numeric_expression(Operand& result);
// One operand, as the right side of a binary operator takes it.
uint32_t operand(Operand& result);

// A value of `and`, `or` or `<> 0` is the operand that decided it (it is marked boolean but typed
// integer). Only the operands of the other binary operators, of the unary operators and the value of
// an assignment are made 0 or 1 (TOBOOL); every other consumer (a condition, an argument, a format
// item, a return value, an iif value, a case selector) takes it as it is.
void normalize(Operand& o);

// ---- Conversions -----------------------------------------------------------------------------------
void character_to_string(Operand& o);
void string_to_character(Operand& o);

// ---- Data operands and assignment --------------------------------------------------------------------
// An identifier in operand position: data, a call, or a builtin.
uint32_t identifier_operand(Operand& result);
// The data name `variable` (current token) read as an operand.
uint32_t data_operand(symbols::Symbol& variable, Operand& result);
// An assignment to `target`, with the token after its name current. `initializer` allows only "=".
void compile_assignment(symbols::Symbol& target, bool initializer);

}  // namespace qbx::codegen
