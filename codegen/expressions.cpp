// The expression compiler: precedence climbing over the operator table, type checks as it goes,
// constant folding of everything known at compile time, and code for the rest, leaving the value in ACC.
#include "codegen/expressions.h"

#include <algorithm>
#include <cstring>

#include "bytecode/integer_rules.h"
#include "bytecode/text_rules.h"
#include "codegen/code_buffer.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "declarations/config.h"
#include "diagnostics/diagnostics.h"
#include "keys/key_names.h"
#include "source/files.h"
#include "symbols/symbols.h"

namespace qbx::codegen {

namespace tok = source::tok;
using bytecode::compare_texts;
using bytecode::number_text;
using diagnostics::Position;

// State shared by the whole expression compiler. Operands keep string constants as offsets into
// `texts`, so that buffer may only grow while an outer expression is still being compiled.
ExpressionState expression_state;

void reset_expressions() { expression_state = ExpressionState{}; }

namespace {

// ---- The operator table ------------------------------------------------------------------------------
namespace flags {
// The low five bits hold the precedence, where a smaller number binds tighter. The `boolean` bit
// is also the value stored in an operand's `boolean_marker`.
constexpr uint8_t binary = 0x20, unary = 0x40, boolean = 0x80, precedence = 0x1F;
}

// An opcode of 0 on a binary row means that no single instruction does the job: `in`, `and`, `or`
// and `=` are dealt with by name in compile_binary.
struct OperatorRow {
    uint8_t flags;
    uint8_t opcode;
};

// Indexed by token code; tokens 27 and above have no row.
constexpr OperatorRow operators[27] = {
    {0, 0},                                        // 0
    {0, 0},                                        // 1 identifier
    {1, 0},                                        // 2 [
    {1, 0},                                        // 3 (
    {2 | flags::unary, op::BITNOT},                // 4 ~
    {2 | flags::unary | flags::boolean, op::NOT},  // 5 not
    {3 | flags::binary, op::MOD},                  // 6 mod
    {3 | flags::binary, op::DIV},                  // 7 /
    {3 | flags::binary, op::MUL},                  // 8 *
    {5 | flags::binary | flags::unary, op::SUB},   // 9 -
    {5 | flags::binary | flags::unary, op::ADD},   // 10 +
    {6 | flags::binary, op::SHR},                  // 11 shr
    {6 | flags::binary, op::SHL},                  // 12 shl
    {7 | flags::binary | flags::boolean, op::GT},  // 13 >
    {7 | flags::binary | flags::boolean, op::GE},  // 14 >=
    {7 | flags::binary | flags::boolean, op::LE},  // 15 <=
    {7 | flags::binary | flags::boolean, op::LT},  // 16 <
    {8 | flags::binary | flags::boolean, op::NE},  // 17 <>
    {8 | flags::binary | flags::boolean, op::EQ},  // 18 ==
    {9 | flags::binary, op::BITAND},               // 19 &
    {10 | flags::binary, op::BITXOR},              // 20 ^
    {11 | flags::binary, op::BITOR},               // 21 |
    {12 | flags::binary, 0},                       // 22 in
    {13 | flags::binary | flags::boolean, 0},      // 23 and
    {14 | flags::binary | flags::boolean, 0},      // 24 or
    {15 | flags::binary, 0},                       // 25 =
    {16, 0},                                       // 26 ,
};

// A code outside the table gives an empty row, so is_binary is false for it and the operator loops
// stop there instead of reading past the array.
OperatorRow row_of(int32_t code) { return code >= 0 && code < 27 ? operators[code] : OperatorRow{0, 0}; }
// `-` and `+` carry both the binary and the unary flag, so the answer is meaningful only where an
// operand has just ended.
bool is_binary(int32_t code) { return (row_of(code).flags & flags::binary) != 0; }
int precedence(int32_t code) { return row_of(code).flags & flags::precedence; }

// Mask for comparing the classes of two types. Types whose bits agree here can meet in `in` and
// `iif`, so a character goes with a string although the types differ.
constexpr uint32_t class_bits = 0x30;
bool integer_class(uint32_t t) { return (t & symbols::type::integer_class) != 0; }
bool string_class(uint32_t t) { return (t & symbols::type::string_class) != 0; }

int32_t current() { return source::token().code; }
Position here() { return source::token().position; }

// Does not return: the throw ends the compilation of the expression, so callers need no path for a
// wrong type after it.
[[noreturn]] void type_mismatch(Position at) {
    diagnostics::report(302, at, "type mismatch error");
    throw diagnostics::FatalStop{};
}

// 32-bit arithmetic that wraps like the machine's.
using bytecode::add;
using bytecode::mul;
using bytecode::neg;
using bytecode::sub;

// Every expression entry keeps the fresh-temporary flag of its caller and counts its depth.
struct Entry {
    bool fresh;
    explicit Entry() : fresh(codegen_state.temporaries.fresh) {
        // Cleared at the outermost entry only. A nested expression must keep the bytes, because
        // operands of the enclosing one still hold offsets into them.
        if (expression_state.depth == 0) expression_state.texts.clear();
        if (++expression_state.depth > nesting_limit) diagnostics::report_here(349, "Nesting too deep");
        // A nested value must not be appended to the caller's temporary. In `a + (b + c)` the
        // inner `+` has to see false here and make its own copy of b, or it would take b's own
        // bytes for a temporary.
        codegen_state.temporaries.fresh = false;
    }
    ~Entry() {
        --expression_state.depth;
        // The caller's flag comes back, whatever the nested expression left behind. For `(a + b) +
        // c` it is false again after the bracket, so the outer `+` copies the bracketed result
        // into a second temporary.
        codegen_state.temporaries.fresh = fresh;
    }
    // A copy would count the depth down twice and restore the flag at the wrong moment.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
};

// One level of operand nesting (unary chains, parentheses) without the entry's flag handling.
struct Depth {
    Depth() {
        // Uses the same counter as Entry, so one level of parentheses costs two: one for the
        // operand and one for the expression inside it.
        if (++expression_state.depth > nesting_limit) diagnostics::report_here(349, "Nesting too deep");
    }
    ~Depth() { --expression_state.depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
};

// ---- Constants -----------------------------------------------------------------------------------------
int32_t store_text(const char* bytes, int32_t length) {
    // The offset is returned rather than a pointer, since a later append may move the buffer.
    const auto at = static_cast<int32_t>(expression_state.texts.size());
    expression_state.texts.append(bytes, static_cast<size_t>(length));
    return at;
}

// Replaces everything emitted since `o.start` by one literal. For `2 + 3` the left operand starts
// at the literal 2, so that literal, the push and the literal 3 all go and a single 5 remains.
// Code that is still needed must therefore not lie behind `o.start`.
void make_integer_constant(Operand& o, int32_t value, uint32_t type) {
    reset_to(o.start);
    emit_integer_literal(value);
    o.constant = true;
    o.value = value;
    o.type = type;
    // The size of an integer; callers that make a character constant set it to 1 afterwards.
    o.size = 4;
    o.boolean_marker = 0;
}

// A string constant of these bytes, emitted as one literal in place of the operand's code.
void make_string_constant(Operand& o, const char* bytes, int32_t length) {
    reset_to(o.start);
    // The text is stored before the literal is emitted, because constant_bytes finds the bytes
    // through `o.text`.
    o.text = store_text(bytes, length);
    o.size = length;
    o.type = symbols::type::string;
    o.constant = true;
    emit_string_literal(length, constant_bytes(o));
}

// The bytes of a constant of the string class: a character counts as a one-character string, kept
// in the caller's byte.
std::string_view text_of(const Operand& o, char& one) {
    // The view for a character points at `one`, so the caller's byte must outlive it. Two operands
    // need two separate bytes.
    if (o.type == symbols::type::character) {
        one = static_cast<char>(o.value);
        return std::string_view(&one, 1);
    }
    return std::string_view(constant_bytes(o), static_cast<size_t>(o.size));
}

// `order` is the sign of a three-way comparison: with order -1, `<`, `<=` and `<>` hold and the
// other three do not.
bool holds_for(int32_t op, int order) {
    switch (op) {
    case tok::greater: return order > 0;
    case tok::greater_equal: return order >= 0;
    case tok::less_equal: return order <= 0;
    case tok::less: return order < 0;
    case tok::not_equal: return order != 0;
    case tok::equal_equal: return order == 0;
    default: return false;
    }
}

int32_t fold(int32_t op, int32_t a, int32_t b) {
    switch (op) {
    // The wrapping helpers are used because overflow of a plain signed C++ operation would be
    // undefined.
    case tok::star: return mul(a, b);
    case tok::plus: return add(a, b);
    case tok::minus: return sub(a, b);
    case tok::slash:
    case tok::kw_mod:
        // Tested before dividing; after the report the fold yields 0, so compilation can go on
        // with a valid constant.
        if (b == 0) {
            diagnostics::report_here(103, "Division by zero");
            return 0;
        }
        return op == tok::slash ? bytecode::divide(a, b) : bytecode::remainder(a, b);
    case tok::kw_shl: return bytecode::shift_left(a, b);
    case tok::kw_shr: return bytecode::shift_right(a, b);
    case tok::ampersand: return a & b;
    case tok::caret: return a ^ b;
    case tok::bar: return a | b;
    case tok::greater: return a > b;
    case tok::greater_equal: return a >= b;
    case tok::less_equal: return a <= b;
    case tok::less: return a < b;
    case tok::not_equal: return a != b;
    case tok::equal_equal: return a == b;
    // Gives 0 or 1, so `5 and 2` folds to 1. The compiled form leaves 2 in ACC instead and relies
    // on the boolean marker and normalize to reach the same 1.
    case tok::kw_and: return a != 0 && b != 0;
    case tok::kw_or: return a != 0 || b != 0;
    default: diagnostics::internal_error("Invalid constant operator"); return 0;
    }
}

}  // namespace

// An integer operand marked boolean but typed integer becomes a boolean in ACC.
void normalize(Operand& o) {
    // This state comes from `and` or `or` with an integer operand, and from `x <> 0`: ACC holds
    // some non-zero value that means true. The conversion is put off until a use needs exactly 0
    // or 1, as in `(x and y) + 1`.
    if (o.boolean_marker != 0 && o.type == symbols::type::integer) {
        emit_opcode(op::TOBOOL);
        o.type = symbols::type::boolean;
        o.boolean_marker = 0;
    }
}

namespace {

// Anything that is not one of the five named operators gives EQSTR, so the caller must have
// checked with is_comparison first.
uint8_t string_comparison(int32_t op) {
    switch (op) {
    case tok::greater: return op::GTSTR;
    case tok::greater_equal: return op::GESTR;
    case tok::less_equal: return op::LESTR;
    case tok::less: return op::LTSTR;
    case tok::not_equal: return op::NESTR;
    default: return op::EQSTR;
    }
}

// Relies on the six comparison tokens having consecutive codes, from `>` at 13 to `==` at 18.
bool is_comparison(int32_t op) { return op >= tok::greater && op <= tok::equal_equal; }

void compile_binary(Operand& left);

// The operand that a binary operator takes on its right, with the operators that bind tighter.
Position right_operand(Operand& right, int limit) {
    // `limit` is the precedence of the operator being compiled. In `1 + 2 * 3` the `*` has 3,
    // below the 5 of `+`, so it is drawn into the right operand. The test is strict, so in `10 - 3
    // - 2` the second `-` is left to the caller and the result is 5, not 9.
    const Position at = here();
    operand(right);
    while (is_binary(current()) && precedence(current()) < limit) compile_binary(right);
    return at;
}

void membership(Operand& left);

// The right operand of a string operator: one operand, of the string class.
void string_right_operand(Operand& right) {
    // Takes a single operand and does not climb, unlike right_operand. `s == t + u` therefore
    // compares s with t first and then fails on adding a string to a boolean; the concatenation
    // needs parentheses.
    source::next_token();
    const Position at = here();
    operand(right);
    if (!string_class(right.type)) type_mismatch(at);
}

void string_binary(Operand& left, Position left_at) {
    const int32_t op = current();
    if (op == tok::plus) {
        // The whole chain is handled here so that it can share one temporary. `a + b + c` copies a
        // once, then appends b and c to that copy.
        while (current() == tok::plus) {
            bool allocated = false;
            Temporaries before{};
            // The left value may be a variable or a literal, and appending writes into its target,
            // so it is copied first unless ACC already holds a temporary of this chain.
            if (!codegen_state.temporaries.fresh) {
                before = copy_into_temporary(255, left.type == symbols::type::character ? op::STCHR : op::STSTR);
                allocated = true;
            }
            // Keeps the address of the target on the stack while the right operand uses ACC.
            emit_push();
            Operand right;
            string_right_operand(right);
            if (left.constant && right.constant) {
                // The copy's code disappears with the fold, so its frame bytes are given back too.
                // This also restores the flag to false: in `"a" + "b" + c` the literal "ab" must
                // be copied afresh before c is appended.
                if (allocated) undo_temporary(before);
                char left_char = 0, right_char = 0;
                // Both texts are joined in a separate string before make_string_constant stores
                // the result, as storing may move the bytes that the views point to.
                std::string joined(text_of(left, left_char));
                joined += text_of(right, right_char);
                make_string_constant(left, joined.data(), static_cast<int32_t>(joined.size()));
            } else {
                emit_opcode(right.type == symbols::type::character ? op::CATCHR : op::CATSTR);
                emit_byte(255);
                // Tells the next round of the loop that ACC holds a temporary it may append to
                // directly.
                codegen_state.temporaries.fresh = true;
                left.constant = false;
                left.size = 255;
            }
            left.type = symbols::type::string;
        }
        return;
    }
    // Strings know only `+` and the six comparisons; `s and t` or `s * 2` ends here, reported at
    // the left operand.
    if (!is_comparison(op)) type_mismatch(left_at);

    emit_push();
    Operand right;
    string_right_operand(right);
    if (left.constant && right.constant) {
        char left_char = 0, right_char = 0;
        const bool result =
            holds_for(op, compare_texts(text_of(left, left_char), text_of(right, right_char)));
        // Both literals and the push are dropped, and the answer is emitted in their place.
        reset_to(left.start);
        emit_integer_literal(result ? 1 : 0);
    } else if (left.type == symbols::type::character && right.type == symbols::type::character) {
        // Two characters are plain numbers in ACC and on the stack, so the integer comparison
        // serves and no temporary is needed.
        emit_opcode(row_of(op).opcode);
    } else {
        character_to_string(right);
        if (left.type == symbols::type::character) {
            // The left character was pushed before the right operand was compiled. The first SWAP
            // brings it into ACC to be turned into a string, the second puts the operands back in
            // order, which matters for `<` and its relatives.
            emit_opcode(op::SWAP);
            if (left.constant) {
                // Emitted as a fresh literal rather than through make_string_constant, which would
                // reset to the start of the left operand and throw away the right operand's code.
                const char byte = static_cast<char>(left.value);
                emit_string_literal(1, &byte);
            } else {
                copy_into_temporary(1, op::STCHR);
            }
            emit_opcode(op::SWAP);
        }
        emit_opcode(string_comparison(op));
    }
    left.type = symbols::type::boolean;
    // Even a folded comparison is not marked constant: `"a" == "a"` is code that loads 1, and
    // constant_numeric_expression refuses it. compile_binary has to allow for such a literal when
    // it takes a push back.
    left.constant = false;
    left.boolean_marker = 0;
    left.size = 4;
}

void compile_binary(Operand& left) {
    // Set for arithmetic operators as well as comparisons, so `a + b` also meets the test in
    // condition().
    expression_state.comparison_seen = true;
    const int32_t op = current();
    const OperatorRow row = row_of(op);
    const Position left_at = left.where;
    // Handled before the class checks, since the selector of `in` may be a string or an integer.
    if (op == tok::kw_in) {
        membership(left);
        return;
    }
    if (string_class(left.type)) {
        string_binary(left, left_at);
        return;
    }
    if (!integer_class(left.type)) type_mismatch(left_at);

    // Noted before normalize and the push, so that a comparison with 0 can cut the code back to
    // the bare left value. The type is kept for the same reason, as normalize may change it.
    const int32_t end_of_left = code_position();
    const uint32_t left_type = left.type;
    int32_t placeholder = no_target;
    if (op == tok::kw_and || op == tok::kw_or) {
        // The left value is not pushed. It stays in ACC, and the jump skips the right operand when
        // the left one already decides: JZ for `and`, JNZ for `or`.
        placeholder = emit_jump(false, new_destination, op == tok::kw_and ? op::JZ : op::JNZ);
    } else {
        normalize(left);
        emit_push();
    }
    // A left operand whose code ends in LDLITINT0 or LDLITINT1 without being constant (a folded string
    // comparison, the length of a character) had that literal folded into the push.
    const int32_t folded_push = last_opcode() == op::PUSHLIT0 || last_opcode() == op::PUSHLIT1 ? last_opcode() : -1;
    source::next_token();
    Operand right;
    const Position right_at = right_operand(right, precedence(op));
    if (!integer_class(right.type)) type_mismatch(right_at);

    const bool boolean_result = (row.flags & flags::boolean) != 0;
    if (left.constant && right.constant) {
        // The jump is about to be discarded with the rest of the code. Its fixup has to go as
        // well, or placing the target later would overwrite bytes that belong to something else.
        if (placeholder != no_target) remove_last_fixup();
        make_integer_constant(left, fold(op, left.value, right.value),
                              boolean_result ? symbols::type::boolean : symbols::type::integer);
        return;
    }
    // Worked out here because the lines below overwrite `left.type`.
    const bool either_integer = left.type == symbols::type::integer || right.type == symbols::type::integer;
    left.constant = false;
    left.size = 4;
    left.boolean_marker = boolean_result ? flags::boolean : 0;
    left.type = boolean_result ? symbols::type::boolean : symbols::type::integer;
    // After `and` or `or` the right value is left as it is, and the marker on the result has it
    // converted later if needed.
    if (placeholder == no_target) normalize(right);

    // The right operand's code is exactly one literal byte behind the left operand's plain PUSH.
    const bool lone_literal =
        right.constant && code_position() == right.start + 1 && right.start >= 1 &&
        buffer().data[right.start - 1] == op::PUSH && (right.value == 0 || right.value == 1);
    switch (op) {
    case tok::plus:
    case tok::minus:
        if (lone_literal) {
            // Removes the PUSH as well as the literal. `x + 1` becomes x and INC, `x - 1` becomes
            // x and DEC, and adding or subtracting 0 leaves just x.
            reset_to(right.start - 1);
            if (right.value == 1) emit_opcode(op == tok::plus ? op::INC : op::DEC);
        } else {
            emit_opcode(row.opcode);
        }
        left.boolean_marker = 0;
        break;
    case tok::equal_equal:
    case tok::not_equal:
        // A comparison with 0 needs no push and no literal: `x == 0` becomes x and NOT, while `x
        // <> 0` becomes x alone.
        if (right.constant && right.value == 0) {
            if (folded_push >= 0) {
                // Take the push back and give the left operand its literal again.
                reset_to(end_of_left - 1);
                // The literal took one byte, and the folded push was written over it. Cutting back
                // to `end_of_left - 1` therefore removes that push, and the value it carried is
                // emitted again.
                emit_integer_literal(folded_push == op::PUSHLIT0 ? 0 : 1);
            } else {
                reset_to(end_of_left);
            }
            // The value in ACC is again the untouched left operand. For `x <> 0` with x at 7 it is
            // still 7, so the type stays integer and the marker tells normalize to turn it into 1.
            left.type = left_type;
            if (op == tok::equal_equal) emit_opcode(op::NOT);
        } else {
            emit_opcode(row.opcode);
        }
        break;
    case tok::kw_and:
    case tok::kw_or:
        // Both ways meet here with their value in ACC: the left one if the jump was taken,
        // otherwise the right one.
        place_target(placeholder, code_position());
        // With integers 5 and 2, `x and y` leaves 2 in ACC. The result is called integer so that
        // normalize converts it; two booleans already give 0 or 1.
        left.type = either_integer ? symbols::type::integer : symbols::type::boolean;
        left.boolean_marker = flags::boolean;
        break;
    case tok::assign: diagnostics::report_here(333, "invalid operation"); break;
    default: emit_opcode(row.opcode);
    }
}

// Makes an item comparable with the selector: a one-character string against a character, a
// character against a string.
void match_selector(const Operand& selector, Operand& item) {
    // For a character selector just the first character of a string item counts, so `c in "abc"`
    // tests for "a". Integer selectors leave the item as it is.
    if (selector.type == symbols::type::character) {
        string_to_character(item);
    } else if (selector.type == symbols::type::string) {
        character_to_string(item);
    }
}

void membership(Operand& left) {
    // The selector is compared with several items, so it needs a slot that survives the
    // temporaries made while the items are compiled.
    const int32_t previous_base = reserve_hidden_slot();
    // Read at once, because the next allocation changes `last_offset`.
    const int32_t slot = codegen_state.temporaries.last_offset;
    // A string is compared through its address with the string opcodes; a character is a number
    // like an integer.
    const bool strings = string_class(left.type) && !(left.type == symbols::type::character);
    emit_integer_store(false, slot);
    emit_push();
    int32_t yes = no_target;
    while (true) {
        source::next_token();
        Operand item;
        const Position at = here();
        // An item is a full expression, so the last one also takes in operators that follow it: `x
        // in 1, 2 and y` has the items 1 and `2 and y`.
        expression(item);
        if ((item.type & class_bits) != (left.type & class_bits)) type_mismatch(at);
        match_selector(left, item);
        if (current() == tok::dot_dot) {
            // A range is tested with "less" alone. Selector < low, negated, gives selector >= low,
            // and a 0 here jumps past the test of the high bound.
            const uint8_t less = strings ? op::LTSTR : op::LT;
            emit_opcode(less);
            emit_opcode(op::NOT);
            const int32_t no = emit_jump(false, new_destination, op::JZ);
            source::next_token();
            Operand high;
            const Position high_at = here();
            expression(high);
            if ((high.type & class_bits) != (left.type & class_bits)) type_mismatch(high_at);
            match_selector(left, high);
            emit_opcode(less);
            undo_last_opcode();
            emit_push();
            // The bound is on the stack and the selector in ACC, so the test reads high <
            // selector, negated. For 5 in 3..7: 5 < 3 is false, so the first half gives 1; 7 < 5
            // is false, so the second gives 1 as well.
            emit_integer_load(false, slot);
            emit_opcode(less);
            emit_opcode(op::NOT);
            // The jump for a selector below the range lands here with 0 in ACC. A peephole that
            // looked back past this point would change one of the two ways and not the other.
            forget_last_opcode();
            place_target(no, code_position());
        } else {
            emit_opcode(strings ? op::EQSTR : op::EQ);
        }
        // A comma after an item continues the list whatever surrounds it, so in `iif(x in 1, 2,
        // 3)` the commas belong to `in`. The test must be bracketed when it is an argument.
        if (current() != tok::comma) break;
        // The first match creates a destination and later ones reuse it, so a single place_target
        // below serves them. The jump leaves the non-zero result in ACC as the answer.
        yes = emit_jump(true, yes == no_target ? new_destination : yes, op::JNZ);
        // The comparison has used up the pushed selector, so it is loaded and pushed again for the
        // next item.
        emit_integer_load(false, slot);
        emit_push();
    }
    // A list of one item has no jump, and its comparison result is already the answer.
    if (yes != no_target) place_target(yes, code_position());
    end_hidden_slot(previous_base);
    left.type = symbols::type::boolean;
    // The result is code even if the selector and the items were constants.
    left.constant = false;
    left.boolean_marker = 0;
    left.size = 4;
}

// ---- Function-like operators ------------------------------------------------------------------------
// "(" expression ")" into `o`; returns where it started in the source.
Position parenthesised(Operand& o) {
    // Entered with the keyword as the current token. The position returned is that of the inner
    // expression, so type errors point at the argument and not at the keyword.
    source::next_token();
    source::expect_punctuation(tok::lparen);
    const Position at = here();
    expression(o);
    source::expect_punctuation(tok::rparen);
    return at;
}

void require_integer(const Operand& o, Position at) {
    if (!integer_class(o.type)) type_mismatch(at);
}

void require_string(const Operand& o, Position at) {
    if (!string_class(o.type)) type_mismatch(at);
}

void compile_str(Operand& o) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    // The result string is allocated and pushed before the arguments are compiled, so its address
    // lies below them on the stack when the command runs.
    const Temporaries before = allocate_temporary(255);
    emit_push();
    Operand value;
    numeric_expression(value);
    emit_opcode(op::PUSHLONG);
    Operand base;
    // A missing base counts as the constant 0, which lets `str(5)` fold; 0 is read as base 10
    // there.
    base.constant = true;
    base.value = 0;
    if (current() == tok::comma) {
        source::next_token();
        numeric_expression(base);
    } else {
        emit_integer_literal(0);
    }
    source::expect_punctuation(tok::rparen);
    // Folding needs system mode as well as constant arguments. Otherwise the command is emitted
    // even for `str(5)`.
    if (source::source_state.system_mode && value.constant && base.constant) {
        // Must use the copy taken before the allocation, since the code that loads the temporary's
        // address is dropped by the new constant.
        undo_temporary(before);
        const std::string text = number_text(value.value, base.value == 0 ? 10 : base.value);
        make_string_constant(o, text.data(), static_cast<int32_t>(text.size()));
        return;
    }
    emit_opcode(op::PUSHINT);
    emit_command(command::str);
    o.type = symbols::type::string;
    o.size = 255;
}

// The colour words of `color(...)`.
int32_t colour_value(const char* word) {
    // The position in the list is the colour's value, so the order matters: black is 0, cyan 3 and
    // white 7.
    static constexpr const char* names[] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};
    for (int32_t i = 0; i < 8; ++i)
        if (symbols::compare_names(word, names[i]) == 0) return i;
    return -1;
}

int32_t colour_name() {
    const int32_t value = current() == tok::identifier ? colour_value(source::token().text) : -1;
    if (value < 0) {
        diagnostics::report_here(335, diagnostics::format("Undefined symbol '%s' encountered", {source::token().text}));
        // The unknown word is skipped and counted as black, so parsing continues with the token
        // behind it.
        source::next_token();
        return 0;
    }
    source::next_token();
    return value;
}

void compile_color(Operand& o) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    int32_t value = 0;
    if (source::token_is_word("blink")) {
        // `blink` and `intense` both set 128 instead of adding it, so writing both still gives
        // 128.
        value = 128;
        source::next_token();
    }
    if (source::token_is_word("intense")) {
        value = 128;
        source::next_token();
    }
    if (source::token_is_word("bright")) {
        // Added to what came before, and accepted only after `blink` and `intense`: `blink bright`
        // gives 136.
        value += 8;
        source::next_token();
    }
    value += colour_name();
    if (source::token_is_word("on")) {
        source::next_token();
        // The background takes a plain colour, so it adds 112 at most and cannot reach bit 7.
        // `bright white on blue` is 8 + 7 + 16 * 1 = 31.
        value += 16 * colour_name();
    }
    source::expect_punctuation(tok::rparen);
    make_integer_constant(o, value, symbols::type::integer);
}

// Parses a character set text into 32 bytes; false on the first invalid item.
bool parse_character_set(std::string_view text, uint8_t (&set)[32]) {
    size_t i = 0;
    bool clear = false;
    // A leading `~` starts from the full set and has the items removed from it; `~` alone means
    // all 256 characters. Further on in the text it is an ordinary character.
    if (!text.empty() && text[0] == '~') {
        std::memset(set, 0xFF, sizeof set);
        clear = true;
        i = 1;
    }
    // Reads one character, plain or escaped, and leaves `i` behind it. The caller must have
    // checked that at least one byte is left.
    auto read_char = [&](int& value) -> bool {
        const auto c = static_cast<unsigned char>(text[i++]);
        if (c != '\\') {
            value = c;
            return true;
        }
        if (i >= text.size()) return false;
        // Setting bit 0x20 makes escape letters independent of case, so `\N` equals `\n`.
        const char letter = static_cast<char>(text[i] | 0x20);
        int radix = 0, count = 0;
        switch (letter) {
        case 'd': radix = 10; count = 3; break;
        case 'x': radix = 16; count = 2; break;
        case 'o': radix = 8; count = 3; break;
        case 'a': value = 7; ++i; return true;
        case 'b': value = 8; ++i; return true;
        case 't': value = 9; ++i; return true;
        case 'n': value = 10; ++i; return true;
        case 'v': value = 11; ++i; return true;
        case 'f': value = 12; ++i; return true;
        case 'r': value = 13; ++i; return true;
        // A backslash before another character stands for that character, which is how `\-`, `\~`
        // and `\\` are written.
        default: value = static_cast<unsigned char>(text[i++]); return true;
        }
        ++i;
        value = 0;
        // The number of digits is fixed: `\d065` and `\x41` are both 65, while `\d65` at the end
        // of the text is invalid.
        for (int k = 0; k < count; ++k) {
            if (i >= text.size()) return false;
            const char d = text[i++];
            int digit = -1;
            if (d >= '0' && d <= '9') digit = d - '0';
            else if ((d | 0x20) >= 'a' && (d | 0x20) <= 'f') digit = (d | 0x20) - 'a' + 10;
            if (digit < 0 || digit >= radix) return false;
            value = value * radix + digit;
        }
        // Three digits can go beyond a byte: `\d300` and `\o777` are refused.
        return value <= 255;
    };
    while (i < text.size()) {
        int low = 0;
        if (!read_char(low)) return false;
        int high = low;
        // A `-` makes a range only if something follows it. In "a-" it is a member itself, as it
        // is at the start of the text.
        if (i + 1 < text.size() && text[i] == '-') {
            ++i;
            if (!read_char(high)) return false;
            // A range written backwards, such as "z-a", is an error, not an empty range.
            if (high < low) return false;
        }
        for (int c = low; c <= high; ++c) {
            // Character c is bit c % 8 of byte c / 8: "A", 65, is bit 1 of byte 8.
            const auto bit = static_cast<uint8_t>(1u << (c % 8));
            if (clear) set[c / 8] = static_cast<uint8_t>(set[c / 8] & ~bit);
            else set[c / 8] = static_cast<uint8_t>(set[c / 8] | bit);
        }
    }
    return true;
}

bool parse_tab_set(std::string_view text, uint8_t (&set)[32]) {
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        int value = 0, digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Once the value is beyond 255 no more digits are added, so a long row of digits
            // cannot overflow; the range check below still refuses it.
            if (value <= 255) value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        // No digits means that the text holds something other than a number or a blank here.
        // Column 0 is refused too.
        if (digits == 0 || value < 1 || value > 255) return false;
        // Numbers must be parted by blanks or tabs: "4,8" is invalid. For "8 16" bit 0 is set in
        // bytes 1 and 2.
        if (i < text.size() && text[i] != ' ' && text[i] != '\t') return false;
        set[value / 8] = static_cast<uint8_t>(set[value / 8] | (1u << (value % 8)));
    }
    return true;
}

void compile_set(Operand& o, bool tabs) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    const Position at = here();
    Operand text;
    string_expression(text);
    source::expect_punctuation(tok::rparen);
    // A constant text is turned into its 32-byte set during compilation, and the set replaces the
    // code of the text.
    if (text.constant) {
        uint8_t set[32] = {};
        char one = 0;
        const std::string_view bytes = text_of(text, one);
        const bool ok = tabs ? parse_tab_set(bytes, set) : parse_character_set(bytes, set);
        if (!ok) diagnostics::report(206, at, tabs ? "Invalid Tab Set" : "Invalid Character Set");
        make_string_constant(o, reinterpret_cast<const char*>(set), 32);
        return;
    }
    if (tabs) diagnostics::report(212, at, "constant string required");
    emit_push();
    allocate_temporary(32);
    // ACC holds the new temporary and the stack the source text. The exchange leaves the temporary
    // underneath and lets PUSHSTR put the source on top of it.
    emit_opcode(op::SWAP);
    emit_opcode(op::PUSHSTR);
    emit_command(command::chr_set);
    o.type = symbols::type::string;
    o.size = 32;
}

void compile_keyname(Operand& o) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    Operand key;
    numeric_expression(key);
    source::expect_punctuation(tok::rparen);
    if (key.constant) {
        char name[keys::key_name_capacity] = {};
        // Key 0 is not looked up, so its name is the empty string that the array starts with.
        if (key.value != 0) keys::key_name(static_cast<uint16_t>(key.value), name, keys::key_name_capacity);
        const auto length = static_cast<int32_t>(std::strlen(name));
        // The same rule as for literals: inside a body a name of one character is a character,
        // elsewhere a string.
        if (length == 1 && compiling_body()) {
            make_integer_constant(o, static_cast<unsigned char>(name[0]), symbols::type::character);
            o.size = 1;
            return;
        }
        make_string_constant(o, name, length);
        return;
    }
    // Here the argument is pushed first and the address of the result last, the other way round
    // from compile_str.
    emit_opcode(op::PUSHINT);
    allocate_temporary(255);
    emit_push();
    emit_command(command::key_name);
    o.type = symbols::type::string;
    o.size = 255;
}

void compile_sizeof(Operand& o) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    const bool marking = symbols::symbol_state.mark_used;
    // The lookup must not count as a use of the symbol. The previous setting is put back right
    // after it.
    symbols::symbol_state.mark_used = false;
    symbols::Symbol* s = current() == tok::identifier ? symbols::lookup_symbol(source::token().text) : nullptr;
    symbols::symbol_state.mark_used = marking;
    const char* name = source::token().text;
    int32_t size = 0;
    if (s == nullptr || (s->kind == symbols::kind::menu && s->address < 0)) {
        diagnostics::report_here(221, diagnostics::format("'%s' not yet declared", {name}));
    } else if (s->kind == symbols::kind::menu) {
        const int32_t at = s->address + 3;
        // The size of a menu is read from the image, in the byte 3 behind its address, once that
        // byte has been emitted.
        size = at < code_position() ? buffer().data[at] : 0;
    } else if (s->kind != symbols::kind::data) {
        diagnostics::report_here(336, diagnostics::format("%s identifier expected", {"Variable or Menu"}));
    } else if (s->type == symbols::type::var_string) {
        // The capacity of a var string parameter is known only at run time.
        source::next_token();
        source::expect_punctuation(tok::rparen);
        // The capacity is loaded from the slot 4 bytes below the parameter's address, so this is
        // the one form of sizeof that leaves code and is not constant.
        emit_integer_load(false, s->address - 4);
        o.type = symbols::type::integer;
        o.size = 4;
        return;
    } else if ((s->type & symbols::type::array) != 0) {
        // For an array this is the number of elements, not of bytes.
        size = s->count;
    } else if ((s->type & class_bits) == symbols::type::string_class) {
        size = s->size;
    } else {
        diagnostics::report_here(222, diagnostics::format("Size of '%s' not known", {name}));
    }
    // Steps over the name. After `sizeof()` the parenthesis is already current and must be left
    // for the check below.
    if (current() != tok::rparen) source::next_token();
    source::expect_punctuation(tok::rparen);
    make_integer_constant(o, size, symbols::type::integer);
}

void compile_defined(Operand& o) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    const bool marking = symbols::symbol_state.mark_used;
    symbols::symbol_state.mark_used = false;
    // Like sizeof, asks for the symbol without marking it as used. An unknown name is no error
    // here but the answer 0.
    const bool declared = symbols::lookup_symbol(source::token().text) != nullptr;
    symbols::symbol_state.mark_used = marking;
    source::next_token();
    source::expect_punctuation(tok::rparen);
    make_integer_constant(o, declared ? 1 : 0, symbols::type::integer);
}

void compile_iif(Operand& o) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    // Saved because an `iif` may stand inside another one, whose setting has to return at the end.
    const bool plain = jump_state.plain_jumps;
    jump_state.plain_jumps = false;
    condition();
    const int32_t otherwise = emit_jump(true, new_destination, op::JZ);
    jump_state.plain_jumps = true;
    source::expect_punctuation(tok::comma);
    Operand a;
    expression(a);
    // A character is a number in ACC and a string an address. Both branches are brought to the
    // string form, so that the code behind the join can treat ACC alike whichever way was taken.
    character_to_string(a);
    const int32_t end = emit_jump(true, new_destination, op::JMP);
    place_target(otherwise, code_position());
    source::expect_punctuation(tok::comma);
    Operand b;
    const Position b_at = here();
    expression(b);
    character_to_string(b);
    place_target(end, code_position());
    source::expect_punctuation(tok::rparen);
    // The branches must share a class, since the result takes its type from the first one alone.
    if ((a.type & class_bits) != (b.type & class_bits)) type_mismatch(b_at);
    jump_state.plain_jumps = plain;
    // Two ways meet here, so the last opcode of the second branch says nothing about the first.
    forget_last_opcode();
    // Either branch may have left its own string in ACC (a variable, a literal), so a following
    // concatenation must copy it first, whatever temporaries the branches made.
    codegen_state.temporaries.fresh = false;
    o.type = a.type;
    o.size = a.size;
}

void compile_unary(Operand& o) {
    const int32_t op = current();
    source::next_token();
    const Position at = here();
    Operand inner;
    // One operand, not an expression, so a unary operator binds tighter than the binary ones: `not
    // a == b` means `(not a) == b`.
    operand(inner);
    if (!integer_class(inner.type)) type_mismatch(at);
    if (inner.constant) {
        int32_t value = inner.value;
        uint32_t type = symbols::type::integer;
        switch (op) {
        case tok::tilde: value = ~value; break;
        case tok::kw_not: value = value == 0 ? 1 : 0; type = symbols::type::boolean; break;
        case tok::minus: value = neg(value); break;
        // Unary plus keeps the value but still makes the constant an integer: `+1` is not boolean
        // as a bare `1` is.
        default: break;
        }
        make_integer_constant(o, value, type);
        return;
    }
    normalize(inner);
    o.type = inner.type;
    o.boolean_marker = 0;
    o.size = 4;
    switch (op) {
    case tok::kw_not: emit_opcode(op::NOT); break;
    case tok::tilde:
    case tok::minus: {
        const uint8_t code = op == tok::tilde ? op::BITNOT : op::NEG;
        // Two equal operators cancel: for `- -x` the inner NEG is removed and x remains. Behind a
        // join the last opcode is forgotten, so a NEG inside just one branch is not touched.
        if (last_opcode() == code) undo_last_opcode();
        else emit_opcode(code);
        o.type = symbols::type::integer;
        break;
    }
    default: break;
    }
}

void compile_string_literal(Operand& o) {
    const source::Token& t = source::token();
    if (t.length == 1 && compiling_body()) {
        make_integer_constant(o, static_cast<unsigned char>(t.text[0]), symbols::type::character);
        o.size = 1;
    } else {
        make_string_constant(o, t.text, t.length);
    }
    // Moves on only after the token's bytes have been used for the constant.
    source::next_token();
}

void compile_key_literal(Operand& o) {
    // Reached for `<` and `<=` as well: where an operand is expected these cannot be comparisons,
    // so the source is read again from there as a key.
    source::read_key_literal();
    uint16_t code = 0;
    if (!keys::parse_key_text(source::token().text, source::token().length, code)) {
        make_integer_constant(o, 0, symbols::type::boolean);
        return;
    }
    source::next_token();
    // Codes 0 and 1 are typed boolean, in line with integer literals.
    make_integer_constant(o, code, code <= 1 ? symbols::type::boolean : symbols::type::integer);
}

}  // namespace

// ---- Operands -------------------------------------------------------------------------------------------
uint32_t operand(Operand& o) {
    const Depth depth;
    o = Operand{};
    // Folding cuts the code back to this offset, so it is taken before the operand emits anything.
    o.start = code_position();
    o.where = here();
    const source::Token& t = source::token();
    switch (t.code) {
    case tok::tilde:
    case tok::kw_not:
    case tok::minus:
    case tok::plus: compile_unary(o); break;
    case tok::identifier: identifier_operand(o); break;
    case tok::lparen: {
        source::next_token();
        // The nested call clears `o` and sets its start anew. A parenthesis emits no code, so the
        // offset is the same.
        expression(o);
        source::expect_punctuation(tok::rparen);
        break;
    }
    case tok::integer_literal: {
        const int32_t value = t.value;
        // 0 and 1 are typed boolean, so they do not by themselves turn `and` or `or` of booleans
        // into an integer result.
        make_integer_constant(o, value, value == 0 || value == 1 ? symbols::type::boolean : symbols::type::integer);
        source::next_token();
        break;
    }
    case tok::key_literal:
    case tok::less:
    case tok::less_equal: compile_key_literal(o); break;
    case tok::string_literal: compile_string_literal(o); break;
    case tok::kw_abs: {
        const Position at = parenthesised(o);
        require_integer(o, at);
        if (o.constant) {
            // neg wraps, so the smallest 32-bit integer stays negative.
            make_integer_constant(o, o.value < 0 ? neg(o.value) : o.value, symbols::type::integer);
        } else {
            emit_command(command::abs);
            o.type = symbols::type::integer;
            o.boolean_marker = 0;
        }
        break;
    }
    case tok::kw_chr: {
        const Position at = parenthesised(o);
        require_integer(o, at);
        if (o.constant && (o.value < 0 || o.value > 255)) diagnostics::report(340, at, "constant out of range");
        // No code is needed, as a character in ACC is simply its number. A constant keeps its
        // mark, so `chr(65)` is a constant character.
        o.type = symbols::type::character;
        o.size = 1;
        o.boolean_marker = 0;
        break;
    }
    case tok::kw_asc: {
        const Position at = parenthesised(o);
        require_string(o, at);
        if (o.type == symbols::type::string) {
            if (o.constant && o.size == 0) diagnostics::report(333, at, "syntax error");
            // A constant string becomes its first character; for another one the code to load that
            // byte is added. A character needs no conversion, just the integer type set below.
            string_to_character(o);
        }
        if (o.constant) make_integer_constant(o, o.value, symbols::type::integer);
        o.type = symbols::type::integer;
        o.size = 4;
        break;
    }
    case tok::kw_length: {
        const Position at = parenthesised(o);
        require_string(o, at);
        if (o.constant) {
            make_integer_constant(o, o.type == symbols::type::character ? 1 : o.size, symbols::type::integer);
        } else {
            // The character's code stays in front of the literal 1 and the result is not marked
            // constant.
            if (o.type == symbols::type::character) emit_integer_literal(1);
            else emit_opcode(op::STRLEN);
            o.type = symbols::type::integer;
            o.size = 4;
        }
        break;
    }
    case tok::kw_sizeof: compile_sizeof(o); break;
    case tok::kw_str: compile_str(o); break;
    case tok::kw_min:
    case tok::kw_max: {
        const uint8_t code = t.code == tok::kw_min ? op::MIN : op::MAX;
        source::next_token();
        source::expect_punctuation(tok::lparen);
        // Constant arguments are not folded: `max(1, 2)` is compiled and cannot stand where a
        // constant is required.
        numeric_expression();
        emit_push();
        source::expect_punctuation(tok::comma);
        numeric_expression();
        source::expect_punctuation(tok::rparen);
        emit_opcode(code);
        o.type = symbols::type::integer;
        o.size = 4;
        break;
    }
    case tok::kw_iif: compile_iif(o); break;
    case tok::kw_color: compile_color(o); break;
    case tok::kw_keyname: compile_keyname(o); break;
    case tok::kw_chrset: compile_set(o, false); break;
    case tok::kw_tabset: compile_set(o, true); break;
    case tok::kw_defined: compile_defined(o); break;
    case tok::kw_cfgint:
    case tok::kw_cfgstr:
        // Outside system mode these words fall through and are reported as unknown operands.
        if (source::source_state.system_mode) {
            make_integer_constant(o, declarations::compile_config_number(t.code), symbols::type::integer);
            break;
        }
        [[fallthrough]];
    default:
        diagnostics::report_here(204, diagnostics::format("Unknown operand '%s'", {t.text}));
        // Gives the caller a valid operand after the error. The token itself is not skipped here.
        make_integer_constant(o, 0, symbols::type::boolean);
    }
    return o.type;
}

// ---- Entries --------------------------------------------------------------------------------------------
uint32_t expression(Operand& result) {
    const Entry entry;
    expression_state.comparison_seen = true;
    // The loop has no precedence limit. Tighter operators are consumed inside compile_binary, so
    // what arrives here is applied from left to right.
    operand(result);
    while (is_binary(current())) compile_binary(result);
    return result.type;
}

uint32_t numeric_expression(Operand& result) {
    const Position at = here();
    expression(result);
    // Compilation goes on after this report, so the result may still have another type.
    if (!integer_class(result.type)) diagnostics::report(336, at, "numeric expression expected");
    return result.type;
}

uint32_t numeric_expression() {
    Operand ignored;
    return numeric_expression(ignored);
}

int32_t constant_numeric_expression() {
    const Position at = here();
    Operand o;
    numeric_expression(o);
    if (!o.constant) {
        diagnostics::report(211, at, "constant expression expected");
        o.value = 0;
    }
    // The literal is taken out again, also after an error: the caller gets a number and the image
    // is as it was before.
    reset_to(o.start);
    return o.value;
}

void condition() {
    const Position at = here();
    numeric_expression();
    if (!expression_state.comparison_seen) diagnostics::report(226, at, "Comparison required in expression");
}

uint32_t string_expression(Operand& result) {
    const Position at = here();
    expression(result);
    if (!string_class(result.type)) type_mismatch(at);
    // ACC then holds the address of a string in either case, so callers need not deal with
    // characters.
    character_to_string(result);
    return result.type;
}

const ConstantText& constant_string_expression() {
    // One buffer serves all calls, so a caller must use or copy the text before asking for the
    // next one.
    ConstantText& constant = expression_state.constant;
    const Position at = here();
    Operand o;
    string_expression(o);
    // Cleared first, so that the error path returns an empty text instead of the previous one.
    constant.length = constant.full_length = 0;
    constant.text[0] = 0;
    if (!o.constant) {
        diagnostics::report(212, at, "constant string required");
    } else {
        constant.full_length = o.size;
        // A longer text is cut to the capacity, while `full_length` keeps the real size so that a
        // caller can notice. The buffer needs one more byte for the closing zero.
        constant.length = std::min(o.size, source::token_capacity);
        std::memcpy(constant.text, constant_bytes(o), static_cast<size_t>(constant.length));
        constant.text[constant.length] = 0;
    }
    reset_to(o.start);
    return constant;
}

uint32_t character_expression(Operand& result) {
    const Position at = here();
    expression(result);
    if (!string_class(result.type)) type_mismatch(at);
    string_to_character(result);
    return result.type;
}

uint32_t string_or_numeric_expression(Operand& result) {
    const Position at = here();
    expression(result);
    // Converted before the test, so callers see either a string or an integer class and no bare
    // character.
    character_to_string(result);
    if (!string_class(result.type) && !integer_class(result.type))
        diagnostics::report(345, at, "String or Numeric expression expected");
    return result.type;
}

// ---- Conversions ------------------------------------------------------------------------------------------
void character_to_string(Operand& o) {
    if (o.type != symbols::type::character) return;
    if (o.constant) {
        const char byte = static_cast<char>(o.value);
        // Resets to the operand's start, so `o` must be the last thing emitted. Here, as in
        // string_to_character, a constant is rewritten and costs no frame space.
        make_string_constant(o, &byte, 1);
        return;
    }
    // The character is a number in ACC, and a string needs an address, so it is stored in a
    // one-character temporary.
    copy_into_temporary(1, op::STCHR);
    o.type = symbols::type::string;
    o.size = 1;
}

void string_to_character(Operand& o) {
    if (o.type != symbols::type::string) return;
    if (o.constant) {
        // An empty constant string gives character 0.
        const int32_t first = o.size > 0 ? static_cast<unsigned char>(constant_bytes(o)[0]) : 0;
        make_integer_constant(o, first, symbols::type::character);
        o.size = 1;
        return;
    }
    // ACC holds the string's address and the text begins two bytes behind it, so two increments
    // reach the first character.
    emit_opcode(op::INC);
    emit_opcode(op::INC);
    emit_opcode(op::LDCHAR);
    o.type = symbols::type::character;
    o.size = 1;
}

}  // namespace qbx::codegen
