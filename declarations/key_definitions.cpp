// Key definitions and key assignments: a key assignment compiles the body that a key (or a pair of
// keys) runs and binds it in the current key tree; a keydef block gathers its key assignments in a
// tree of its own, kept on the keydef's symbol until the key tables are built.
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/statements.h"
#include "declarations/procedures.h"
#include "diagnostics/diagnostics.h"
#include "keys/key_tables.h"
#include "output/map_file.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "source/preprocessor.h"
#include "symbols/symbols.h"

namespace qbx::declarations {

namespace tok = source::tok;

namespace {

int32_t current() { return source::token().code; }

}  // namespace

void compile_keydef() {
    const diagnostics::Position start = source::token().position;
    diagnostics::progress_dot();
    source::expect_keyword(tok::kw_keydef);
    char name[symbols::name_capacity] = {};
    const char* text = source::token().text;
    for (int i = 0; i < symbols::name_capacity - 1 && text[i] != 0; ++i) name[i] = text[i];
    symbols::symbol_state.scope_state = symbols::construct::key_definition;
    symbols::Symbol& keydef = *symbols::declare_definition(symbols::type::none, symbols::kind::keydef);

    const int32_t saved = keys::begin_key_tree();
    while (current() == tok::key_literal || current() == tok::hash) {
        if (current() == tok::hash) {
            source::handle_directive();
        } else {
            compile_key_assignment();
        }
    }
    const int32_t tree = keys::end_key_tree(saved);
    // A name taken by another kind has been reported; its record keeps its own value.
    if (keydef.kind == symbols::kind::keydef) keydef.value = tree;
    keydef.flags |= symbols::flag::Assigned;
    keys::expect_block_end(name);
    if (source::hook_state.active) source::note_construct(source::construct_kind::keydef, name, start);
}

void compile_key_assignment() {
    const diagnostics::Position at = source::token().position;
    symbols::symbol_state.scope_state = symbols::construct::key_definition;
    begin_body(0);
    keys::KeySequence sequence;
    const bool known = keys::read_key_sequence(sequence);
    const bool help_line = keys::is_help_line_key(sequence.first) || keys::is_help_line_key(sequence.second);
    if (keys::is_help_line_key(sequence.first)) sequence.second = keys::no_key;
    if (help_line) {
        // The help line that the key shows is the text this body leaves.
        codegen::Operand text;
        codegen::string_expression(text);
    } else {
        codegen::statement_list();
    }
    end_body(symbols::type::integer, nullptr);
    if (known) keys::bind(sequence, at);
    if (source::hook_state.active) source::note_construct(source::construct_kind::key_assignment, "", at);
    output::add_to_map_total(output::map_category::proc, codegen::codegen_state.body_length);
}

}  // namespace qbx::declarations
