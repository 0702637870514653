// Command maps: a cmdmap block replaces builtin commands by code of the program. Its options name
// routines and a keydef, its entries bind command numbers to bodies, and the block ends in a data
// block in the code buffer that the editor reads.

#include "codegen/calls.h"
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "codegen/statements.h"
#include "declarations/procedures.h"
#include "diagnostics/diagnostics.h"
#include "keys/key_tables.h"
#include "output/map_file.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::keys {

namespace {

namespace tok = source::tok;
using diagnostics::format;
using symbols::Symbol;

constexpr int32_t header_words = 7;
constexpr int32_t block_head_size = 2 + 2 * header_words;  // the count and the header words
constexpr int32_t entry_size = 1 + 2;                      // a command number and a binding value
constexpr int32_t no_offset = 0xFFFF;
constexpr int32_t largest_mapped_command = 255;

// The option words and the header word each one fills.
enum class Option { routine, flags, keydef };
struct OptionWord {
    const char* word;
    int32_t slot;  // index into the header words
    Option kind;
};
constexpr OptionWord option_words[] = {
    {"default", 0, Option::routine}, {"prologue", 1, Option::routine}, {"epilogue", 2, Option::routine},
    {"startup", 3, Option::routine}, {"cleanup", 4, Option::routine},  {"flags", 5, Option::flags},
    {"keydef", 6, Option::keydef},
};

struct CommandMap {
    int32_t header[header_words] = {no_offset, no_offset, no_offset, no_offset, no_offset, 0, no_offset};
    uint8_t commands[command_map_limit] = {};
    int32_t values[command_map_limit] = {};
    int32_t count = 0;
};

int32_t current() { return source::token().code; }

const OptionWord* find_option() {
    const source::Token& t = source::token();
    if (t.code != tok::identifier && t.code != tok::kw_keydef) return nullptr;
    for (const OptionWord& o : option_words)
        if (symbols::compare_names(t.text, o.word) == 0) return &o;
    return nullptr;
}

// A routine that calls the proc or builtin named: the call, then RET. Returns its code offset.
int32_t compile_routine() {
    declarations::begin_body(0);
    codegen::call_by_name();
    declarations::end_body(symbols::type::none, nullptr);
    return codegen::codegen_state.body_start;
}

// The code offset of a word that receives the keydef's table offset once the key tables are built.
int32_t compile_keydef_word() {
    const source::Token& t = source::token();
    Symbol* keydef = t.code == tok::identifier ? symbols::lookup_symbol(t.text) : nullptr;
    if (keydef == nullptr || keydef->kind != symbols::kind::keydef)
        diagnostics::report_here(336, format("'%s' type expected", {"KeyDef"}));
    const int32_t at = codegen::code_position();
    if (keydef != nullptr) codegen::emit_body_reference_word(*keydef, false);
    source::next_token();
    return at;
}

void read_options(CommandMap& map) {
    while (current() != tok::lbracket && current() != tok::kw_end) {
        if (current() == tok::end_of_file) diagnostics::report_here(326, "Unexpected end-of-file");
        const OptionWord* option = find_option();
        if (option == nullptr) {
            diagnostics::report_here(335, format("Undefined symbol '%s' encountered", {source::token().text}));
            source::next_token();  // only a lenient report gets here
            continue;
        }
        source::next_token();
        source::expect_punctuation(tok::assign);
        switch (option->kind) {
        case Option::routine: map.header[option->slot] = compile_routine(); break;
        case Option::flags: map.header[option->slot] = codegen::constant_numeric_expression(); break;
        case Option::keydef: map.header[option->slot] = compile_keydef_word(); break;
        }
    }
}

// "[" command "]" and the statements that replace the command.
void read_entry(CommandMap& map) {
    if (current() == tok::end_of_file) diagnostics::report_here(326, "Unexpected end-of-file");
    if (map.count >= command_map_limit)
        diagnostics::report_here(316, format("Too many entries in command map (at most %d)", {command_map_limit}));
    source::expect_punctuation(tok::lbracket);
    const source::Token& t = source::token();
    const symbols::Builtin* command = t.code == tok::identifier ? symbols::find_builtin(t.text) : nullptr;
    if (command == nullptr || command->command < 0 || command->command > largest_mapped_command)
        diagnostics::report_here(334, format("Unknown command '%s'", {t.text}));
    const int32_t number = command != nullptr ? command->command : 0;
    source::next_token();
    source::expect_punctuation(tok::rbracket);

    declarations::begin_body(0);
    codegen::statement_list();
    declarations::end_body(symbols::type::none, nullptr);
    bool kept = false;
    const int32_t value = binding_value_of_last_body(kept);
    if (map.count >= command_map_limit) return;  // only a lenient report gets here
    map.commands[map.count] = static_cast<uint8_t>(number & 0xFF);
    map.values[map.count] = value;
    ++map.count;
}

// The data block at the end of the code buffer; the command map's address.
void lay_down_block(Symbol& symbol, const CommandMap& map) {
    const int32_t size = block_head_size + entry_size * map.count;
    const codegen::CodeBuffer& b = codegen::buffer();
    if (static_cast<int64_t>(b.position) + size > b.capacity) diagnostics::report_here(332, "Macro too long");
    // References made inside the block wait on a placeholder; they and the symbol get the block's offset.
    symbols::resolve_pending_references(symbol);
    codegen::emit_word(map.count);
    for (const int32_t word : map.header) codegen::emit_word(word);
    for (int32_t i = 0; i < map.count; ++i) codegen::emit_byte(map.commands[i]);
    // A body beyond 65279 has a binding value that no 16-bit entry holds.
    for (int32_t i = 0; i < map.count; ++i) codegen::emit_checked_word(map.values[i]);
    codegen::forget_last_opcode();
}

}  // namespace

void compile_cmdmap() {
    const diagnostics::Position at = source::token().position;
    diagnostics::progress_dot();
    symbols::symbol_state.scope_state = symbols::construct::command_map;
    source::expect_keyword(tok::kw_cmdmap);
    char name[symbols::name_capacity] = {};
    symbols::copy_name(name, source::token().text);
    const int32_t start = codegen::code_position();
    Symbol& symbol = *symbols::declare_definition(symbols::type::none, symbols::kind::cmdmap);
    // Until the data block is laid down the command map has no offset; declaring it just placed it here.
    if (symbol.kind == symbols::kind::cmdmap) symbol.address = -1;

    CommandMap map;
    read_options(map);
    while (current() != tok::kw_end) read_entry(map);
    if (symbol.kind == symbols::kind::cmdmap) {
        lay_down_block(symbol, map);
        symbol.flags |= symbols::flag::Written;
    }
    expect_block_end(name);
    if (source::hook_state.active) source::note_construct(source::construct_kind::cmdmap, name, at);
    output::write_map_line(codegen::code_position() - start, codegen::frame_size(), name,
                           output::map_category::cmdmap);
}

}  // namespace qbx::keys
