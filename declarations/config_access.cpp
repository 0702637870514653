// Configuration variables named at run time: Query, Toggle and Set compile into the configuration
// instructions, or into the editor's own commands for the variables it keeps itself; cfgint and cfgstr
// give the numbers those instructions carry.
#include <cstdint>

#include "codegen/calls.h"
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/opcodes.h"
#include "declarations/config.h"
#include "diagnostics/diagnostics.h"
#include "source/lexer.h"
#include "symbols/config_vars.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::declarations {

namespace {

namespace tok = source::tok;
namespace op = codegen::op;
namespace access = symbols::access;
using diagnostics::format;
using symbols::ConfigVar;

constexpr int32_t string_temporary = 255;

void refuse(const char* action, const ConfigVar& row) {
    diagnostics::report_here(301, format("Cannot %s '%s'", {action, row.name}));
}

void emit_with_number(uint8_t opcode, int number) {
    codegen::emit_opcode(opcode);
    codegen::emit_byte(number);
}

// Query: the command that reads the value, or the configuration instruction.
void compile_query(const ConfigVar& row) {
    const uint8_t a = row.access;
    if ((a & access::no_query) != 0 || ((a & access::set_by_command) != 0 && (a & access::query_by_command) == 0))
        refuse("Query", row);
    source::next_token();
    if ((a & access::query_by_command) != 0) {
        // A variable that is also set by a command is read by the command after it.
        codegen::emit_command(row.location + ((a & access::set_by_command) != 0 ? 1 : 0));
    } else if (row.type == symbols::type::string) {
        // As another call's argument the value gets a temporary of its own.
        const bool copy = codegen::call_state.inside_arguments;
        if (copy) {
            codegen::allocate_temporary(string_temporary);
            codegen::emit_push();
        }
        emit_with_number(op::CFGGETSTR, symbols::config_string_number(row));
        if (copy) emit_with_number(op::STSTR, string_temporary);
    } else {
        emit_with_number(op::CFGGETINT, symbols::config_variable_number(row));
    }
}

void compile_set(const ConfigVar& row) {
    const uint8_t a = row.access;
    if ((a & access::no_set) != 0 || ((a & access::query_by_command) != 0 && (a & access::set_by_command) == 0))
        refuse("Set", row);
    source::next_token();
    source::expect_punctuation(tok::comma);
    if ((a & access::set_by_command) != 0) {
        codegen::numeric_expression();
        codegen::emit_opcode(op::PUSHLONG);
        codegen::emit_command(row.location);
    } else if (row.type == symbols::type::string) {
        codegen::Operand value;
        codegen::string_expression(value);
        emit_with_number(op::CFGSETSTR, symbols::config_string_number(row));
    } else {
        codegen::numeric_expression();
        emit_with_number(op::CFGSETINT, symbols::config_variable_number(row));
    }
}

}  // namespace

const ConfigVar* find_config_operand() {
    const source::Token& t = source::token();
    // A variable named like a keyword (Break) arrives as that keyword's token but is still named.
    const ConfigVar* row = t.code == tok::identifier || source::keyword_name(t.code) != nullptr
                               ? symbols::find_config_var(t.text)
                               : nullptr;
    if (row == nullptr) {
        diagnostics::report_here(336, "configuration variable expected");
        return nullptr;
    }
    if (row->not_used != nullptr)
        diagnostics::report_here(108, format("'%s' not used in the Win32 version. %s", {t.text, row->not_used}));
    return row;
}

uint32_t compile_config_access(int32_t call_class) {
    const ConfigVar* row = find_config_operand();
    if (row == nullptr) return symbols::type::none;
    switch (call_class) {
        case symbols::call_class::query:
            compile_query(*row);
            break;
        case symbols::call_class::toggle:
            if (row->type != symbols::type::boolean) refuse("Toggle", *row);
            source::next_token();
            emit_with_number(op::CFGTOGGLE, symbols::config_variable_number(*row));
            break;
        case symbols::call_class::set:
            compile_set(*row);
            break;
        default:
            diagnostics::internal_error("Invalid config type");
            return symbols::type::none;
    }
    return row->type;
}

int32_t compile_config_number(int32_t operator_token) {
    source::next_token();
    source::expect_punctuation(tok::lparen);
    const ConfigVar* row = find_config_operand();
    int32_t number = 0;
    if (row != nullptr) {
        if (operator_token == tok::kw_cfgstr) {
            number = symbols::config_string_number(*row);
            if (number < 0) diagnostics::internal_error("Invalid config string");
        } else {
            number = symbols::config_variable_number(*row);
        }
    }
    source::next_token();
    source::expect_punctuation(tok::rparen);
    return number;
}

}  // namespace qbx::declarations
