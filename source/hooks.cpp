// The hooks of a tool that runs the front end in its own process: what the lexer, the symbol table
// and the parsers tell it while it is set.
#include "source/hooks.h"

#include <cstring>

#include "source/files.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::source {

HookState hook_state;

// The lexer keeps its own copy of `active` in its detour flag, so each change of the hook state
// must be followed by update_detour.
void reset_hooks() {
    hook_state = HookState{};
    update_detour();
}

// Starting from a fresh state clears `visible_done` and the token ends of an earlier check. The
// strings and functions are kept as pointers only, so they must outlive the check.
void install_hooks(const Hooks& hooks) {
    hook_state = HookState{};
    hook_state.hooks = hooks;
    hook_state.active = hooks.overlay != nullptr || hooks.base_directory != nullptr ||
                        hooks.diagnostic != nullptr || hooks.source_opened != nullptr ||
                        hooks.name_use != nullptr || hooks.scope_end != nullptr || hooks.visible != nullptr ||
                        hooks.construct != nullptr || hooks.token != nullptr;
    update_detour();
}

// The reader stands on the character after the token: a name of three characters at column 5
// leaves it at column 8, the exclusive end. Its column is preferred to the text length, which
// leaves out the quotes of a string.
int32_t token_end_column() {
    const Token& t = token();
    const ReaderState& r = source_state.reader;
    if (r.file_number == t.position.file && r.line == t.position.line) {
        // At the end of the main source the reader stays on the last character read.
        const int32_t end = r.at_end ? r.column + 1 : r.column;
        if (end > t.position.column) return end;
    }
    return t.position.column + t.length;  // the reader has moved to the includer
}

namespace {

// Positions in different files have no order here, so a token of another file never counts as
// reached.
bool at_or_after(Position a, Position b) {
    return a.file == b.file && (a.line > b.line || (a.line == b.line && a.column >= b.column));
}

void show_scopes() {
    HookState& h = hook_state;
    // Set before the call, so that after_token and finish_hooks between them show the scopes once.
    h.visible_done = true;
    const symbols::SymbolState& s = symbols::symbol_state;
    h.hooks.visible(s.local, s.global, s.scope_state);
}

void report_token() {
    HookState& h = hook_state;
    const Token& t = token();
    // Recorded even without a token hook, because note_construct needs it later as the previous
    // end.
    h.current_end = {t.position.file, t.position.line, token_end_column()};
    if (h.hooks.token != nullptr)
        h.hooks.token(TokenSpan{t.code, t.position, h.current_end.column, lexer_state.skipping});
}

}  // namespace

void after_token() {
    HookState& h = hook_state;
    // Must come before report_token, which overwrites `current_end`.
    h.previous_end = h.current_end;
    report_token();
    if (h.hooks.visible != nullptr && !h.visible_done && at_or_after(token().position, h.hooks.visible_at))
        show_scopes();
}

// `previous_end` stays as it is, since this is still the same token; the token hook gets it again
// with its new end.
void token_grown() {
    if (hook_state.active) report_token();
}

void note_name_use(const NameUse& u) {
    if (hook_state.hooks.name_use != nullptr) hook_state.hooks.name_use(u);
}

namespace {

// A use of the current token, when the lookup was of its text.
bool current_name(const char* name, const void* found, NameUse& u) {
    // Compares addresses, not characters: a lookup of the same spelling from another buffer is not
    // a use at this place.
    if (hook_state.hooks.name_use == nullptr || found == nullptr || name != token().text) return false;
    u.at = token().position;
    u.end_column = token_end_column();
    return true;
}

}  // namespace

void note_symbol_lookup(const char* name, const symbols::Symbol* record) {
    NameUse u;
    if (!current_name(name, record, u)) return;
    u.what = use::symbol;
    u.symbol = record;
    hook_state.hooks.name_use(u);
}

void note_builtin_lookup(const char* name, const symbols::Builtin* row) {
    NameUse u;
    if (!current_name(name, row, u)) return;
    u.what = use::builtin;
    u.builtin = row;
    hook_state.hooks.name_use(u);
}

void note_config_lookup(const char* name, const symbols::ConfigVar* row) {
    NameUse u;
    if (!current_name(name, row, u)) return;
    u.what = use::config_var;
    u.config_var = row;
    hook_state.hooks.name_use(u);
}

void note_named_constant(int32_t value) {
    // Its address only serves as the non-null `found`; the value reported is the caller's.
    int32_t known = 0;
    NameUse u;
    if (!current_name(token().text, &known, u) || !symbols::lookup_named_constant(token().text, known)) return;
    u.what = use::named_constant;
    u.value = value;
    hook_state.hooks.name_use(u);
}

// The parser has already read one token past the construct, hence `previous_end`.
void note_construct(int32_t kind, const char* name, Position start) {
    const HookState& h = hook_state;
    if (h.hooks.construct == nullptr) return;
    h.hooks.construct(Construct{kind, name != nullptr ? name : "", start, h.previous_end});
}

void finish_hooks() {
    if (hook_state.hooks.visible != nullptr && !hook_state.visible_done) show_scopes();
}

}  // namespace qbx::source
