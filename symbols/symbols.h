// Symbols: the records of declared names, the global and local scopes and the predefined names.
#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "diagnostics/diagnostics.h"

namespace qbx::symbols {

using diagnostics::Position;

constexpr int name_capacity = 66;  // 65 significant characters (a -d name) and a terminating zero

// What a name denotes.
namespace kind {
constexpr int32_t label = 1, proc = 2, keydef = 5, cmdmap = 6, menu = 7, helpdef = 8, datadef = 9, data = 10;
}

// Type codes, shared by symbols, builtin signatures and expression values.
namespace type {
constexpr uint32_t none = 0x00, boolean = 0x11, integer = 0x12, character = 0x24, string = 0x28,
                   proc_name = 0x42, register_record = 0x100, integer_array = 0xE12,
                   string_value_param = 0x428, var_integer = 0xC12, var_string = 0xC28,
                   integer_class = 0x10, string_class = 0x20, array = 0x200, reference = 0x400,
                   writable_reference = 0x800;
}

namespace flag {
constexpr uint32_t Constant = 0x01, Used = 0x02, Touched = 0x04, Initialized = 0x08, Assigned = 0x10,
                   Protected = 0x20, Public = 0x40, External = 0x80, CDecl = 0x100;
// The set most declarations and assignments write.
constexpr uint32_t Written = Touched | Initialized | Assigned;  // 0x1C
constexpr uint32_t ConstantSet = Constant | Used | Written;     // 0x1F
}  // namespace flag

struct Scope;

struct Symbol {
    Symbol* left = nullptr;
    Symbol* right = nullptr;
    Symbol* next = nullptr;  // declaration order
    int32_t kind = 0;
    uint32_t type = 0;
    bool isGlobal = false;
    uint32_t flags = 0;
    int32_t fileNo = 0;
    int32_t debugSeq = 0;
    int32_t endAddr = 0;
    int32_t address = -1;
    int32_t base = 0;
    int32_t size = 0;
    int32_t count = 0;
    int32_t value = 0;          // a constant's value
    Scope* members = nullptr;   // a register record's member scope
    const void* signature = nullptr;  // a proc's argument list (filled by the procedure parser)
    Symbol* parent = nullptr;   // a register member's record
    Position declared;
    char name[name_capacity] = {};
};

struct Scope {
    Symbol* root = nullptr;
    Symbol* first = nullptr;
    Symbol* last = nullptr;
};

constexpr int hook_count = 4;
// Places in the hook table, the order in which the output headers carry the hooks' code offsets.
namespace hook {
constexpr int main = 0, when_loaded = 1, when_purged = 2, main_menu = 3;
}

// A register record holds ten integer members of 4 bytes each, in this order.
constexpr int register_member_count = 10;
constexpr int32_t register_member_size = 4;
constexpr int32_t register_size = register_member_count * register_member_size;  // 40

// Which construct is being compiled; decides the scope of some declarations.
namespace construct {
constexpr int32_t top_level = 0, data_definition = 1, config_block = 2, proc_body = 3, key_definition = 4,
                  menu = 5, command_map = 6;
}

// Records in chunks that never move, so that their addresses hold while the pool grows. Emptying
// keeps the chunks: the next body declares its names without allocating.
struct RecordPool {
    std::vector<std::unique_ptr<Symbol[]>> chunks;
    size_t used = 0;
};

// A slot of the global index: a record and the name_hash of its name (symbols/name_index.h).
struct IndexSlot {
    Symbol* record = nullptr;
    uint32_t hash = 0;
};

struct SymbolState {
    Scope global;
    Scope local;
    // Records live here. Members of a register record live in the pool of the scope that holds the
    // record, so that a local register goes with its body.
    RecordPool global_records;
    RecordPool local_records;
    std::deque<Scope> member_scopes;        // of global register records
    std::deque<Scope> local_member_scopes;  // of local register records
    Symbol* hooks[hook_count] = {};
    Symbol* ui_macro = nullptr;  // the predefined constant _UI_MACRO_
    // The global scope is found through this index instead of a tree: names declared in order
    // (Work1, Work2, ...) would make its tree as deep as it is long. Open addressing, a power of
    // two of slots, at most half full. Walks in name order sort the declaration list.
    std::vector<IndexSlot> global_index;
    uint32_t global_index_count = 0;
    bool mark_used = true;
    int32_t scope_state = construct::top_level;
    bool compiling_forward = false;
    bool compiling_public = false;  // a public or protected declaration
};

extern SymbolState symbol_state;
// Empties both scopes and the record pools and declares the predefined constants and hooks again;
// also clears the hash module's result text.
void reset();

// A new record, as constructed, from the pool; and the pool emptied, its records gone.
Symbol& new_record(RecordPool& pool);
void empty_pool(RecordPool& pool);

// Compares two names as the scopes order them: byte by byte as unsigned values after upper-casing
// a to z, a prefix first. Negative, zero or positive.
int compare_names(const char* a, const char* b);

// Copies a name into a record-sized buffer, keeping at most name_capacity - 1 characters.
void copy_name(char (&target)[name_capacity], const char* name);

// The record of `name` in `scope`, or nullptr; marks it Used while mark_used is on.
Symbol* find_symbol(Scope& scope, const char* name);
// The local scope first, then the global one.
Symbol* lookup_symbol(const char* name);
// Looks up the current identifier; a register record followed by "." and a member name gives the
// member when `allow` is set.
Symbol* lookup_qualified(bool allow);

namespace options {
constexpr int global = 1;    // the new record's storage is global data
constexpr int existing = 2;  // an existing record is expected: no duplicate message
}
// Declares `name` in `scope`; `existed` tells whether the name was there before, in which case the
// existing record is returned unchanged for the caller to fill.
Symbol* declare_symbol(Position at, int opts, Scope& scope, const char* name, bool& existed);
// Declares the current identifier in the global or the local scope; the token is not consumed.
Symbol* declare_name(bool global);
// Declares a proc, menu, keydef, cmdmap, datadef or helpdef named by the current identifier into
// the global scope, applying the redeclaration rules, then reads the next token.
Symbol* declare_definition(uint32_t type_code, int32_t kind_code);
// Patches every reference still waiting in the record's address chain to the current code offset.
void resolve_pending_references(Symbol& symbol);
// Declares the current identifier as a register record with its ten members, like declare_name.
// Each member's address is its offset in the record; the caller places the record and its members.
Symbol* declare_register(bool global);
// Declares a -d definition: an integer constant at position (-1,-1,-1).
void declare_command_line_constant(const char* name, int32_t value);

// ---- Usage analysis ------------------------------------------------------------------------------
// Examines every record of a scope once: names declared and never used, assigned and never read, or
// used and never defined. The local scope is emptied afterwards; the end of the global scope closes
// the publics section.
void end_scope(bool global);
// Enters the implicit main entry and every public proc, in name order, into the publics section.
void collect_publics();
// A record's name as messages show it: a register member is preceded by its record's name and ".".
void full_name(const Symbol& record, char (&out)[2 * name_capacity]);

}  // namespace qbx::symbols
