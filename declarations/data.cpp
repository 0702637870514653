// Declarations of data: integers (and integer arrays in system mode), strings, constants and register
// records. Global data is laid down in the code buffer at the point of its declaration; locals take
// room in the frame of the body being compiled.
#include <algorithm>
#include <cstring>

#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/opcodes.h"
#include "declarations/declarations.h"
#include "declarations/procedures.h"
#include "diagnostics/diagnostics.h"
#include "output/map_file.h"
#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::declarations {

namespace tok = source::tok;
using symbols::Symbol;

namespace {

constexpr int32_t integer_size = 4;
// A global string initialiser keeps at most this many characters.
constexpr int32_t initializer_limit = 1024;

bool at_top_level() { return symbols::symbol_state.scope_state == symbols::construct::top_level; }
bool in_body() { return symbols::symbol_state.scope_state == symbols::construct::proc_body; }
int32_t current() { return source::token().code; }

// The elements of a global integer array, from "[" to "]". Returns the number of elements written.
int32_t array_initializer(Symbol& array) {
    source::expect_punctuation(tok::lbracket);
    const bool open_ended = array.count < 0;
    // The index counts commas, not values, so a position left empty keeps its zero: "[1,,3]" fills
    // elements 0 and 2 and returns 3. A trailing comma counts too, so "[1,2,]" also gives 3, and
    // "[]" gives 1.
    int32_t index = 0;
    auto handled_at_count = [&] {
        // The test is for equality, so elements further past the end raise no more reports. An
        // open-ended array has count -1 here, which no index equals.
        if (index == array.count)
            diagnostics::report_here(107, "Too many elements in array.... additional elements ignored");
    };
    // Open-ended arrays grow with every element; the room is laid down as the index reaches it.
    auto make_room = [&] {
        // With the array at 100, index 2 needs the buffer to reach 112; if it stands at 108, four
        // zero bytes are added. This relies on the array being the last thing in the buffer while
        // its initialiser is read.
        const int32_t end = array.address + integer_size * (index + 1);
        if (open_ended && codegen::code_position() < end) codegen::emit_zeros(end - codegen::code_position());
    };
    while (current() != tok::rbracket && current() != tok::end_of_file) {
        if (current() == tok::comma) {
            ++index;
            handled_at_count();
            make_room();
            source::next_token();
            continue;
        }
        handled_at_count();
        make_room();
        const int32_t value = codegen::constant_numeric_expression();
        // A surplus value is still parsed, to get past it, but storing it would write beyond the
        // room laid down for the array.
        if (open_ended || index < array.count) codegen::patch_dword(array.address + integer_size * index, value);
        if (current() != tok::comma && current() != tok::rbracket) source::expect_punctuation(tok::rbracket);
    }
    source::expect_punctuation(tok::rbracket);
    return index + 1;
}

// Reads "[" n "]" or "[]" after an integer name in system mode; returns n, or -1 for "[]".
int32_t array_bounds() {
    source::next_token();
    // The open-ended form needs storage that can grow at the end of the code buffer, so it is
    // accepted at top level alone. In a body "]" falls through to the expression reader, because a
    // frame item must know its size at once.
    if (current() == tok::rbracket && at_top_level()) {
        source::next_token();
        return -1;
    }
    const int32_t count = codegen::constant_numeric_expression();
    if (count <= 0 || current() != tok::rbracket) diagnostics::report_here(333, "syntax error");
    source::next_token();
    return count;
}

void declare_one_integer() {
    // The name is declared while it is still the current token; expect_identifier below then steps
    // past it.
    Symbol& v = *symbols::declare_name(at_top_level());
    v.kind = symbols::kind::data;
    v.type = symbols::type::integer;
    v.flags = 0;
    source::expect_identifier("variable or constant");
    int32_t elements = 1;
    if (source::source_state.system_mode && current() == tok::lbracket) {
        const int32_t count = array_bounds();
        v.type = symbols::type::integer_array;
        v.size = integer_size;
        v.count = count;
        // An open-ended array starts with room for one element, which matches the smallest count
        // array_initializer can return.
        elements = count < 0 ? 1 : count;
    }
    if (at_top_level()) {
        v.address = codegen::code_position();
        codegen::emit_zeros(integer_size * elements);
    } else {
        v.address = allocate_frame(integer_size * elements);
    }

    const bool open_ended = v.count < 0;
    // Global storage starts zeroed, so it holds a value even without an initialiser.
    bool written = at_top_level();
    if (current() == tok::assign) {
        written = true;
        if (!at_top_level()) {
            codegen::compile_assignment(v, true);  // reads the "=" itself
        } else {
            source::next_token();
            if (v.type == symbols::type::integer_array) {
                const int32_t elements_written = array_initializer(v);
                // The count stays -1 until the initialiser has been read, since array_initializer
                // takes it as the sign to grow. That is why open_ended was saved before.
                if (open_ended) v.count = elements_written;
            } else {
                codegen::patch_dword(v.address, codegen::constant_numeric_expression());
            }
        }
    } else if (open_ended) {
        diagnostics::report_here(333, "syntax error");
    }
    if (written) v.flags |= symbols::flag::Written;
    if (declaration_state.dll_declaration) v.flags |= symbols::flag::Used;
}

void declare_one_string() {
    codegen::begin_statement();
    Symbol& s = *symbols::declare_name(at_top_level());
    s.kind = symbols::kind::data;
    s.type = symbols::type::string;
    s.flags = 0;
    source::expect_identifier("variable");
    source::expect_punctuation(tok::lbracket);

    if (in_body()) {
        if (current() == tok::rbracket) diagnostics::report_here(336, "length required for local strings");
        const int32_t length = codegen::constant_numeric_expression();
        if (length < 0 || length > string_capacity_limit) diagnostics::report_here(329, "invalid string length");
        s.size = length;
        // The two extra bytes match the global layout below, a length word followed by the
        // characters: a capacity of 10 takes 12 bytes, so with 4 bytes already in the frame the
        // string lies at -16.
        s.address = allocate_frame(length + 2);
        source::expect_punctuation(tok::rbracket);
        if (current() == tok::assign) {
            codegen::compile_assignment(s, true);  // reads the "=" itself
        } else {
            // A global string gets its bytes at compile time, but a local one exists just in the
            // frame, so the body needs an instruction that prepares it when it runs.
            codegen::emit_opcode(codegen::op::CLRSTR);
            codegen::emit_checked_word(s.address);
        }
        return;
    }

    s.address = codegen::code_position();
    // -1 means that the brackets were empty and the initialiser decides the capacity. Such a
    // string may reach initializer_limit, whereas a written capacity stops at
    // string_capacity_limit.
    int32_t capacity = -1;
    if (current() != tok::rbracket) {
        capacity = codegen::constant_numeric_expression();
        if (capacity < 0 || capacity > string_capacity_limit) diagnostics::report_here(329, "invalid string length");
    }
    source::expect_punctuation(tok::rbracket);
    s.flags = symbols::flag::Written;
    if (declaration_state.dll_declaration) s.flags |= symbols::flag::Used;

    const char* text = "";
    int32_t length = 0;
    if (current() == tok::assign) {
        source::next_token();
        // Kept before the expression is read, so that the truncation report points at the start of
        // the initialiser and not behind it.
        const diagnostics::Position at = source::token().position;
        const codegen::ConstantText& value = codegen::constant_string_expression();  // its code is dropped
        text = value.text;
        length = value.length;
        if (capacity < 0) capacity = std::min(value.full_length, initializer_limit);
        // The full length is compared, not the stored one, so text cut while it was being read is
        // reported as well. For "hello" with capacity 3, the length becomes 3 and "hel" is kept.
        if (value.full_length > capacity) {
            diagnostics::report(105, at, "String truncated");
            length = std::min(length, capacity);
        }
    } else if (capacity < 0) {
        diagnostics::report_here(211, "constant expression expected");
        capacity = 0;
    }
    // The layout is a length word, the characters, then zeros up to the capacity. "hi" with
    // capacity 5 gives the word 2, two characters and three zeros, 7 bytes in total; size records
    // the capacity, 5, and not the current length.
    codegen::emit_word(length);
    codegen::emit_raw_bytes(length, text);
    codegen::emit_zeros(capacity - length);
    s.size = capacity;
}

}  // namespace

int32_t allocate_frame(int32_t bytes) {
    int32_t& size = codegen::codegen_state.locals_size;
    // Comparing with the room left avoids overflow in a sum of size and bytes. At size 32760, 7
    // more bytes fit and 8 are reported.
    if (bytes > frame_limit - size) diagnostics::report_here(347, "Local data exceeds 32767 bytes");
    size += bytes;
    // Items are addressed from their lowest byte: from an empty frame, 4 bytes give -4 and 12 more
    // give -16, covering -16 to -5.
    return -size;
}

void declare_integers(bool top_level) {
    source::next_token();
    if (top_level && current() == tok::kw_proc) {
        // compile_proc expects the `proc` keyword itself, so the token is left in place.
        compile_proc(symbols::type::integer);
        return;
    }
    const int32_t start = codegen::code_position();
    while (true) {
        declare_one_integer();
        if (current() != tok::comma) break;
        source::next_token();
    }
    // The map total is the distance the buffer moved over the whole list. Locals move no data into
    // the buffer, so they are left out.
    if (at_top_level()) output::add_to_map_total(output::map_category::variable, codegen::code_position() - start);
}

void declare_strings(bool top_level) {
    source::next_token();
    if (top_level && current() == tok::kw_proc) {
        compile_proc(symbols::type::string);
        return;
    }
    const int32_t start = codegen::code_position();
    while (true) {
        declare_one_string();
        if (current() != tok::comma) break;
        source::next_token();
    }
    if (at_top_level()) output::add_to_map_total(output::map_category::variable, codegen::code_position() - start);
}

void declare_constants(bool single) {
    const int32_t state = symbols::symbol_state.scope_state;
    const bool global = state == symbols::construct::top_level || state == symbols::construct::key_definition;
    int32_t value = 0;
    while (true) {
        Symbol& c = *symbols::declare_name(global);
        source::next_token();
        if (!single && current() != tok::assign) {
            // A name without "=" takes the previous value plus one: "A = 5, B, C = 1, D" gives 5,
            // 6, 1, 2. Because value starts at 0, a first name without "=" becomes 1. The unsigned
            // sum wraps at the top of the range instead of overflowing.
            value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
        } else {
            if (!single) source::next_token();
            const source::Token& t = source::token();
            if (t.code == tok::string_literal && t.length == 1) {
                // A one-character string stands for its character code, "A" for 65. The cast keeps
                // codes above 127 positive.
                value = static_cast<unsigned char>(t.text[0]);
                source::next_token();
            } else {
                value = codegen::constant_numeric_expression();
            }
        }
        c.kind = symbols::kind::data;
        c.type = symbols::type::integer;
        c.flags = symbols::flag::ConstantSet;
        c.value = value;
        if (single || current() != tok::comma) break;
        source::next_token();
    }
}

void declare_register() {
    source::next_token();
    const bool global = at_top_level();
    Symbol& record = *symbols::declare_register(global);
    record.flags = 0;
    source::next_token();
    if (global) {
        record.address = codegen::code_position();
    } else {
        // The record takes the lowest address of the room its members are about to fill, so it has
        // to be worked out before the loop changes locals_size.
        record.address = -(codegen::codegen_state.locals_size + symbols::register_size);
    }
    int32_t index = 0;
    for (Symbol* member = record.members->first; member != nullptr; member = member->next, ++index) {
        if (global) {
            member->address = codegen::code_position();
            codegen::emit_zeros(symbols::register_member_size);
        } else {
            member->address = record.address + symbols::register_member_size * index;
            // This just grows the frame. The returned address is ignored because successive calls
            // go downwards, while members must ascend from the record's address, as they do in the
            // global case.
            allocate_frame(symbols::register_member_size);
        }
    }
}

}  // namespace qbx::declarations
