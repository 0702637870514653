// Data operands and assignment: names of variables, constants and parameters read as operands,
// substrings, integer arrays, and the store forms of every kind of target.
#include <algorithm>
#include <cstring>

#include "codegen/calls.h"
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "diagnostics/diagnostics.h"
#include "source/files.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::codegen {

namespace tok = source::tok;
using diagnostics::Position;
using symbols::Symbol;

namespace {

// The class bits tell numbers from strings: 0x10 is stored as an integer and 0x20 as a string.
// Comparing these bits alone lets a character value go into a string target.
constexpr uint32_t class_bits = 0x30;
constexpr int32_t largest_capacity = bytecode::string_capacity_limit;
// A var string parameter's capacity lies in the slot just below the one holding its address.
constexpr int32_t capacity_slot_below = 4;

int32_t current() { return source::token().code; }
Position here() { return source::token().position; }

bool is_reference(const Symbol& s) { return (s.type & symbols::type::reference) != 0; }
bool is_array(const Symbol& s) { return (s.type & symbols::type::array) != 0; }
bool string_class(uint32_t t) { return (t & symbols::type::string_class) != 0; }

// The value type of a symbol as expressions see it: boolean, integer, character or string.
uint32_t value_type(const Symbol& s) { return s.type & 0x3F; }

// The clamp comes before the narrowing cast, so a negative size gives 0 and not a large byte
// value.
uint8_t capacity_of(const Symbol& s) { return static_cast<uint8_t>(std::clamp(s.size, 0, largest_capacity)); }

// Pushes the start again for the ".." forms. When the first push folded the literal 0 or 1 into
// PUSHLIT0 or PUSHLIT1, ACC no longer holds the start, so the folded push is repeated instead.
void push_start_again() {
    // The choice rests on the last opcode emitted, so this must run straight after the push of the
    // start, before any other code is emitted.
    const int32_t last = last_opcode();
    if (last == op::PUSHLIT0 || last == op::PUSHLIT1) {
        emit_opcode(static_cast<uint8_t>(last));
    } else {
        emit_opcode(op::PUSH);
    }
}

// s[start], s[start:length] or s[start..end] after the string's address, with "[" current.
void substring_read(const Symbol& s, Operand& o) {
    // Saved across the index expressions and the temporary's allocation and put back at the end,
    // so that the caller finds the flag as it was before the brackets.
    const bool fresh = codegen_state.temporaries.fresh;
    emit_push();
    source::next_token();
    Operand start;
    numeric_expression(start);
    if (current() == tok::rbracket) source::inject_colon_one();  // s[i] is s[i:1]
    // For a string reached through a reference the declared size is not relied on; the largest
    // capacity is assumed.
    const int32_t variable_capacity = is_reference(s) ? largest_capacity : s.size;
    int32_t capacity = variable_capacity;
    if (current() == tok::colon) {
        source::next_token();
        emit_push();
        Operand length;
        numeric_expression(length);
        emit_push();
        // The capacity is narrowed only if both numbers are constant: s[2:5] needs 5, and a start
        // or length of 0 or less needs 0. With a variable i, s[i] keeps the capacity of the whole
        // variable although its length is 1.
        if (start.constant && length.constant)
            capacity = start.value <= 0 || length.value <= 0 ? 0 : std::min(length.value, largest_capacity);
    } else if (current() == tok::dot_dot) {
        source::next_token();
        emit_push();
        // Marks the place just after the start's push. If both bounds prove constant, the code is
        // rewound to here, which discards the repeated start and the code of the end.
        const int32_t second_push = code_position();
        push_start_again();
        Operand end;
        numeric_expression(end);
        if (start.constant && end.constant) {
            reset_to(second_push);
            emit_integer_literal(end.value);
            emit_push();
            if (start.value <= 0 || end.value <= 0) {
                capacity = 0;
            } else {
                // For s[3..7] this is 7 - 3 + 1 = 5. An end before the start gives 0 or less,
                // which the clamp turns into 0.
                const int64_t count = static_cast<int64_t>(end.value) - start.value + 1;
                capacity = static_cast<int32_t>(std::clamp<int64_t>(count, 0, largest_capacity));
            }
        } else {
            // SUB takes ACC from the pushed value, so this is start - end, then negated and raised
            // by one: for 3..7, -4, 4, 5.
            emit_opcode(op::SUB);
            emit_opcode(op::NEG);
            emit_opcode(op::INC);
            emit_push();
        }
    } else {
        source::expect_punctuation(tok::rbracket);
    }
    // A capacity taken from the declared size has not been limited yet. The one number sizes the
    // temporary, goes into the instruction's byte and becomes the operand's size, so it has to be
    // in range before all three uses.
    capacity = std::clamp(capacity, 0, largest_capacity);
    allocate_temporary(capacity);
    emit_opcode(op::SUBSTR);
    emit_byte(capacity);
    source::expect_punctuation(tok::rbracket);
    codegen_state.temporaries.fresh = fresh;
    o.size = capacity;
}

// The element address of an integer array, with "[" current: address, PUSH, index, INDEX count.
void array_element(const Symbol& a) {
    // The element's address ends up in ACC. data_operand reads through it at once, while
    // compile_assignment pushes it to keep it while the value is computed.
    emit_variable_address(a);
    emit_push();
    source::expect_punctuation(tok::lbracket);
    numeric_expression();
    source::expect_punctuation(tok::rbracket);
    emit_opcode(op::INDEX);
    emit_word(a.count);
}

void load_capacity_slot(const Symbol& s) { emit_integer_load(s.isGlobal, s.address - capacity_slot_below); }

}  // namespace

// Expects the symbol's name as the current token. A string leaves its address in ACC, an integer
// its value. The operand is first filled from the declaration, then corrected when a substring or
// an array element is read.
uint32_t data_operand(Symbol& v, Operand& o) {
    o.start = code_position();
    o.type = value_type(v);
    o.size = v.size;
    o.constant = false;
    if ((v.flags & symbols::flag::Constant) != 0) {
        source::next_token();
        // The known value lets callers decide while compiling: substring_read computes a capacity
        // from it, and do_statement omits its test for a count above zero.
        o.constant = true;
        o.value = v.value;
        o.type = value_type(v) == 0 ? symbols::type::integer : value_type(v);
        o.size = 4;
        emit_integer_literal(v.value);
        return o.type;
    }
    const Position at = here();
    // The name as written here, for the warning below; the token moves on before it is known.
    char name[symbols::name_capacity];
    // One byte is held back for the terminator, so a longer name is cut and not written past the
    // buffer.
    const auto length = static_cast<size_t>(std::clamp(source::token().length, 0, symbols::name_capacity - 1));
    std::memcpy(name, source::token().text, length);
    name[length] = 0;
    source::next_token();

    if (string_class(v.type)) {
        // A reference's slot already holds the string's address, so loading the slot gives what
        // taking the address gives for an ordinary variable.
        if (is_reference(v)) emit_variable_load(v);
        else emit_variable_address(v);
        if (current() == tok::lbracket) substring_read(v, o);
    } else if (source::source_state.system_mode && is_array(v)) {
        array_element(v);
        emit_opcode(op::LDINTIND);
        o.type = symbols::type::integer;
        o.size = 4;
    } else if (source::source_state.system_mode && current() == tok::assign) {
        // An assignment inside an expression. The name has been read, as compile_assignment
        // requires, and the early return skips the warning below, since the variable is being
        // written here.
        compile_assignment(v, false);
        o.type = value_type(v);
        return o.type;
    } else {
        emit_variable_load(v);
        if (is_reference(v)) emit_opcode(op::LDINTIND);
    }
    if ((v.flags & symbols::flag::Initialized) == 0)
        diagnostics::report(101, at, diagnostics::format("Variable '%s' possibly used before initialization", {name}));
    return o.type;
}

// Declared symbols are looked up before built-ins, so a declaration hides a built-in of the same
// name. The error paths return 0 and leave the operand's type and size as they were.
uint32_t identifier_operand(Operand& o) {
    o.start = code_position();
    const char* name = source::token().text;
    Symbol* s = symbols::lookup_qualified(true);
    if (s != nullptr) {
        switch (s->kind) {
        case symbols::kind::proc:
        case symbols::kind::menu:
            o.type = compile_proc_call(*s);
            o.size = o.type == symbols::type::string ? largest_capacity : 4;
            return o.type;
        case symbols::kind::data: return data_operand(*s, o);
        default:
            diagnostics::report_here(328, diagnostics::format("Invalid use of identifier '%s'", {name}));
            return 0;
        }
    }
    if (const symbols::Builtin* row = symbols::find_builtin(name)) {
        o.type = compile_builtin_call(*row);
        o.size = o.type == symbols::type::string ? row->result_capacity : 4;
        return o.type;
    }
    diagnostics::report_here(335, diagnostics::format("Undefined symbol '%s' encountered", {name}));
    return 0;
}

// Starts with the token after the target's name current. Whatever locates the destination is
// pushed first, then the value is compiled, and the store instruction chosen at the end consumes
// both. An initializer takes neither a substring nor an array element.
void compile_assignment(Symbol& target, bool initializer) {
    // The previous setting is restored at the end, because assignments nest through expressions
    // and an inner one must not switch folding back on for the outer one.
    const bool plain = jump_state.plain_jumps;
    jump_state.plain_jumps = true;
    const Position at = here();
    const uint32_t bits = target.type & 0x830;
    if ((target.flags & symbols::flag::Constant) != 0) diagnostics::report(210, at, "Constant identifier not allowed");

    bool substring = false;
    // Here start and length are pushed before the string's address, whereas substring_read pushes
    // the address first. The STSUBSTR forms depend on this order.
    if (!initializer && string_class(target.type) && current() == tok::lbracket) {
        substring = true;
        source::next_token();
        numeric_expression();
        emit_push();
        if (current() == tok::colon) {
            source::next_token();
            numeric_expression();
        } else if (current() == tok::rbracket) {
            emit_integer_literal(1);
        } else if (current() == tok::dot_dot) {
            source::next_token();
            // The same arithmetic as in a read: s[2..4] gives 2 - 4 = -2, then 2, then a length of
            // 3. Constant bounds get no shortcut here.
            push_start_again();
            numeric_expression();
            emit_opcode(op::SUB);
            emit_opcode(op::NEG);
            emit_opcode(op::INC);
        } else {
            diagnostics::report_here(333, "syntax error");
        }
        emit_push();
        source::expect_punctuation(tok::rbracket);
    } else if (!initializer && source::source_state.system_mode && is_array(target)) {
        array_element(target);
        emit_push();
    }
    source::expect_punctuation(tok::assign);

    // The slot's content is the destination address and must be pushed before the value overwrites
    // ACC. Arrays are excluded because in system mode their element address is already on the
    // stack. A plain integer pushes nothing, as its store instruction names the variable.
    if ((target.type & symbols::type::writable_reference) != 0 && !is_array(target)) {
        emit_variable_load(target);
        emit_push();
    } else if (string_class(target.type)) {
        if (is_reference(target)) diagnostics::report(338, at, "cannot reassign constant string parameter");
        emit_variable_address(target);
        emit_push();
    }

    Operand value;
    expression(value);
    normalize(value);
    if ((value.type & class_bits) != (target.type & class_bits)) {
        diagnostics::report(302, at, "type mismatch error");
    }

    const bool character = value.type == symbols::type::character;
    // 0x800 marks a target written through an address on the stack. Without it an integer is
    // stored directly and a string's capacity is a constant byte in the code.
    switch (bits) {
    case 0x10: emit_variable_store(target); break;
    case 0x20:
        if (substring) {
            // The substring stores take a string, so a single character is converted first;
            // whole-string stores have a character form of their own.
            character_to_string(value);
            emit_opcode(op::STSUBSTR);
        } else {
            emit_opcode(character ? op::STCHR : op::STSTR);
        }
        emit_byte(capacity_of(target));
        break;
    case 0x810: emit_opcode(op::STINTIND); break;
    case 0x820:
        if (substring) character_to_string(value);
        // This capacity is known only at run time, so the value moves to the stack to free ACC for
        // it.
        emit_push();
        load_capacity_slot(target);
        emit_opcode(substring ? op::STSUBSTRV : (value.type == symbols::type::character ? op::STCHRV : op::STSTRV));
        break;
    default: diagnostics::internal_error("Invalid assignment");
    }
    target.flags |= symbols::flag::Written;
    // A comparison inside the assigned value must not count as one of the surrounding expression.
    expression_state.comparison_seen = false;
    jump_state.plain_jumps = plain;
}

}  // namespace qbx::codegen
