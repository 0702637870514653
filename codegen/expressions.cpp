// Constant expressions of declarations. The operands understood so far are an integer literal with
// an optional sign, a declared integer constant and a string literal; anything else is reported as
// not constant and skipped.
#include "codegen/expressions.h"

#include <cstring>

#include "diagnostics/diagnostics.h"
#include "symbols/symbols.h"

namespace qbx::codegen {

namespace {

ConstantText constant_text;

// Negation that wraps like the machine's 32-bit arithmetic.
int32_t negate(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

bool is_end_of_operand(int32_t code) { return code == source::tok::end_of_file; }

}  // namespace

int32_t constant_numeric_expression() {
    const diagnostics::Position start = source::token().position;
    bool negative = false;
    while (source::token().code == source::tok::minus || source::token().code == source::tok::plus) {
        if (source::token().code == source::tok::minus) negative = !negative;
        source::next_token();
    }
    const source::Token& t = source::token();
    if (t.code == source::tok::integer_literal) {
        const int32_t value = t.value;
        source::next_token();
        return negative ? negate(value) : value;
    }
    if (t.code == source::tok::identifier) {
        const symbols::Symbol* found = symbols::lookup_symbol(t.text);
        if (found != nullptr && (found->flags & symbols::flag::Constant) != 0 &&
            (found->type & symbols::type::integer_class) != 0 && found->kind == symbols::kind::data) {
            const int32_t value = found->value;
            source::next_token();
            return negative ? negate(value) : value;
        }
    }
    diagnostics::report(211, start, "constant expression expected");
    if (!is_end_of_operand(t.code)) source::next_token();
    return 0;
}

const ConstantText& constant_string_expression() {
    const source::Token& t = source::token();
    if (t.code == source::tok::string_literal) {
        std::memcpy(constant_text.text, t.text, static_cast<size_t>(t.length));
        constant_text.length = t.length;
        constant_text.text[t.length] = 0;
        source::next_token();
        return constant_text;
    }
    diagnostics::report_here(212, "constant string required");
    if (!is_end_of_operand(t.code)) source::next_token();
    constant_text.length = 0;
    constant_text.text[0] = 0;
    return constant_text;
}

}  // namespace qbx::codegen
