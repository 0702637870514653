// Hooks for a tool that runs the front end inside its own process, such as the language server: the
// sources it holds in memory, and what the compiler learns while it reads them. Every hook is null
// unless driver::check sets it; a run of the compiler never does, and then nothing here is called
// beyond the test of `active`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/diagnostics.h"

namespace qbx::symbols {
struct Symbol;
struct Scope;
struct Builtin;
struct ConfigVar;
}  // namespace qbx::symbols

namespace qbx::source {

using diagnostics::Position;

// The bytes of a source held in memory; they must stay in place until the check returns.
struct SourceText {
    const char* data = nullptr;
    size_t size = 0;
};

namespace severity {
constexpr int32_t note = 0, warning = 1, error = 2, fatal = 3;
}

// The code of a line that adds to the diagnostic before it (the range a value is out of).
constexpr int32_t detail_code = -1;

struct Diagnostic {
    int32_t code = 0;
    int32_t severity = 0;
    Position at;         // line and column 0: no position
    int32_t length = 0;  // characters of the token at `at`, when the report is at the current token
    const char* message = "";
};

// What a name written in the source stands for.
namespace use {
constexpr int32_t symbol = 0, builtin = 1, config_var = 2, named_constant = 3;
}
namespace role {
constexpr int32_t reference = 0, declaration = 1, redeclaration = 2;
}

// One name of the source and what it resolved to. `at` to `end_column` (exclusive) is the name's
// place on its line. The records point into the compiler's tables and live only during the call;
// a local record is reused after its body ends.
struct NameUse {
    int32_t what = use::symbol;
    int32_t role = role::reference;  // a declaration makes a new record; a redeclaration meets one
    Position at;
    int32_t end_column = 0;
    const symbols::Symbol* symbol = nullptr;
    const symbols::Builtin* builtin = nullptr;
    const symbols::ConfigVar* config_var = nullptr;
    int32_t value = 0;  // of a named constant
};

// One token as the lexer read it: `at` to `end_column` (exclusive) on one line.
struct TokenSpan {
    int32_t code = 0;
    Position at;
    int32_t end_column = 0;
    bool skipped = false;  // inside conditional text that is not compiled
};

// The constructs a source is made of, reported when each ends.
namespace construct_kind {
constexpr int32_t proc = 1, menu = 2, keydef = 3, key_assignment = 4, cmdmap = 5, datadef = 6, helpdef = 7,
                  config = 8;
}

struct Construct {
    int32_t kind = 0;
    const char* name = "";  // "" for a key assignment and a config block
    Position start;         // the first character of its first token
    Position end;           // just past its last token
};

struct Hooks {
    // The text of a source by its full name, when it is held in memory; false sends the reader to
    // the disk. Consulted for every source and #include, and by #ifexist.
    bool (*overlay)(const char* name, SourceText& text) = nullptr;
    // Where relative names of sources are found, in place of the current directory.
    const char* base_directory = nullptr;
    // Receives every note, warning and error in place of the console.
    void (*diagnostic)(const Diagnostic& d) = nullptr;
    // Every source opened: its number, its name and the #include that opened it (nullptr for the
    // main source).
    void (*source_opened)(int32_t number, const char* name, const Position* included_at) = nullptr;
    // Every name resolved or declared.
    void (*name_use)(const NameUse& u) = nullptr;
    // The records of a scope just before it is examined and, for the local scope, emptied.
    void (*scope_end)(const symbols::Scope& scope, bool global) = nullptr;
    // Called once with the scopes as they stand when the first token at or after `visible_at` is read,
    // or when the compilation ends before it; `construct` is the construct being compiled
    // (symbols::construct).
    void (*visible)(const symbols::Scope& local, const symbols::Scope& global, int32_t construct) = nullptr;
    Position visible_at;
    void (*construct)(const Construct& c) = nullptr;
    void (*token)(const TokenSpan& t) = nullptr;
};

struct HookState {
    Hooks hooks;
    bool active = false;         // some hook is set
    bool visible_done = false;
    Position previous_end;       // just past the token before the current one
    Position current_end;        // just past the current token
};

extern HookState hook_state;
// No hooks: the state of every run of the compiler.
void reset_hooks();
// Sets the hooks of a check.
void install_hooks(const Hooks& hooks);

// Where the current token ends on its line (exclusive), as far as the reader can tell.
int32_t token_end_column();

// Called by next_token for every token while hooks are set.
void after_token();
// A key literal, directive name or text line read after its first character: the token grows.
void token_grown();
// A name the compiler has resolved or declared.
void note_name_use(const NameUse& u);
// A lookup of `name` found `record`; noted when `name` is the current token's text.
void note_symbol_lookup(const char* name, const symbols::Symbol* record);
void note_builtin_lookup(const char* name, const symbols::Builtin* row);
void note_config_lookup(const char* name, const symbols::ConfigVar* row);
// The current token, a name between underscores, read as the named constant of that value.
void note_named_constant(int32_t value);
// A construct that ends with the token before the current one.
void note_construct(int32_t kind, const char* name, Position start);
// The end of the compilation: the scopes, if nobody asked for them yet.
void finish_hooks();

}  // namespace qbx::source
