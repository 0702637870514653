// Data and help definitions: the text lines of a named definition, collected as constant strings and
// laid down as packed text at the definition's place in the code buffer. A help definition puts the
// window header it shares with menus and its title in front of the text; the one named KeyAssignments
// also tells the configuration header where its text starts.
#include "declarations/text_definitions.h"

#include <cstring>
#include <string>
#include <vector>

#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "diagnostics/diagnostics.h"
#include "keys/menus.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "source/preprocessor.h"
#include "symbols/symbols.h"

namespace qbx::declarations {

namespace tok = source::tok;
using diagnostics::Position;

namespace {

constexpr int32_t line_limit = output::packed_string_limit;  // a packed string keeps its length in a byte
constexpr int32_t packed_head_size = 2 + output::frequent_table_size;
// The densest the packed form gets: a run of 17 coded characters in 3 nibbles.
constexpr int64_t densest_run_characters = 17;
constexpr int64_t densest_run_nibbles = 3;
constexpr int64_t length_nibbles = 2;

// The lines of the definition being compiled. The strings stay from one definition to the next so that
// their storage is reused; the first `used` of them belong to the current definition.
struct LineList {
    std::vector<std::string> lines;
    size_t used = 0;
    int64_t least_nibbles = 0;  // the fewest nibbles the lines so far can pack into
    bool overflow = false;      // their packed text can no longer fit into the code buffer
};

// A fatal error inside a definition leaves its lines and header here; the reset drops them.
struct TextDefinitionState {
    LineList lines;
    keys::MenuHeader help;  // the header options of the help definition being compiled
};

TextDefinitionState text_definition_state;

int32_t current() { return source::token().code; }

bool same_position(const Position& a, const Position& b) {
    return a.file == b.file && a.line == b.line && a.column == b.column;
}

[[noreturn]] void macro_too_long() {
    diagnostics::report_here(332, "Macro too long");
    throw diagnostics::FatalStop{};  // not reached unless reports are lenient
}

uint8_t low_byte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

// ---- Lines -----------------------------------------------------------------------------------------

// Keeps one line. Once the lines could not fit into the code buffer even at the densest packing they
// are no longer kept; the definition then ends with "Macro too long" when it is laid down.
void add_line(const char* text, int32_t length) {
    LineList& l = text_definition_state.lines;
    if (l.overflow) return;
    l.least_nibbles += length_nibbles + (densest_run_nibbles * length + densest_run_characters - 1) /
                                            densest_run_characters;
    const int64_t room = codegen::buffer().capacity - codegen::code_position();
    if (packed_head_size + (l.least_nibbles + 1) / 2 > room) {
        l.overflow = true;
        return;
    }
    const auto size = static_cast<size_t>(length);
    if (l.used < l.lines.size()) {
        l.lines[l.used].assign(text, size);
    } else {
        l.lines.emplace_back(text, size);
    }
    ++l.used;
}

// Reads the lines up to `end` (or the end of the source); returns how many there were.
int32_t collect_lines() {
    int32_t count = 0;
    while (current() != tok::kw_end && current() != tok::end_of_file) {
        if (current() == tok::hash) {
            source::handle_directive();
            continue;
        }
        const Position at = source::token().position;
        // Not a constant string: reported, and the line stays, empty.
        const codegen::ConstantText& text = codegen::constant_string_expression();
        const int32_t length = text.length < line_limit ? text.length : line_limit;
        if (text.full_length > line_limit) diagnostics::report(105, at, "String truncated");
        add_line(text.text, length);
        if (count < INT32_MAX) ++count;
        // A report that let compilation go on may have left the token where the line began.
        if (same_position(source::token().position, at)) source::next_token();
    }
    return count;
}

// Lays the packed lines down at the current code offset; returns the longest line's length.
int32_t lay_down_lines() {
    LineList& l = text_definition_state.lines;
    l.lines.resize(l.used);
    const output::Packed packed = output::pack_strings(l.lines);
    const bool overflow = l.overflow;
    l.used = 0;
    l.least_nibbles = 0;
    l.overflow = false;
    const codegen::CodeBuffer& b = codegen::buffer();
    if (overflow || packed.bytes.size() > static_cast<size_t>(b.capacity - b.position)) macro_too_long();
    codegen::emit_raw_bytes(static_cast<int32_t>(packed.bytes.size()), packed.bytes.data());
    return packed.longest;
}

// `end`, optionally followed on its line by the definition's name again.
void expect_end(const char* name) {
    const Position at = source::token().position;
    source::expect_keyword(tok::kw_end);
    const source::Token& t = source::token();
    if (t.code == tok::identifier && t.position.file == at.file && t.position.line == at.line) {
        if (symbols::compare_names(t.text, name) != 0)
            diagnostics::report_here(336, diagnostics::format("identifier '%s' expected", {name}));
        source::next_token();
    }
}

}  // namespace

void reset_text_definitions() { text_definition_state = TextDefinitionState{}; }

void compile_text_definition(int32_t kind) {
    const bool is_help = kind == symbols::kind::helpdef;
    keys::MenuHeader& help = text_definition_state.help;
    const int32_t start = codegen::code_position();
    const diagnostics::Position at = source::token().position;
    diagnostics::progress_dot();
    symbols::symbol_state.scope_state = symbols::construct::data_definition;
    source::next_token();
    char name[symbols::name_capacity] = {};
    symbols::copy_name(name, source::token().text);

    symbols::Symbol& definition = *symbols::declare_definition(symbols::type::none, kind);
    definition.flags |= symbols::flag::Initialized | symbols::flag::Assigned;
    definition.address = codegen::code_position();

    int32_t header_at = -1;
    if (is_help) {
        keys::read_menu_options(help, keys::menu_form::help);
        header_at = codegen::code_position();
        codegen::emit_zeros(keys::menu_header::size);
        codegen::emit_byte(help.title_length);
        codegen::emit_raw_bytes(help.title_length, help.title);
        if (symbols::compare_names(name, "KeyAssignments") == 0) {
            output::output_state.key_assignments_offset = codegen::code_position();
            definition.flags |= symbols::flag::Used;
        }
    }

    const int32_t count = collect_lines();
    const int32_t longest = lay_down_lines();

    if (is_help) {
        if (help.width == 0) help.width = low_byte(longest);
        if (help.items == 0) help.items = low_byte(count < help_item_limit ? count : help_item_limit);
        keys::store_menu_header(help, header_at);
    }

    expect_end(name);
    if (source::hook_state.active)
        source::note_construct(is_help ? source::construct_kind::helpdef : source::construct_kind::datadef, name, at);
    output::write_map_line(codegen::code_position() - start, 0, name,
                           is_help ? output::map_category::help : output::map_category::data);
}

}  // namespace qbx::declarations
