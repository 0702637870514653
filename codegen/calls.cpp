// Calls: builtin commands by their call class, procs, dll functions and menus, the argument lists
// that signatures describe, repeat counts of repeatable commands, format lists and the numbered
// configuration accessors.
#include "codegen/calls.h"

#include <cstdint>

#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "declarations/config.h"
#include "diagnostics/diagnostics.h"
#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::codegen {

CallState call_state;

namespace {

namespace tok = source::tok;
namespace type = symbols::type;
namespace kind = symbols::kind;
using diagnostics::format;
using source::token;
using symbols::Symbol;

namespace pass = bytecode::pass;

constexpr int32_t string_temporary = 255;  // capacity of the temporaries of joined and returned strings
constexpr int32_t stored_result_command = command::result_in_acc;
constexpr int32_t pass_32_bits = pass::long_value;
// The type words that a dll variable passes after its address.
constexpr int32_t dll_integer_item = static_cast<int32_t>(bytecode::type_code::integer);
constexpr int32_t dll_string_item = static_cast<int32_t>(bytecode::type_code::string);
constexpr int32_t capacity_mask = pass::capacity_mask;  // a buffered argument's capacity, below the mode flags
constexpr int32_t literal_low = -32768, literal_high = 32767;
constexpr uint32_t proc_name_bit = 0x40;  // the type bit of a proc-name parameter

int32_t mode_of(const int32_t* word) {
    const ModeChanges& changes = call_state.mode_changes;
    for (int i = 0; i < changes.count; ++i)
        if (changes.words[i] == word) return pass_32_bits;
    return *word;
}

void change_mode(const int32_t* word) {
    if (mode_of(word) == pass_32_bits) return;
    ModeChanges& changes = call_state.mode_changes;
    if (changes.count < mode_change_capacity) changes.words[changes.count++] = word;
}

// What one argument turned out to be, for the modes that look at it.
struct Argument {
    uint32_t type = 0;                 // the entry's type, or the type of the variable named
    const Symbol* variable = nullptr;  // the variable named, whose capacity a reference passes
};

void syntax_error() { diagnostics::report_here(333, "syntax error"); }

// LDLITINT with its 16-bit operand, whatever the value.
void emit_word_literal(int32_t value) {
    emit_opcode(op::LDLITINT);
    emit_word(value);
}

void emit_opcode_byte(uint8_t opcode, int32_t value) {
    emit_opcode(opcode);
    emit_byte(value);
}

bool is_reference(const Symbol& s) { return (s.type & type::reference) != 0; }

// ---- Names as arguments ---------------------------------------------------------------------------

// The current name as a definition of `wanted` kind, else "'<what>' type expected".
Symbol* named_definition(int32_t wanted, const char* what) {
    Symbol* found = token().code == tok::identifier ? symbols::lookup_symbol(token().text) : nullptr;
    if (found == nullptr || found->kind != wanted) {
        diagnostics::report_here(336, format("'%s' type expected", {what}));
        return nullptr;
    }
    return found;
}

// LDLITINT with the code offset of `target`, always through the global table, then the name is
// consumed. `checked_as` names the parameters whose offset must fit the signed literal.
void emit_reference_argument(Symbol& target, const char* checked_as) {
    if (checked_as != nullptr && (target.address < literal_low || target.address > literal_high)) {
        const diagnostics::Position at = token().position;
        diagnostics::internal_error(format("\n(%s:%d:%d) LDLITINT %s may not work with offset: %d\n",
                                           {source::source_file_name(at.file), at.line, at.column, checked_as,
                                            target.address}));
    }
    emit_opcode(op::LDLITINT);
    emit_body_reference_word(target, false);
    source::next_token();
}

// A keydef, cmdmap, datadef or helpdef: the body reference, or the slot of such a parameter.
void definition_argument(int32_t wanted, const char* what, const char* checked_as) {
    Symbol* found = named_definition(wanted, what);
    if (found == nullptr) return;
    if (is_reference(*found)) {
        emit_variable_load(*found);
        source::next_token();
        return;
    }
    emit_reference_argument(*found, checked_as);
}

// A variable whose address is passed: any variable (0x800), an integer or a string variable.
void variable_argument(uint32_t wanted, Argument& a) {
    const bool integer = wanted == type::var_integer;
    const bool string = wanted == type::var_string;
    // A register member (r.ax) is an integer variable; a string can never be one.
    Symbol* found = token().code == tok::identifier ? symbols::lookup_qualified(!string) : nullptr;
    bool fits = found != nullptr && found->kind == kind::data && (found->flags & symbols::flag::Constant) == 0;
    if (fits && integer) fits = (found->type & type::integer_class) != 0;
    if (fits && string) fits = (found->type & type::string_class) != 0;
    if (!fits) {
        const char* what = integer ? "Integer variable" : string ? "String variable" : "variable";
        diagnostics::report_here(336, format("%s expected", {what}));
        return;
    }
    if ((found->type & type::integer_class) != 0)
        found->flags |= symbols::flag::Initialized | symbols::flag::Assigned;
    if (is_reference(*found))
        emit_variable_load(*found);
    else
        emit_variable_address(*found);
    a.type = found->type;
    a.variable = found;
    source::next_token();
}

void register_argument() {
    Symbol* found = token().code == tok::identifier ? symbols::lookup_symbol(token().text) : nullptr;
    if (found == nullptr || found->kind != kind::data || found->type != type::register_record) {
        diagnostics::report_here(336, format("'%s' type expected", {"Register"}));
        return;
    }
    emit_variable_address(*found);
    source::next_token();
}

// A menu, or an integer variable whose value is passed; the latter switches the entry to 32 bits.
void menu_or_integer_argument(const int32_t* mode_word, int32_t& mode) {
    Symbol* found = token().code == tok::identifier ? symbols::lookup_qualified(true) : nullptr;
    if (found != nullptr && found->kind == kind::menu) {
        emit_reference_argument(*found, "menu integer ptr");
        return;
    }
    const bool variable = found != nullptr && found->kind == kind::data &&
                          (found->flags & symbols::flag::Constant) == 0 &&
                          (found->type & (type::integer_class | type::array)) == type::integer_class;
    if (!variable) {
        diagnostics::report_here(336, format("'%s' type expected", {"Menu"}));
        return;
    }
    emit_variable_load(*found);
    if (is_reference(*found)) emit_opcode(op::LDINTIND);
    source::next_token();
    change_mode(mode_word);
    mode = pass_32_bits;
}

// ---- One entry of a signature -----------------------------------------------------------------------

void default_argument(uint32_t t, const char* name) {
    if ((t & proc_name_bit) != 0) {
        emit_word_literal(-1);
    } else if ((t & type::integer_class) != 0) {
        // SubStr's omitted length takes the rest of the string.
        emit_integer_literal(symbols::compare_names(name, "substr") == 0 ? 255 : 0);
    } else if (t == type::var_string) {
        emit_integer_literal(0);
    } else {
        emit_string_literal(0, "");
    }
}

void compile_argument(uint32_t t, const int32_t* mode_word, int32_t& mode, Argument& a) {
    Operand value;
    switch (t) {
        case type::integer:
            a.type = numeric_expression(value);
            break;
        case type::character:
            a.type = character_expression(value);
            break;
        case type::string:
        case type::string_value_param:
            a.type = string_expression(value);
            break;
        case type::proc_name:
            if (Symbol* proc = named_definition(kind::proc, "Proc")) emit_reference_argument(*proc, nullptr);
            break;
        case type::register_record:
            register_argument();
            break;
        case type::writable_reference:
        case type::var_integer:
        case type::var_string:
            variable_argument(t, a);
            break;
        case 0x3000:
        case 0x3400:
            definition_argument(kind::keydef, "KeyDef", "keydef ptr");
            break;
        case 0x4000:
        case 0x4400:
            definition_argument(kind::cmdmap, "CmdMap", "cmdmap ptr");
            break;
        case 0x6000:
        case 0x6400:
            definition_argument(kind::datadef, "Data", nullptr);
            break;
        case 0x7000:
        case 0x7400:
            definition_argument(kind::helpdef, "Help", "helpdef ptr");
            break;
        case 0x5000:
            if (Symbol* menu = named_definition(kind::menu, "Menu")) emit_reference_argument(*menu, nullptr);
            break;
        case 0x5C12:
            menu_or_integer_argument(mode_word, mode);
            break;
        default:
            syntax_error();
            break;
    }
}

// The capacity of the string a reference passes: the declared one, or the hidden slot of a var
// string parameter. Nothing for an omitted argument.
void emit_capacity(const Argument& a) {
    const Symbol* v = a.variable;
    if (v == nullptr) return;
    if ((v->type & type::writable_reference) != 0 && (v->type & type::string_class) != 0)
        emit_integer_load(v->isGlobal, v->address - 4);
    else if (is_reference(*v))
        emit_integer_literal(string_temporary);  // a string passed by value: its capacity is unknown here
    else
        emit_integer_literal(v->size);
}

void emit_string_reference(const Argument& a) {
    emit_opcode(op::PUSHLONG);
    emit_capacity(a);
    emit_opcode(op::PUSHINT);
}

// The string at ACC copied into a fresh temporary that the command receives.
void pass_in_temporary(uint8_t opcode, int32_t capacity) {
    allocate_temporary(capacity);
    buffer().data[buffer().last_opcode] = opcode;  // the LDADDRL just emitted
    emit_byte(capacity);
}

void apply_mode(int32_t mode, const Argument& a) {
    if ((mode & symbols::mode::fresh_copy) != 0) {
        pass_in_temporary(op::PUSHBUF, mode & capacity_mask);
        return;
    }
    switch (mode & ~symbols::mode::may_be_empty) {
        case pass::accumulator:
            break;
        case pass::byte:
            emit_opcode(op::PUSHBYTE);
            break;
        case pass::word:
            emit_opcode(op::PUSHINT);
            break;
        case pass::long_value:
            emit_opcode(op::PUSHLONG);
            break;
        case pass::string_value:
            emit_opcode(op::PUSHSTR);
            break;
        case pass::c_string:
            pass_in_temporary(op::PUSHCSTR, string_temporary);
            break;
        case pass::push:
        case pass::push_string:
        case pass::push_var_integer:
        case pass::push_string_param:
            emit_push();
            break;
        case pass::dll_variable:
            if ((a.type & type::string_class) != 0) {
                emit_string_reference(a);
                emit_word_literal(dll_string_item);
            } else {
                emit_opcode(op::PUSHLONG);
                emit_integer_literal(0);
                emit_opcode(op::PUSHINT);
                emit_word_literal(dll_integer_item);
            }
            emit_opcode(op::PUSHLONG);
            break;
        case pass::first_character:
            emit_opcode(op::INC);
            emit_opcode(op::INC);
            emit_opcode(op::PUSHLONG);
            break;
        case pass::string_reference:
            emit_string_reference(a);
            break;
        case pass::dll_string_reference:
            emit_opcode(op::INC);
            emit_opcode(op::INC);
            emit_string_reference(a);
            break;
        case pass::address_and_capacity:
            emit_push();
            emit_capacity(a);
            emit_push();
            break;
        default:
            syntax_error();
            break;
    }
}

// ---- Builtin classes ----------------------------------------------------------------------------------

// A command without arguments, or a repeatable one with its repeat count.
void compile_repeat_count(const symbols::Builtin& row) {
    if (token().code == tok::rparen) {
        emit_command(row.command);
        return;
    }
    if ((row.call_class & symbols::call_class::repeatable) == 0) return;  // the ")" check reports it

    const int32_t start = code_position();
    Operand count;
    numeric_expression(count);
    int32_t skip = -1;  // the displacement byte of the JZS over the loop
    if (!count.constant) {
        emit_opcode(op::JZS);
        skip = code_position();
        emit_byte(0);
    }
    emit_push();
    const int32_t command_at = code_position();
    emit_command(row.command);
    const int32_t size = code_position() - command_at;
    emit_opcode_byte(op::LOOPB, -(size + 1));  // back onto the command

    // A small constant count is cheaper written out.
    if (count.constant && count.value < 256 &&
        static_cast<int64_t>(count.value) * size < code_position() - start) {
        reset_to(start);
        for (int32_t i = 0; i < count.value; ++i) emit_command(row.command);
    } else if (skip >= 0) {
        buffer().data[skip] = static_cast<uint8_t>(code_position() - skip);
    }
}

void compile_plain_call(const symbols::Builtin& row) {
    const bool string_result = row.result_type == type::string;
    if (string_result) {
        allocate_temporary(row.result_capacity);
        emit_push();
    }
    if (row.signature != nullptr) {
        compile_arguments(row.name, row.omittable, row.signature);
        emit_command(row.command);
    } else {
        compile_repeat_count(row);
    }
    if (string_result && row.command >= stored_result_command)
        emit_opcode_byte(op::STSTR, row.result_capacity);
}

uint32_t compile_numbered_accessor(uint8_t cls) {
    numeric_expression();
    emit_opcode(op::PUSHLONG);
    Operand value;
    switch (cls) {
        case symbols::call_class::query_int:
            emit_command(command::query_int);
            return type::integer;
        case symbols::call_class::query_str:
            emit_command(command::query_str);
            return type::string;
        case symbols::call_class::set_int:
            source::expect_punctuation(tok::comma);
            numeric_expression();
            emit_command(command::set_int);
            return type::integer;
        case symbols::call_class::set_str:
            source::expect_punctuation(tok::comma);
            string_expression(value);
            emit_command(command::set_str);
            return type::string;
        case symbols::call_class::toggle_int:
            emit_command(command::toggle_int);
            return type::integer;
        default:
            diagnostics::internal_error("Invalid config type");
            return type::none;
    }
}

// One item of a format list, its string left in ACC. True when the string is the text a format
// command made (a number, a string with a width), which lives only until the next such command.
bool compile_format_item() {
    Operand value;
    if ((string_or_numeric_expression(value) & type::string_class) != 0) {
        if (token().code != tok::colon) return false;
        emit_opcode(op::PUSHSTR);
        source::next_token();
        numeric_expression();  // the width
        if (token().code == tok::colon) {
            emit_push();
            source::next_token();
            character_expression(value);
            emit_command(command::format_field3);
            emit_opcode(op::POP);
        }
        emit_command(command::format_str_item);
        return true;
    }
    emit_opcode(op::PUSHLONG);
    if (token().code == tok::colon) {
        source::next_token();
        numeric_expression();  // the width
        if (token().code == tok::colon) {
            emit_push();
            source::next_token();
            character_expression(value);
            if (token().code == tok::colon) {
                emit_push();
                source::next_token();
                numeric_expression();
                emit_command(command::format_field4);
                emit_opcode(op::POP);
            }
            emit_command(command::format_field3);
            emit_opcode(op::POP);
        }
    } else {
        emit_integer_literal(0);  // no width
    }
    emit_command(command::format_int_item);
    return true;
}

// The items up to ")", joined into one string: a single item stays as it is; with more, the first is
// copied into a temporary and each further one appended to it. True when the result is a single
// item's formatted text.
bool compile_format_items() {
    int32_t items = 0;
    bool formatted = false;
    while (true) {
        if (items == 1) copy_into_temporary(string_temporary, op::STSTR);
        if (items >= 1) emit_push();
        const bool blank = token().code == tok::semicolon;  // ";" is an item of one blank
        if (blank) {
            source::next_token();
            emit_string_literal(1, " ");
        } else {
            formatted = compile_format_item();
        }
        if (items >= 1) emit_opcode_byte(op::CATSTR, string_temporary);
        ++items;

        const int32_t next = token().code;
        if (next == tok::comma) {
            source::next_token();
        } else if (next != tok::semicolon && (!blank || next == tok::rparen)) {
            break;  // a ";" item needs no comma before the next one
        }
    }
    return items == 1 && formatted;
}

void compile_format_list(const symbols::Builtin& row) {
    if (row.command == command::write_line) {
        if (token().code == tok::rparen) {
            emit_command(command::write_line);
            return;
        }
        compile_format_items();
        emit_command(command::write);
        emit_command(command::write_line);
        return;
    }
    const bool formatted = compile_format_items();
    if (row.command > 0) {
        emit_command(row.command);
    } else if (formatted) {
        // Format has no command: its value is the joined string. A single formatted item is copied
        // out of the format command's text, or a later item (inside a proc it is passed to, or
        // another argument of the same call) would change it.
        copy_into_temporary(string_temporary, op::STSTR);
    }
}

}  // namespace

void reset_calls() { call_state = CallState{}; }

void compile_arguments(const char* name, int32_t omittable, symbols::Signature signature) {
    if (signature == nullptr) return;
    const bool outer = call_state.inside_arguments;
    call_state.inside_arguments = true;
    const int32_t count = signature[0];
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t t = static_cast<uint32_t>(signature[2 + 2 * i]);
        const int32_t* mode_word = &signature[3 + 2 * i];
        int32_t mode = mode_of(mode_word);
        const int32_t left = count - i;
        Argument a;
        a.type = t;
        if (left <= omittable && token().code == tok::rparen) {
            default_argument(t, name);
        } else {
            if (i > 0) source::expect_punctuation(tok::comma);
            const int32_t next = token().code;
            if ((mode & symbols::mode::may_be_empty) != 0 &&
                (next == tok::comma || (next == tok::rparen && left == 1)))
                emit_word_literal(-1);  // an empty argument
            else
                compile_argument(t, mode_word, mode, a);
        }
        apply_mode(mode, a);
    }
    call_state.inside_arguments = outer;
}

uint32_t compile_builtin_call(const symbols::Builtin& called) {
    Temporaries& temporaries = codegen_state.temporaries;
    const bool fresh = temporaries.fresh;
    temporaries.fresh = false;
    if (called.not_supported != nullptr)
        diagnostics::report_here(227, format("'%s' not supported in the Win32 version. %s",
                                             {called.name, called.not_supported}));
    source::next_token();
    source::expect_punctuation(tok::lparen);

    namespace cc = symbols::call_class;
    const symbols::Builtin* row = &called;
    // With arguments, a variant row gives way to the row after it.
    if ((row->call_class & cc::class_mask) == cc::variant && token().code != tok::rparen) ++row;

    uint32_t result = row->result_type;
    const uint8_t cls = row->call_class & cc::class_mask;
    switch (cls) {
        case cc::plain:
        case cc::variant:
            compile_plain_call(*row);
            break;
        case cc::query:
        case cc::toggle:
        case cc::set:
            result = declarations::compile_config_access(cls);
            break;
        case cc::query_int:
        case cc::query_str:
        case cc::set_int:
        case cc::set_str:
        case cc::toggle_int:
            result = compile_numbered_accessor(cls);
            break;
        case cc::format_list:
            compile_format_list(*row);
            break;
        default:
            syntax_error();
            break;
    }
    source::expect_punctuation(tok::rparen);
    temporaries.fresh = fresh;
    return result;
}

uint32_t compile_proc_call(Symbol& target) {
    if (target.kind != kind::proc && target.kind != kind::menu) {
        diagnostics::report_here(343, format("Procedure or Menu '%s' not found", {token().text}));
        return type::none;
    }
    source::next_token();
    source::expect_punctuation(tok::lparen);
    const bool string_result = target.kind == kind::proc && target.type == type::string;
    if (string_result) {
        allocate_temporary(string_temporary);
        emit_push();
    }
    if (target.kind == kind::proc) {
        const auto signature = static_cast<symbols::Signature>(target.signature);
        if ((target.flags & symbols::flag::External) != 0) {
            emit_opcode(op::DLLARGS);
            compile_arguments(target.name, 0, signature);
            emit_opcode(op::CALLDLL);
            emit_checked_word(target.address);  // the dll entry record
        } else {
            compile_arguments(target.name, 0, signature);
            emit_opcode(op::CALL);
            emit_body_reference_word(target, true);
        }
    } else {
        if (token().code == tok::rparen) {
            emit_opcode(op::CALLMENU);
        } else {
            Operand argument;
            string_expression(argument);
            emit_opcode(op::CALLMENUS);
        }
        emit_body_reference_word(target, true);
    }
    source::expect_punctuation(tok::rparen);
    // The returned string is copied into the temporary pushed before the arguments.
    if (string_result) emit_opcode_byte(op::STSTR, string_temporary);
    return target.type;
}

uint32_t call_by_name() {
    const source::Token& t = token();
    if (t.code == tok::identifier) {
        if (Symbol* found = symbols::find_symbol(symbols::symbol_state.global, t.text))
            return compile_proc_call(*found);
        if (const symbols::Builtin* row = symbols::find_builtin(t.text)) return compile_builtin_call(*row);
    }
    diagnostics::report_here(335, format("Undefined symbol '%s' encountered", {t.text}));
    return type::none;
}

}  // namespace qbx::codegen
