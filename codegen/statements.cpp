// Statements and control flow: the statement lists of a body and the code shape of every statement
// form, built from the emitters of the code buffer and the jump emitter.
#include "codegen/statements.h"

#include "codegen/calls.h"
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "declarations/procedures.h"
#include "diagnostics/diagnostics.h"
#include "output/debug_info.h"
#include "source/files.h"
#include "source/lexer.h"
#include "source/preprocessor.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::codegen {

namespace tok = source::tok;
using diagnostics::Position;
using symbols::Symbol;

namespace {

// The debugger's line record for the statement that starts at the current token.
void record_line() {
    const source::Token& t = source::token();
    output::record_debug_line(t.debug_file, t.position.line, code_position());
}

constexpr uint32_t class_bits = 0x30;
constexpr const char* loops_only = "'Break' statement only allowed in loops";

// One more statement list open for as long as it lives; the count goes down again also when a
// fatal report unwinds the compilation. The limit is checked before the level counts, since a level
// refused by a fatal report is never left.
struct NestingLevel {
    NestingLevel() {
        if (jump_state.statement_depth >= nesting_limit) diagnostics::report_here(349, "Nesting too deep");
        ++jump_state.statement_depth;
    }
    ~NestingLevel() { --jump_state.statement_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

int32_t current() { return source::token().code; }
void advance() { source::next_token(); }
Position here() { return source::token().position; }
void place_here(int32_t placeholder) { place_target(placeholder, code_position()); }

void syntax_error() {
    if (current() == tok::end_of_file) diagnostics::report_here(326, "Unexpected end-of-file");
    diagnostics::report_here(333, "syntax error");
}

// A value of a loop variable reached through a reference slot is read through it.
void load_value(const Symbol& variable) {
    emit_variable_load(variable);
    if ((variable.type & symbols::type::reference) != 0) emit_opcode(op::LDINTIND);
}

bool writable_reference(const Symbol& variable) { return (variable.type & symbols::type::writable_reference) != 0; }

// Looks the current name up without counting a use. A register record followed by "." and a member
// gives the member; `qualified` tells that the name was such a record.
Symbol* quiet_lookup(bool& qualified) {
    symbols::SymbolState& s = symbols::symbol_state;
    const bool mark_used = s.mark_used;
    s.mark_used = false;
    Symbol* found = symbols::lookup_symbol(source::token().text);
    qualified = found != nullptr && found->type == symbols::type::register_record;
    if (qualified) found = symbols::lookup_qualified(true);
    s.mark_used = mark_used;
    return found;
}

void variable_not_found() {
    diagnostics::report_here(318, diagnostics::format("Variable '%s' not found", {source::token().text}));
}

// ---- Identifier statements ---------------------------------------------------------------------

// identifier_statement = label ":" | call | assignment. The name decides which.
void identifier_statement() {
    // The name as written, kept for messages and labels after the token has moved on.
    char name[symbols::name_capacity] = {};
    const source::Token& t = source::token();
    for (int i = 0; i < symbols::name_capacity - 1 && t.text[i] != 0; ++i) name[i] = t.text[i];
    const Position at = t.position;

    bool qualified = false;
    Symbol* found = quiet_lookup(qualified);
    if (qualified && found == nullptr) {
        variable_not_found();
        return;
    }

    if (found != nullptr) {
        switch (found->kind) {
        case symbols::kind::label:
            define_label();
            advance();
            source::expect_punctuation(tok::colon);
            return;
        case symbols::kind::proc:
        case symbols::kind::menu:
            found->flags |= symbols::flag::Used;
            compile_proc_call(*found);  // a result stays in ACC unused
            return;
        case symbols::kind::data:
            if (writable_reference(*found)) found->flags |= symbols::flag::Used;
            advance();
            compile_assignment(*found, false);
            return;
        default:
            diagnostics::report_here(328, diagnostics::format("Invalid use of identifier '%s'", {name}));
            return;
        }
    }
    // Looked up by the token's own text (the name is still current), which the hooks see as a use.
    if (const symbols::Builtin* row = symbols::find_builtin(t.text)) {
        compile_builtin_call(*row);
        return;
    }
    advance();
    if (current() == tok::colon) {
        define_label_at(name, at);
        advance();
        return;
    }
    diagnostics::report(335, at, diagnostics::format("Undefined symbol '%s' encountered", {name}));
}

// ---- Conditionals and loops ------------------------------------------------------------------------

// if_statement = "if" condition statements { "elseif" condition statements } [ "else" statements ] "endif".
// Every branch that ends jumps to one end placeholder, so an
// elseif chain of any length needs no recursion.
void if_statement() {
    int32_t end = no_target;
    while (true) {
        advance();  // `if` or `elseif`
        condition();
        const int32_t failed = emit_jump(true, new_destination, op::JZ);
        statement_list();
        if (current() == tok::kw_elseif || current() == tok::kw_else) {
            end = emit_jump(false, end == no_target ? new_destination : end, op::JMP);
            place_here(failed);
            if (current() == tok::kw_elseif) continue;
            advance();
            statement_list();
        } else {
            place_here(failed);
        }
        break;
    }
    if (end != no_target) place_here(end);
    source::expect_keyword(tok::kw_endif);
}

// while_statement = "while" condition statements "endwhile"
void while_statement() {
    forget_last_opcode();  // the loop top is a jump target
    const int32_t top = code_position();
    const LoopTargets saved = enter_loop(top);
    advance();
    condition();
    const int32_t done = emit_jump(true, new_destination, op::JZ);
    statement_list();
    source::expect_keyword(tok::kw_endwhile);
    emit_jump(false, top, op::JMP);
    place_here(done);
    leave_loop(saved);
}

// repeat_statement = "repeat" statements "until" condition. `break` leaves it; `continue` still
// belongs to the enclosing loop.
void repeat_statement() {
    forget_last_opcode();
    const int32_t top = code_position();
    const int32_t saved_break = jump_state.break_target;
    jump_state.break_target = new_placeholder();
    advance();
    statement_list();
    record_line();
    source::expect_keyword(tok::kw_until);
    condition();
    emit_jump(true, top, op::JZ);
    place_here(jump_state.break_target);
    jump_state.break_target = saved_break;
}

// loop_statement = "loop" statements "endloop"; a body without an exit gets a note.
void loop_statement() {
    const bool outer_exit = jump_state.exit_seen;
    forget_last_opcode();
    const int32_t top = code_position();
    const LoopTargets saved = enter_loop(top);
    const Position at = here();
    advance();
    jump_state.exit_seen = false;
    statement_list();
    if (!jump_state.exit_seen) diagnostics::report(3, at, "Possibly infinite loop");
    source::expect_keyword(tok::kw_endloop);
    emit_jump(false, top, op::JMP);
    leave_loop(saved);
    jump_state.exit_seen = outer_exit;
}

// do_statement = "do" count "times" statements "enddo". The counter lives in a hidden slot;
// `continue` goes to the decrement, so that it counts as one round.
void do_statement() {
    advance();
    const int32_t previous_base = reserve_hidden_slot();
    const int32_t counter = codegen_state.temporaries.last_offset;
    Operand count;
    numeric_expression(count);
    emit_integer_store(false, counter);
    if (!source::token_is_word("times")) diagnostics::report_here(336, diagnostics::format("%s expected", {"'times'"}));
    advance();

    int32_t skip = no_target;
    if (!(count.constant && count.value > 0)) {
        emit_push();
        emit_opcode(op::LDLITINT0);
        emit_opcode(op::SWAP);
        emit_opcode(op::LT);  // 0 < count
        skip = emit_jump(true, new_destination, op::JZ);
    }
    forget_last_opcode();
    const int32_t top = code_position();
    const LoopTargets saved = enter_loop(top);
    const int32_t decrement = new_placeholder();
    jump_state.continue_target = decrement;
    statement_list();
    source::expect_keyword(tok::kw_enddo);

    place_here(decrement);
    emit_integer_load(false, counter);
    emit_opcode(op::DEC);
    emit_integer_store(false, counter);
    emit_jump(true, top, op::JNZ);
    if (skip != no_target) place_here(skip);
    leave_loop(saved);
    end_hidden_slot(previous_base);
}

// for_statement = "for" variable "=" start ("to" | "downto") limit [ "by" step ] statements "endfor".
// The test at the loop top reads the
// variable from ACC; `continue` goes to the step, which leaves the new value there.
void for_statement() {
    advance();
    bool qualified = false;
    Symbol* variable = current() == tok::identifier ? quiet_lookup(qualified) : nullptr;
    if (variable == nullptr || variable->kind != symbols::kind::data) {
        variable_not_found();
        return;
    }
    advance();
    compile_assignment(*variable, false);
    variable->flags |= symbols::flag::Used;

    bool upward = true;
    if (source::token_is_word("to")) {
        upward = true;
    } else if (source::token_is_word("downto")) {
        upward = false;
    } else {
        diagnostics::report_here(336, diagnostics::format("%s expected", {"'to' or 'downto'"}));
    }
    advance();

    const int32_t previous_base = reserve_hidden_slot();
    const int32_t limit = codegen_state.temporaries.last_offset;
    numeric_expression();
    emit_integer_store(false, limit);
    bool stepped = false;
    int32_t step = 0;
    if (current() == tok::kw_by) {
        advance();
        numeric_expression();
        reserve_hidden_slot();
        step = codegen_state.temporaries.last_offset;
        emit_integer_store(false, step);
        stepped = true;
    }

    load_value(*variable);
    forget_last_opcode();
    const int32_t top = code_position();
    const LoopTargets saved = enter_loop(top);
    const int32_t next_round = new_placeholder();
    jump_state.continue_target = next_round;
    emit_push();
    emit_integer_load(false, limit);
    if (upward) emit_opcode(op::SWAP);
    emit_opcode(op::LT);  // to: limit < variable; downto: variable < limit
    const int32_t done = emit_jump(true, new_destination, op::JNZ);
    statement_list();
    source::expect_keyword(tok::kw_endfor);

    place_here(next_round);
    const bool through_reference = writable_reference(*variable);
    if (through_reference) {
        emit_variable_load(*variable);  // the reference, kept for the store
        emit_push();
    }
    load_value(*variable);
    if (stepped) {
        emit_push();
        emit_integer_load(false, step);
        emit_opcode(upward ? op::ADD : op::SUB);
    } else {
        emit_opcode(upward ? op::INC : op::DEC);
    }
    if (through_reference) {
        emit_opcode(op::STINTIND);
    } else {
        emit_variable_store(*variable);
    }
    emit_jump(false, top, op::JMP);
    place_here(done);
    leave_loop(saved);
    end_hidden_slot(previous_base);
}

// ---- case ---------------------------------------------------------------------------------------------

// The placeholders of one `when` clause. A range whose low test fails goes on to the next value
// when a comma follows; only the failure of the last value leaves the clause.
struct Clause {
    int32_t match = no_target;         // where a successful test enters the clause
    int32_t no_match = no_target;      // where a last single value's failure goes
    int32_t range_failed = no_target;  // where a range's failure goes
};

// A jump to `placeholder`, which is made on its first use.
void jump_to(int32_t& placeholder, uint8_t kind) {
    placeholder = emit_jump(true, placeholder == no_target ? new_destination : placeholder, kind);
}

// One value of a `when` list, made comparable with the selector.
void compile_case_value(const Operand& selector, Operand& value) {
    const Position at = here();
    expression(value);
    if ((value.type & class_bits) != (selector.type & class_bits)) {
        diagnostics::report(302, at, "type mismatch error");
        return;
    }
    if (selector.type == symbols::type::character) {
        string_to_character(value);
    } else if (selector.type == symbols::type::string) {
        character_to_string(value);
    }
}

// case_statement = "case" expression { "when" value {"," value} statements }
//                  [ "otherwise" statements ] "endcase"; a value is an expression or low ".." high.
void case_statement() {
    const int32_t previous_base = codegen_state.temporaries.statement_base;
    advance();
    Operand selector;
    expression(selector);
    codegen_state.temporaries.statement_base = codegen_state.temporaries.in_use;
    emit_push();
    // Characters are codes and compare as integers; only strings need the string comparisons.
    const bool strings = selector.type == symbols::type::string;
    const uint8_t equal = strings ? op::EQSTR : op::EQ;
    const uint8_t less = strings ? op::LTSTR : op::LT;
    const int32_t end = new_placeholder();

    while (current() == tok::kw_when) {
        record_line();
        Clause clause;
        while (true) {
            emit_opcode(op::DUP);
            advance();
            Operand low;
            compile_case_value(selector, low);
            if (current() == tok::dot_dot) {
                emit_opcode(less);  // selector < low
                emit_opcode(op::NOT);
                jump_to(clause.range_failed, op::JZ);
                emit_opcode(op::DUP);
                advance();
                Operand high;
                compile_case_value(selector, high);
                emit_opcode(op::SWAP);
                emit_opcode(less);  // high < selector
                if (current() == tok::comma) {
                    jump_to(clause.match, op::JZ);
                    // Below the range is not the end of the clause's tests: the next value follows.
                    place_here(clause.range_failed);
                    clause.range_failed = no_target;
                } else {
                    emit_opcode(op::NOT);
                    jump_to(clause.range_failed, op::JZ);
                }
            } else {
                emit_opcode(op::SWAP);
                emit_opcode(equal);
                if (current() == tok::comma) {
                    emit_opcode(op::NOT);
                    jump_to(clause.match, op::JZ);
                } else {
                    jump_to(clause.no_match, op::JZ);
                }
            }
            if (current() != tok::comma) break;
        }
        if (clause.match != no_target) place_here(clause.match);
        emit_opcode(op::POP);
        statement_list();
        if (clause.no_match != no_target || clause.range_failed != no_target) {
            emit_jump(false, end, op::JMP);
            if (clause.no_match != no_target) place_here(clause.no_match);
            if (clause.range_failed != no_target) place_here(clause.range_failed);
        }
    }
    emit_opcode(op::POP);
    if (current() == tok::kw_otherwise) {
        record_line();
        advance();
        statement_list();
    }
    source::expect_keyword(tok::kw_endcase);
    place_here(end);
    codegen_state.temporaries.statement_base = previous_base;
}

// ---- Jumps out ------------------------------------------------------------------------------------------

// break_statement = "break"
void break_statement() {
    if (jump_state.break_target != no_target) {
        emit_jump(false, jump_state.break_target, op::JMP);
    } else {
        diagnostics::report_here(208, loops_only);
    }
    advance();
    jump_state.exit_seen = true;
}

// continue_statement = "continue"
void continue_statement() {
    if (jump_state.continue_target != no_target) {
        emit_jump(false, jump_state.continue_target, op::JMP);
    } else {
        diagnostics::report_here(208, loops_only);
    }
    advance();
}

// return_statement = "return" "(" [ value [ "," statements ] ] ")"
void return_statement() {
    jump_state.plain_jumps = true;
    advance();
    source::expect_punctuation(tok::lparen);
    const Symbol* proc = declarations::procedure_state.current_proc;
    const uint32_t result = proc != nullptr ? proc->type : symbols::type::none;
    Operand value;
    if (result == symbols::type::integer) {
        numeric_expression(value);
    } else if (result == symbols::type::string) {
        string_expression(value);
    }
    if (source::source_state.system_mode && current() == tok::comma) {
        // Clean-up statements run after the value is computed and before the return; POP brings the
        // value back. The statements must not build their strings in the value's temporary.
        advance();
        Temporaries& temporaries = codegen_state.temporaries;
        const int32_t previous_base = temporaries.statement_base;
        temporaries.statement_base = temporaries.in_use;
        emit_push();
        statement_list();
        emit_opcode(op::POP);
        temporaries.statement_base = previous_base;
    }
    source::expect_punctuation(tok::rparen);
    jump_state.plain_jumps = false;
    emit_opcode(op::RET);
    jump_state.exit_seen = true;
}

// halt_statement = "halt"
void halt_statement() {
    advance();
    emit_opcode(op::HALT);
    jump_state.exit_seen = true;
}

void statement() {
    switch (current()) {
    case tok::identifier: identifier_statement(); break;
    case tok::kw_do: do_statement(); break;
    case tok::kw_if: if_statement(); break;
    case tok::kw_for: for_statement(); break;
    case tok::kw_iif: {
        Operand dropped;
        expression(dropped);
        break;
    }
    case tok::kw_case: case_statement(); break;
    case tok::kw_goto: compile_goto(); break;
    case tok::kw_halt: halt_statement(); break;
    case tok::kw_loop: loop_statement(); break;
    case tok::kw_break: break_statement(); break;
    case tok::kw_while: while_statement(); break;
    case tok::kw_repeat: repeat_statement(); break;
    case tok::kw_return: return_statement(); break;
    case tok::kw_continue: continue_statement(); break;
    case tok::hash: body_directive(); break;
    default: syntax_error();
    }
}

}  // namespace

bool ends_list(int32_t token) {
    switch (token) {
    case tok::kw_dll:
    case tok::kw_else:
    case tok::kw_when:
    case tok::kw_enddo:
    case tok::kw_endif:
    case tok::kw_until:
    case tok::kw_binary:
    case tok::kw_elseif:
    case tok::kw_endfor:
    case tok::kw_endcase:
    case tok::kw_endloop:
    case tok::kw_endwhile:
    case tok::kw_otherwise:
    case tok::rparen:
    case tok::end_of_file:
        return true;
    default:
        break;
    }
    namespace construct = symbols::construct;
    const int32_t state = symbols::symbol_state.scope_state;
    if (token == tok::kw_end)
        return state == construct::proc_body || state == construct::key_definition || state == construct::command_map;
    if (token == tok::lbracket) return state == construct::command_map;
    if (state != construct::key_definition) return false;
    switch (token) {
    case tok::kw_menu:
    case tok::kw_proc:
    case tok::kw_config:
    case tok::kw_keydef:
    case tok::kw_public:
    case tok::kw_string:
    case tok::kw_datadef:
    case tok::kw_forward:
    case tok::kw_helpdef:
    case tok::kw_integer:
    case tok::kw_menubar:
    case tok::kw_constant:
    case tok::kw_protected:
    case tok::key_literal:
        return true;
    default:
        return false;
    }
}

void statement_list() {
    const NestingLevel level;
    while (!ends_list(current())) {
        begin_statement();
        // loop and repeat record no line of their own: their first statement does.
        if (current() != tok::kw_loop && current() != tok::kw_repeat) record_line();
        statement();
    }
}

// A directive inside a body: the preprocessor reads it and leaves the next token current.
void body_directive() { source::handle_directive(); }

}  // namespace qbx::codegen
