// Procedures: the proc definition with its parameter list, signature and locals; the prologue and
// epilogue every body shares; the dll blocks with their entry tables; and the binary blocks, which
// are refused but still read so that compilation can go on.
#include "declarations/procedures.h"

#include <cstring>
#include <string_view>

#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "codegen/jumps.h"
#include "codegen/opcodes.h"
#include "codegen/statements.h"
#include "declarations/declarations.h"
#include "diagnostics/diagnostics.h"
#include "output/debug_info.h"
#include "output/map_file.h"
#include "source/files.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::declarations {

namespace tok = source::tok;
using diagnostics::Position;
using symbols::Symbol;

// There is one set of these values for the body in progress. begin_body overwrites frame_offset
// and each head overwrites head_name and the parameter list, so one body must be finished before
// the next begins.
ProcedureState procedure_state;

// The signatures are owned here while proc symbols hold bare pointers into them, so symbols
// declared before a reset must not have their signatures read after it.
void reset_procedures() { procedure_state = ProcedureState{}; }

namespace {

// Parameters lie above the frame's fixed part, the last one lowest.
constexpr int32_t first_parameter_offset = bytecode::frame_linkage_size;
constexpr int32_t slot_size = 4;
constexpr int32_t frame_instruction_size = 3;  // FRAME and its word
constexpr uint8_t dll_header = 0x80, dll_header_bracketed = 0xC0;
constexpr uint8_t dll_cdecl = 0x20;
constexpr uint8_t binary_padding = 0x90;
constexpr int32_t binary_alignment = 16;

int32_t current() { return source::token().code; }

// ---- Parameters ----------------------------------------------------------------------------------

struct ParameterKind {
    // The keyword selects the row; type goes both to the parameter's symbol and into the
    // signature, while the mode goes into the signature alone.
    int32_t token;
    uint32_t type;
    int32_t mode;      // in a proc
    int32_t dll_mode;  // in a dll or binary block
    int32_t kind;
    bool system_only;
};

// The value forms. The `var` forms share the same keywords and are therefore kept apart below,
// where parameter_kind picks them first.
constexpr ParameterKind parameter_kinds[] = {
    {tok::kw_integer, symbols::type::integer, 7, 4, symbols::kind::data, false},
    {tok::kw_string, symbols::type::string_value_param, 15, 4, symbols::kind::data, false},
    {tok::kw_keydef, 0x3400, 7, 7, symbols::kind::keydef, true},
    {tok::kw_cmdmap, 0x4400, 7, 7, symbols::kind::cmdmap, true},
    {tok::kw_datadef, 0x6400, 7, 7, symbols::kind::datadef, true},
    {tok::kw_helpdef, 0x7400, 7, 7, symbols::kind::helpdef, true},
};
constexpr ParameterKind var_integer = {tok::kw_integer, symbols::type::var_integer, 14, 4, symbols::kind::data, false};
constexpr ParameterKind var_string = {tok::kw_string, symbols::type::var_string, 16, 12, symbols::kind::data, false};

struct Modifier {
    const char* word;
    int32_t mode;
    bool refused;  // a string reference form no call can pass
};

constexpr Modifier modifiers[] = {
    {"byte", 2, false},   {"word", 3, false},    {"long", 4, false},      {"strval", 5, false},
    {"strptr", 11, false}, {"strptrref", 13, true}, {"strref", 12, true}, {"cstrval", 6, false},
};
// The modes used to carry on after a report: a refused word is treated like "strptr" and an
// unknown one like "byte".
constexpr int32_t refused_modifier_mode = 11;
constexpr int32_t unknown_modifier_mode = 2;

// The word after ":" that replaces a parameter's mode.
int32_t read_modifier() {
    // This refers to the lexer's current token, so its text is used in the reports before
    // next_token moves on.
    const source::Token& t = source::token();
    int32_t mode = unknown_modifier_mode;
    bool known = false;
    if (t.code == tok::identifier) {
        for (const Modifier& m : modifiers) {
            if (symbols::compare_names(t.text, m.word) != 0) continue;
            known = true;
            mode = m.mode;
            if (m.refused) {
                diagnostics::report_here(230, diagnostics::format("Incompatible modifier '%s'", {t.text}));
                mode = refused_modifier_mode;
            }
            break;
        }
    }
    if (!known) diagnostics::report_here(335, diagnostics::format("Undefined symbol '%s' encountered", {t.text}));
    source::next_token();
    return mode;
}

const ParameterKind* parameter_kind(bool by_reference) {
    const int32_t token = current();
    if (by_reference) {
        if (token == tok::kw_integer) return &var_integer;
        if (token == tok::kw_string) return &var_string;
        return nullptr;
    }
    for (const ParameterKind& k : parameter_kinds) {
        if (k.token != token) continue;
        // Outside system mode these keywords are treated as no parameter type at all, and the
        // caller reports them just like any other wrong token.
        if (k.system_only && !source::source_state.system_mode) return nullptr;
        return &k;
    }
    return nullptr;
}

void read_parameter(bool dll) {
    const bool by_reference = current() == tok::kw_var;
    if (by_reference) source::next_token();
    const ParameterKind* k = parameter_kind(by_reference);
    if (k == nullptr) {
        diagnostics::report_here(325, "Invalid parameter type");
        k = &parameter_kinds[0];  // only a lenient report gets here
    }
    source::next_token();
    Symbol& p = *symbols::declare_name(false);
    p.kind = k->kind;
    p.type = k->type;
    // The caller supplies the value, so a parameter counts as written from the start. In a dll or
    // binary block there is no body that could use it, hence the second flag.
    p.flags = symbols::flag::Written | (dll ? symbols::flag::Used : 0u);
    source::expect_identifier("variable");
    int32_t mode = dll ? k->dll_mode : k->mode;
    if (current() == tok::colon) {
        source::next_token();
        // A modifier changes the mode and leaves the type alone, so two heads that differ just in
        // a modifier still have different signatures.
        mode = read_modifier();
    }
    // The address is not known yet: slots are handed out from the last parameter, so
    // lay_out_parameters sets it once the whole list has been read.
    procedure_state.parameters.push_back(ParameterEntry{&p, k->type, mode});
}

// "(" parameters ")" into procedure_state.parameters.
void read_parameter_list(bool dll) {
    procedure_state.parameters.clear();
    source::expect_punctuation(tok::lparen);
    if (current() != tok::rparen) {
        while (true) {
            read_parameter(dll);
            if (current() != tok::comma) break;
            source::next_token();
            // A comma promises another parameter, so ")" straight after it is an error, while an
            // empty "()" is accepted above.
            if (current() == tok::rparen) diagnostics::report_here(333, "syntax error");
        }
    }
    source::expect_punctuation(tok::rparen);
}

// Hands out the parameter slots, from the last parameter up, and builds the signature (nullptr
// without parameters). Returns the parameter bytes in `bytes`.
const int32_t* lay_out_parameters(int32_t& bytes) {
    std::vector<ParameterEntry>& list = procedure_state.parameters;
    int32_t offset = first_parameter_offset;
    // Let F be first_parameter_offset. For (integer a, var string s, integer b), b lies at F, the
    // capacity of s at F + 4 and its address slot at F + 8, and a at F + 12. The total is 16
    // bytes.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->type == symbols::type::var_string) {
            // The capacity slot lies below the one that holds the string's address.
            it->record->address = offset + slot_size;
            offset += 2 * slot_size;
        } else {
            it->record->address = offset;
            offset += slot_size;
        }
    }
    bytes = offset - first_parameter_offset;
    if (list.empty()) return nullptr;
    // The signature holds the count, a 0, then a type and mode for each parameter in source order,
    // so two parameters make six numbers.
    std::vector<int32_t>& signature = procedure_state.signatures.emplace_back();
    signature.reserve(2 + 2 * list.size());
    signature.push_back(static_cast<int32_t>(list.size()));
    signature.push_back(0);
    for (const ParameterEntry& p : list) {
        signature.push_back(static_cast<int32_t>(p.type));
        signature.push_back(p.mode);
    }
    // The pointer is taken after the last push_back and the vector is not changed again, so it
    // stays valid for the symbol that keeps it.
    return signature.data();
}

bool same_signature(const int32_t* a, const int32_t* b) {
    // No parameters is represented by nullptr, which matches nothing but another nullptr.
    if (a == nullptr || b == nullptr) return a == b;
    if (a[0] != b[0]) return false;
    // The count has been compared already and element 1 is skipped. With two parameters the loop
    // compares elements 2 to 5.
    for (int32_t i = 0; i < 2 * a[0]; ++i)
        if (a[2 + i] != b[2 + i]) return false;
    return true;
}

// Declarations between the head and the first statement.
void locals_section() {
    while (true) {
        switch (current()) {
        case tok::kw_integer: declare_integers(false); break;
        case tok::kw_string: declare_strings(false); break;
        case tok::kw_constant:
            // declare_constants starts at the first name, unlike the other declaration functions,
            // which step over their own keyword.
            source::next_token();
            declare_constants(false);
            break;
        case tok::kw_register: declare_register(); break;
        case tok::hash: codegen::body_directive(); break;
        default: return;
        }
    }
}

// Writes the frame size into FRAME, or removes the instruction when the body needs no frame.
void close_frame() {
    const int32_t at = procedure_state.frame_offset;
    const int32_t size = codegen::frame_size();
    codegen::CodeBuffer& b = codegen::buffer();
    // The word is stored low byte first: a frame of 300 bytes (0x012C) is written as 2C 01.
    if (size != 0) {
        b.data[at + 1] = static_cast<uint8_t>(size & 0xFF);
        b.data[at + 2] = static_cast<uint8_t>((size >> 8) & 0xFF);
        return;
    }
    const int32_t after = at + frame_instruction_size;
    // The code behind the empty FRAME moves down over it. Source and destination overlap, so
    // memmove is required.
    std::memmove(b.data + at, b.data + after, static_cast<size_t>(b.position - after));
    b.position -= frame_instruction_size;
    // Positions recorded behind the removed instruction must move down by the same three bytes, or
    // later patches would hit the wrong places. The remembered last opcode has moved too and is
    // dropped.
    codegen::shift_body_fixups(-frame_instruction_size, at);
    codegen::forget_last_opcode();
}

// A proc head in a dll or binary block: an optional result type, then the head itself.
Symbol* entry_head() {
    uint32_t result = symbols::type::none;
    if (current() == tok::kw_integer || current() == tok::kw_string) {
        result = current() == tok::kw_integer ? symbols::type::integer : symbols::type::string;
        source::next_token();
    }
    // The head stops after the parameter list, so a ":" with an entry name or offset is left for
    // the calling block to read.
    return compile_proc(result);
}

void mark_external(Symbol& proc, int32_t address) {
    // An external proc has no body compiled here, so the flags a definition would set are given to
    // it directly, together with an address chosen by the block.
    proc.flags |= symbols::flag::External | symbols::flag::Assigned | symbols::flag::Initialized |
                  symbols::flag::Used;
    proc.address = address;
}

// The bytes of a binary block's file, read into the code buffer at the current offset.
void read_binary_file(bool relative) {
    char name[source::name_capacity] = {};
    const char* text = source::token().text;
    size_t used = 0;
    if (relative) {
        // The directory of the source being read.
        const char* source_name = source::source_file_name(source::token().position.file);
        // Ends up just behind the last separator: for "src/lib/a.s" the eight characters
        // "src/lib/" are kept. Without a separator nothing is copied and the name is used as
        // written.
        const char* end = source_name;
        for (const char* c = source_name; *c != 0; ++c)
            if (*c == '/' || *c == '\\') end = c + 1;
        used = static_cast<size_t>(end - source_name);
        if (used >= sizeof name) source::refuse_long_name(source_name);
        std::memcpy(name, source_name, used);
    }
    const size_t length = std::strlen(text);
    // Using >= leaves a byte for the terminating zero.
    if (used + length >= sizeof name) source::refuse_long_name(text);
    std::memcpy(name + used, text, length);
    name[used + length] = 0;

    const int slot = source::open(source::Mode::read, name);
    if (slot < 0) return;  // only a lenient report gets here
    codegen::CodeBuffer& b = codegen::buffer();
    // A read may deliver less than was asked for, so reading goes on until nothing more comes or
    // the buffer is full.
    while (b.position < b.capacity) {
        const int32_t got = source::read(b.capacity - b.position, b.data + b.position, slot);
        if (got <= 0) break;
        b.position += got;
    }
    // A full buffer alone does not show that the file was too long, as it may have fitted exactly.
    // Trying to read one more byte tells the two cases apart.
    if (b.position >= b.capacity) {
        uint8_t more = 0;
        if (source::read(1, &more, slot) > 0) diagnostics::report_here(332, "Macro too long");
    }
    source::close(slot);
    --source::source_state.top;
    // The bytes just read are not instructions, so the opcode remembered from before them no
    // longer describes the end of the buffer.
    codegen::forget_last_opcode();
}

}  // namespace

Symbol* compile_proc(uint32_t return_type) {
    const bool forward = symbols::symbol_state.compiling_forward;
    const bool dll = declaration_state.dll_declaration;
    const Position start = source::token().position;
    source::expect_keyword(tok::kw_proc);
    const Position at = source::token().position;
    // CDecl is the default for every proc; a "pascal" word is recognised inside a dll or binary
    // block and nowhere else.
    bool cdecl = true;
    if (dll && (source::token_is_word("pascal") || source::token_is_word("_pascal"))) {
        cdecl = false;
        source::next_token();
    }
    // The name is copied because the token changes as the head is read. compile_dll_block also
    // takes its default entry name from this copy.
    symbols::copy_name(procedure_state.head_name, source::token().text);
    const char* name = procedure_state.head_name;

    // What the name held before, for the comparison of the signatures.
    symbols::SymbolState& symbols_now = symbols::symbol_state;
    // Marking is switched off around the lookup, so that checking for an earlier declaration does
    // not count as a use of it.
    const bool mark_used = symbols_now.mark_used;
    symbols_now.mark_used = false;
    const Symbol* before = symbols::find_symbol(symbols_now.global, name);
    symbols_now.mark_used = mark_used;
    const bool existed = before != nullptr;
    // This has to be read before declare_definition, which may hand back the same record, whose
    // signature is replaced further down.
    const auto* old_signature = existed ? static_cast<const int32_t*>(before->signature) : nullptr;

    const int32_t file_no = source::token().debug_file;
    Symbol& proc = *symbols::declare_definition(return_type, symbols::kind::proc);
    procedure_state.current_proc = &proc;
    // compile_binary_block compares this counter before and after an `integer` or `string` item to
    // learn whether it was a proc head or data.
    ++procedure_state.heads;
    proc.fileNo = file_no;
    proc.kind = symbols::kind::proc;
    proc.type = return_type;

    read_parameter_list(dll);
    int32_t parameter_bytes = 0;
    const int32_t* signature = lay_out_parameters(parameter_bytes);
    // The parameters come first because begin_body writes their size into the prologue. Dll and
    // binary heads get a prologue as well; their blocks rewind the buffer afterwards.
    begin_body(parameter_bytes);
    // The debugger numbers the bodies it describes; heads of forward and dll declarations are none.
    if (output::debug_state.on && !forward && !dll) {
        proc.debugSeq = output::debug_state.sequence++;
        output::debug_state.owner = proc.debugSeq;
    }
    // An ordinary proc may repeat an earlier declaration, such as a forward one, if types and
    // modes agree. In a dll or binary block a name that already exists is an error whatever its
    // signature.
    if (existed && (dll || !same_signature(old_signature, signature)))
        diagnostics::report(217, at, diagnostics::format("Error in redeclaration of '%s'", {name}));
    proc.signature = signature;
    proc.size = parameter_bytes;
    if (cdecl) {
        proc.flags |= symbols::flag::CDecl;
    } else {
        proc.flags &= ~symbols::flag::CDecl;
    }

    if (!forward && !dll) {
        // Setting this scope state is what makes end_body expect `end`; forward and external heads
        // reach end_body without it.
        symbols_now.scope_state = symbols::construct::proc_body;
        proc.flags |= symbols::flag::Initialized | symbols::flag::Assigned;
        // The address is set before the statements are compiled, so the record is already filled
        // in if the body refers to its own proc.
        proc.address = codegen::codegen_state.body_start;
        diagnostics::progress_dot();
        locals_section();
        codegen::statement_list();
    }
    end_body(return_type, name);
    if (!forward && !dll) {
        if (source::hook_state.active) source::note_construct(source::construct_kind::proc, name, start);
        output::write_map_line(codegen::codegen_state.body_length, codegen::frame_size(), name,
                               output::map_category::proc);
        if (output::debug_state.on) {
            // The end address is inclusive: a body of 30 bytes at 200 ends at 229.
            proc.endAddr = proc.address + codegen::codegen_state.body_length - 1;
            output::record_debug_line(proc.fileNo, proc.declared.line, proc.address);
            output::record_debug_line(procedure_state.end_file, procedure_state.end_line, proc.endAddr);
        }
    }
    return &proc;
}

void begin_body(int32_t parameter_bytes) {
    output::debug_state.owner = 0;  // a proc sets its own sequence value after this
    // The start is noted before PARAMS, so the prologue belongs to the body's address and length.
    codegen::codegen_state.body_start = codegen::code_position();
    codegen::codegen_state.locals_size = 0;
    codegen::begin_body();
    codegen::begin_body_fixups();
    if (parameter_bytes != 0) {
        codegen::emit_opcode(codegen::op::PARAMS);
        codegen::emit_word(parameter_bytes);
    }
    // The frame size is unknown until the body is compiled, so FRAME gets a 0 here, and
    // close_frame uses this offset to fill it in or to remove the instruction.
    procedure_state.frame_offset = codegen::code_position();
    codegen::emit_opcode(codegen::op::FRAME);
    codegen::emit_word(0);
}

void end_body(uint32_t return_type, const char* name) {
    // Where the body ends, for the debugger's last line record of a proc.
    procedure_state.end_file = source::token().debug_file;
    procedure_state.end_line = source::token().position.line;
    // Taken while `end` is still the current token; it serves both the missing-value report and
    // the check that a repeated name stands on the same line.
    const Position at = source::token().position;
    if (symbols::symbol_state.scope_state == symbols::construct::proc_body) {
        source::expect_keyword(tok::kw_end);
        // The proc's name may be repeated after `end`, on the same line.
        const source::Token& t = source::token();
        if (name != nullptr && t.code == tok::identifier && t.position.file == at.file && t.position.line == at.line) {
            if (symbols::compare_names(t.text, name) != 0)
                diagnostics::report_here(336, diagnostics::format("identifier '%s' expected", {name}));
            source::next_token();
        }
        // A final RET is not enough: if a jump targets the position behind it, as when a condition
        // skips a closing `return`, one path still reaches the end without a value.
        const bool returns = codegen::last_opcode() == codegen::op::RET && !codegen::is_target(codegen::code_position());
        if (return_type != symbols::type::none && !returns) {
            diagnostics::report(104, at, "Return value expected");
            // A string proc that runs off its end is given an empty string to return. This also
            // makes the last opcode something other than RET, so one is added below.
            if (return_type == symbols::type::string) codegen::emit_string_literal(0, "");
        }
    }
    // No second RET is written after an existing one. With that RET at 50, a jump to the end at 51
    // is moved back by 1 to 50. This must happen before resolve_body settles the jumps.
    if (codegen::last_opcode() == codegen::op::RET) {
        // Jumps to the end of the body land on the RET that is already there.
        codegen::shift_fixups(codegen::jump_state.local, -1, codegen::buffer().last_opcode);
    } else {
        codegen::emit_opcode(codegen::op::RET);
    }
    symbols::end_scope(false);
    // The order matters: jumps are resolved, then close_frame may take out three bytes, and the
    // length is measured last so that it is the final one.
    codegen::resolve_body();
    close_frame();
    codegen::codegen_state.body_length = codegen::code_position() - codegen::codegen_state.body_start;
}

void compile_dll_block() {
    // While this is set, compile_proc reads heads without bodies. It must be cleared at the end of
    // the block, or later procs would be taken for external ones.
    declaration_state.dll_declaration = true;
    source::next_token();
    DllBlock& block = procedure_state.dll;
    block.names.clear();
    block.entries.clear();

    // The dll's name: a constant string, or a name written between "<" and ">" (bare or inside the
    // string), which is kept without the brackets and marked in the header.
    uint8_t header = dll_header;
    const int32_t token = current();
    if (token == tok::less || token == tok::less_equal || token == tok::key_literal) {
        // The lexer has already split off "<" as an operator or a key, so the text is read again
        // as one bracketed name.
        source::read_key_literal();
        header = dll_header_bracketed;
        block.names.append(source::token().text, static_cast<size_t>(source::token().length));
        source::next_token();
    } else {
        const codegen::ConstantText& text = codegen::constant_string_expression();
        std::string_view name(text.text, static_cast<size_t>(text.length));
        // The length test keeps front and back off an empty name and ensures that two brackets are
        // there to strip: "<abc>" becomes "abc".
        if (name.size() >= 2 && name.front() == '<' && name.back() == '>') {
            header = dll_header_bracketed;
            name = name.substr(1, name.size() - 2);
        }
        block.names.append(name);
    }
    block.names.push_back(0);

    const int32_t header_at = codegen::code_position();
    codegen::emit_byte(header);
    // Room for the position of the names, patched after the last entry. A block without entries
    // keeps 0 and writes no names.
    codegen::emit_dword(0);
    while (current() != tok::kw_end && current() != tok::end_of_file) {
        const int32_t start = codegen::code_position();
        Symbol* proc = entry_head();
        // The prologue and RET that compile_proc wrote are thrown away, so that the table entries
        // follow each other without gaps.
        codegen::reset_to(start);
        // An offset within the collected names, because the place where they will lie is not known
        // until the table is complete.
        const int32_t name_at = static_cast<int32_t>(block.names.size());
        if (current() == tok::colon) {
            source::next_token();
            const codegen::ConstantText& entry = codegen::constant_string_expression();
            block.names.append(entry.text, static_cast<size_t>(entry.length));
        } else {
            block.names.append(procedure_state.head_name);
        }
        block.names.push_back(0);
        // An external proc's address is that of its five-byte table entry, which the loop below
        // uses to find the entry again.
        mark_external(*proc, codegen::code_position());
        block.entries.push_back(DllEntry{proc, name_at});
        codegen::emit_byte(0);
        codegen::emit_dword(0);
    }
    source::expect_keyword(tok::kw_end);

    if (!block.entries.empty()) {
        // With the header at 100 and two entries at 105 and 110, the names start at 115. For the
        // names "abc", "foo" and "bar", each with its zero, the dwords are 115, 119 and 123.
        const int32_t names_start = codegen::code_position();
        codegen::patch_dword(header_at + 1, names_start);
        for (const DllEntry& e : block.entries) {
            const int32_t entry_at = e.record->address;
            codegen::buffer().data[entry_at] = (e.record->flags & symbols::flag::CDecl) != 0 ? dll_cdecl : 0;
            codegen::patch_dword(entry_at + 1, names_start + e.name_at);
        }
        codegen::emit_raw_bytes(static_cast<int32_t>(block.names.size()), block.names.data());
    }
    declaration_state.dll_declaration = false;
}

void compile_binary_block() {
    diagnostics::report_here(227, diagnostics::format("'%s' not supported in the Win32 version. %s", {"Binary", ""}));
    source::next_token();
    declaration_state.dll_declaration = true;
    while (codegen::code_position() % binary_alignment != 0) codegen::emit_byte(binary_padding);
    const int32_t base = codegen::code_position();

    // An entry at `base` plus the constant after ":", or where the head began without one.
    auto place_entry = [&](Symbol* proc, int32_t where, bool offset_required) {
        // With a base of 32, ":5" puts the entry at 37. Without a ":" the given position is kept,
        // unless the block has a file, where the offset is compulsory.
        if (offset_required || current() == tok::colon) {
            source::expect_punctuation(tok::colon);
            where = base + codegen::constant_numeric_expression();
        }
        proc->base = base;
        mark_external(*proc, where);
    };

    const bool relative = current() == tok::lbracket;
    // The map names a block by its file, or as a binary block when it has none.
    char block_name[symbols::name_capacity] = "binary";
    if (relative || current() == tok::string_literal) {
        if (relative) source::next_token();
        if (current() != tok::string_literal) diagnostics::report_here(333, "syntax error");
        symbols::copy_name(block_name, source::token().text);
        // The file name is taken from the current token, so the bytes are read before next_token
        // steps past the literal.
        read_binary_file(relative);
        source::next_token();
        if (relative) source::expect_punctuation(tok::rbracket);
        // The entries of a file block add no bytes of their own; after each head the buffer
        // returns to this position.
        const int32_t end_of_file_bytes = codegen::code_position();
        while (current() != tok::kw_end && current() != tok::end_of_file) {
            Symbol* proc = entry_head();
            codegen::reset_to(end_of_file_bytes);
            place_entry(proc, end_of_file_bytes, true);
        }
    } else {
        while (current() != tok::kw_end && current() != tok::end_of_file) {
            const int32_t start = codegen::code_position();
            const int32_t heads = procedure_state.heads;
            switch (current()) {
            case tok::integer_literal:
                // A bare number in the block is a word of the code itself and stays in the buffer,
                // unlike the output of a head.
                codegen::emit_word(source::token().value);
                source::next_token();
                break;
            case tok::kw_integer:
            case tok::kw_string:
                if (current() == tok::kw_integer) {
                    declare_integers(true);
                } else {
                    declare_strings(true);
                }
                // "integer proc" and "string proc" are heads, not data.
                if (procedure_state.heads != heads) {
                    // The prologue written for the head is dropped, so without an offset the
                    // proc's address is where the block's next bytes will go.
                    codegen::reset_to(start);
                    place_entry(procedure_state.current_proc, start, false);
                }
                break;
            case tok::kw_proc: {
                Symbol* proc = compile_proc(symbols::type::none);
                codegen::reset_to(start);
                place_entry(proc, start, false);
                break;
            }
            default: diagnostics::report_here(333, "syntax error");
            }
        }
    }
    source::expect_keyword(tok::kw_end);
    declaration_state.dll_declaration = false;
    // The length runs from the aligned base, so it covers file bytes, words and data but not the
    // padding before them.
    output::write_map_line(codegen::code_position() - base, codegen::frame_size(), block_name,
                           output::map_category::binary);
}

}  // namespace qbx::declarations
