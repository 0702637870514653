// The top-level loop: reads the source item by item, each compiled as soon as it is read, and the
// declarations that only the top level knows (forward, public, protected).
#include "codegen/code_buffer.h"
#include "declarations/config.h"
#include "declarations/declarations.h"
#include "declarations/procedures.h"
#include "declarations/text_definitions.h"
#include "diagnostics/diagnostics.h"
#include "source/files.h"
#include "keys/key_tables.h"
#include "keys/menus.h"
#include "output/map_file.h"
#include "source/files.h"
#include "source/lexer.h"
#include "source/preprocessor.h"
#include "symbols/symbols.h"

namespace qbx::declarations {

namespace tok = source::tok;

DeclarationState declaration_state;

// The lines and header of a text definition live in a separate state in text_definitions.cpp, so
// assigning a fresh DeclarationState doesn't reach them; they need the second call.
void reset_declarations() {
    declaration_state = DeclarationState{};
    reset_text_definitions();
}

namespace {

int32_t current() { return source::token().code; }

// Both codes are in the fatal range (300 and up), so a report normally ends compilation by
// throwing FatalStop. At the end of the source the second report is therefore reached only when
// reports are lenient.
void syntax_error() {
    if (current() == tok::end_of_file) diagnostics::report_here(326, "Unexpected end-of-file");
    diagnostics::report_here(333, "syntax error");
}

// `public` or `protected`: a proc definition whose name is entered among the publics.
void compile_public(bool is_protected) {
    // Taken before the keyword is passed, so that the error about parameters points at `public` or
    // `protected` and not at whatever token follows the compiled proc.
    const diagnostics::Position at = source::token().position;
    symbols::symbol_state.compiling_public = true;
    source::next_token();
    // Stays at none for a plain `proc`; a leading `integer` or `string` is consumed here because
    // compile_proc must start with `proc` as the current token.
    uint32_t return_type = symbols::type::none;
    if (current() == tok::kw_integer || current() == tok::kw_string) {
        return_type = current() == tok::kw_integer ? symbols::type::integer : symbols::type::string;
        source::next_token();
    }
    if (current() != tok::kw_proc) diagnostics::report_here(336, "'integer', 'string', or 'proc' expected");
    symbols::Symbol* proc = compile_proc(return_type);
    if (proc != nullptr) {
        // A nonzero size stands for parameters, which only system mode accepts. Code 202 is an
        // error but not a fatal one, so the flags below are still set and compilation goes on.
        if (!source::source_state.system_mode && proc->size != 0)
            diagnostics::report(202, at, "Parameters not allowed for 'PUBLIC' procedures");
        // Set without waiting for a reference in the source, as compile_text_definition does for
        // KeyAssignments.
        proc->flags |= symbols::flag::Used;
        if (is_protected) proc->flags |= symbols::flag::Protected;
    }
    symbols::symbol_state.compiling_public = false;
}

// `forward`: a declaration whose emitted code, if any, is dropped again.
void compile_forward() {
    // Remembered before anything is compiled, so that whatever a head emits can be cut off at the
    // end: with the position at 400 here and 12 bytes emitted, reset_to brings it back to 400.
    const int32_t start = codegen::code_position();
    // Must be on before compile_proc runs, which then reads just the head and no body.
    symbols::symbol_state.compiling_forward = true;
    source::next_token();
    switch (current()) {
    case tok::kw_keydef:
        // The second advance: the first passed `forward`, this one passes `keydef`, leaving the
        // name current for declare_definition.
        source::next_token();
        symbols::declare_definition(symbols::type::none, symbols::kind::keydef);
        break;
    case tok::kw_datadef:
    case tok::kw_helpdef: {
        // The kind has to be read before the advance, since current() looks at the live token.
        const int32_t kind = current() == tok::kw_datadef ? symbols::kind::datadef : symbols::kind::helpdef;
        source::next_token();
        symbols::declare_definition(symbols::type::none, kind);
        break;
    }
    case tok::kw_proc:
        compile_proc(symbols::type::none);
        break;
    case tok::kw_integer:
    case tok::kw_string: {
        const uint32_t result = current() == tok::kw_integer ? symbols::type::integer : symbols::type::string;
        source::next_token();
        compile_proc(result);
        break;
    }
    case tok::kw_public:
        // The binding-header export has no publics to declare ahead.
        if (source::source_state.options.c_export) {
            diagnostics::report_here(341, "Procedure, Menu, or KeyDef expected");
            break;
        }
        // Runs with the forward and public flags both on, so a head alone is read and entered as
        // public. Only the public flag is cleared on return. `forward protected` has no case and
        // ends in the default.
        compile_public(false);
        break;
    case tok::kw_menu:
    case tok::kw_menubar:
        keys::compile_menu_head();
        break;
    default:
        diagnostics::report_here(341, "Procedure, Menu, or KeyDef expected");
    }
    codegen::reset_to(start);
    symbols::symbol_state.compiling_forward = false;
}

}  // namespace

// Dispatches on the current token and relies on the called function to consume its whole
// construct, leaving the first token after it current for the next round.
void compile_unit() {
    keys::reset_menus();
    source::next_token();
    output::write_map_header(source::source_file_name(0));
    // Leaves the line open, so the dots that progress_dot writes for the definitions land behind
    // this text.
    diagnostics::progress_text("Compiling...");
    while (current() != tok::end_of_file) {
        // Set anew in each round because a construct may leave its own scope behind:
        // compile_text_definition sets data_definition and doesn't restore it.
        symbols::symbol_state.scope_state = symbols::construct::top_level;
        switch (current()) {
        case tok::kw_integer:
            declare_integers(true);
            break;
        case tok::kw_string:
            declare_strings(true);
            break;
        case tok::kw_constant:
            // declare_constants starts after its keyword, unlike the neighbouring calls, which are
            // made with the keyword still current.
            source::next_token();
            declare_constants(false);
            break;
        case tok::kw_register:
            declare_register();
            break;
        case tok::kw_proc:
            compile_proc(symbols::type::none);
            break;
        case tok::kw_forward:
            compile_forward();
            break;
        case tok::kw_public:
            compile_public(false);
            break;
        case tok::kw_protected:
            compile_public(true);
            break;
        case tok::kw_dll:
            compile_dll_block();
            break;
        case tok::kw_binary:
            compile_binary_block();
            break;
        case tok::kw_menu:
        case tok::kw_menubar:
            keys::compile_menu();
            break;
        case tok::kw_config:
            compile_config_block();
            break;
        case tok::kw_cmdmap:
            keys::compile_cmdmap();
            break;
        case tok::kw_keydef:
            compile_keydef();
            break;
        case tok::kw_datadef:
            compile_text_definition(symbols::kind::datadef);
            break;
        case tok::kw_helpdef:
            compile_text_definition(symbols::kind::helpdef);
            break;
        case tok::key_literal:
            compile_key_assignment();
            break;
        case tok::dollar: source::handle_text_line(); break;
        case tok::hash: source::handle_directive(); break;
        default:
            syntax_error();
        }
    }
    // Can only be checked once the source has ended, since a conditional may span several
    // top-level items.
    source::check_conditionals_closed();
}

}  // namespace qbx::declarations
