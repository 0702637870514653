// The symbol table: records in the global and local scopes, each scope a search tree ordered by name
// plus a list in declaration order, and the names that exist before the first source line.
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>

#include "codegen/code_buffer.h"
#include "codegen/jumps.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "symbols/hash.h"
#include "symbols/name_index.h"
#include "symbols/symbols.h"
#include "symbols/upper_case.h"
#include "symbols/vocabulary.h"

namespace qbx::symbols {

SymbolState symbol_state;

namespace {

struct PredefinedConstant {
    const char* name;
    uint32_t type;
    int32_t value;
};

// Declared in this order, so the global declaration list starts with them.
constexpr PredefinedConstant predefined_constants[] = {
    {"False", type::boolean, 0},
    {"Off", type::boolean, 0},
    {"On", type::boolean, 1},
    {"True", type::boolean, 1},
    {"MaxInt", type::integer, INT32_MAX},
    {"MinInt", type::integer, INT32_MIN},
    {"MaxLineLen", type::integer, 32000},
    {"MaxStringLen", type::integer, 255},
    {"QBX_INVOKED", type::integer, 1},
    {"EDITOR_VERSION", type::integer, 0x4500},
    {"_UI_MACRO_", type::integer, 0},  // the driver sets 1 when an interface is compiled
    {"INTERNAL_VERSION", type::integer, 12404},
    {"WIN32", type::integer, 1},
    {"WIN32CONSOLE", type::integer, 1},
};
static_assert(std::size(predefined_constants) == 14);

struct PredeclaredHook {
    const char* name;
    int32_t kind;
    uint32_t type;
};

// In hook-table order. A source defines a hook with a proc or menu of the same kind and type.
constexpr PredeclaredHook predeclared_hooks[] = {
    {"Main", kind::proc, type::none},
    {"WhenLoaded", kind::proc, type::none},
    {"WhenPurged", kind::proc, type::none},
    {"MainMenu", kind::menu, type::integer},
};
static_assert(std::size(predeclared_hooks) == hook_count);

constexpr const char* register_member_names[] = {"flags", "ax", "bx", "cx", "dx",
                                                 "si",    "di", "bp", "es", "ds"};
static_assert(std::size(register_member_names) == register_member_count);

inline int upper(char c) { return upper_case(static_cast<unsigned char>(c)); }

// The order of the search trees. The descent may decide on the first characters alone, folded by
// setting bit 0x20; for letters, digits and "_" this agrees with compare_names.
int tree_order(const char* name, const Symbol& record) {
    const unsigned first = static_cast<unsigned char>(name[0]) | 0x20u;
    const unsigned record_first = static_cast<unsigned char>(record.name[0]) | 0x20u;
    if (first != record_first) return first < record_first ? -1 : 1;
    return compare_names(name, record.name);
}

// ---- The global index -----------------------------------------------------------------------------
constexpr size_t first_index_size = 256;

// The slot of `name`, whose name_hash is `hash`: the one holding it, or the empty one where it would go.
// Names are compared only when their hashes agree.
IndexSlot& index_slot(std::vector<IndexSlot>& slots, const char* name, uint32_t hash) {
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        IndexSlot& slot = slots[i];
        if (slot.record == nullptr || (slot.hash == hash && compare_names(slot.record->name, name) == 0))
            return slot;
    }
}

void index_record(Symbol& record) {
    std::vector<IndexSlot>& slots = symbol_state.global_index;
    if (2 * (symbol_state.global_index_count + 1) > slots.size()) {
        std::vector<IndexSlot> larger(slots.empty() ? first_index_size : 2 * slots.size());
        for (const IndexSlot& s : slots)
            if (s.record != nullptr) index_slot(larger, s.record->name, s.hash) = s;
        slots.swap(larger);
    }
    const uint32_t hash = name_hash(record.name);
    index_slot(slots, record.name, hash) = IndexSlot{&record, hash};
    ++symbol_state.global_index_count;
}

// The global record of `name`, or nullptr.
Symbol* find_global(const char* name) {
    std::vector<IndexSlot>& slots = symbol_state.global_index;
    return slots.empty() ? nullptr : index_slot(slots, name, name_hash(name)).record;
}

// The link that points at the record of `name`, or the empty leaf link where it would be inserted.
Symbol** find_link(Scope& scope, const char* name) {
    // The global scope is found through its index; its tree stays empty (see global_index).
    if (&scope == &symbol_state.global) {
        std::vector<IndexSlot>& slots = symbol_state.global_index;
        if (slots.empty()) return &scope.root;
        IndexSlot& slot = index_slot(slots, name, name_hash(name));
        return slot.record != nullptr ? &slot.record : &scope.root;
    }
    Symbol** link = &scope.root;
    while (*link != nullptr) {
        const int order = tree_order(name, **link);
        if (order == 0) break;
        link = order < 0 ? &(*link)->left : &(*link)->right;
    }
    return link;
}

// Copies at most name_capacity - 1 characters; longer names are cut, consistently for the search
// and the stored text.
// Creates a record in `pool` and hangs it at `link` (an empty leaf of `scope`'s tree) and at the end of
// the scope's declaration list.
Symbol& add_record(RecordPool& pool, Scope& scope, Symbol** link, const char* name, Position at, bool is_global,
                   int32_t file_no) {
    Symbol& record = new_record(pool);
    record.isGlobal = is_global;
    record.declared = at;
    record.fileNo = file_no;
    copy_name(record.name, name);
    if (&scope == &symbol_state.global) {
        index_record(record);
    } else {
        *link = &record;
    }
    if (scope.last != nullptr) {
        scope.last->next = &record;
    } else {
        scope.first = &record;
    }
    scope.last = &record;
    return record;
}

// Records of the local scope go with the body; every other scope keeps its records for the run.
RecordPool& pool_of(const Scope& scope) {
    return &scope == &symbol_state.local ? symbol_state.local_records : symbol_state.global_records;
}

// A declaration needs a plain identifier; a reserved word in its place is refused, though the
// declaration goes on under that word when the report returns.
// Anything else where a name belongs is a syntax error, or the end of the source.
void check_plain_identifier() {
    const source::Token& token = source::token();
    if (token.code == source::tok::identifier) return;
    if (source::keyword_name(token.code) != nullptr) {
        diagnostics::report_here(342, diagnostics::format("Reserved keyword '%s'", {token.text}));
    } else if (token.code == source::tok::end_of_file) {
        diagnostics::report_here(326, "Unexpected end-of-file");
    } else {
        diagnostics::report_here(333, "syntax error");
    }
}

// Tells the hooks where a name is declared; the name's extent is its token's when it is the current one.
void note_declaration(const Symbol& record, Position at, int32_t role) {
    if (at.line <= 0) return;  // a -d definition has no place in a source
    const source::Token& t = source::token();
    const bool current = t.position.file == at.file && t.position.line == at.line && t.position.column == at.column;
    source::NameUse u;
    u.role = role;
    u.at = at;
    u.end_column = current ? source::token_end_column() : at.column + static_cast<int32_t>(std::strlen(record.name));
    u.symbol = &record;
    source::note_name_use(u);
}

Symbol& declare_predefined(const char* name) {
    Scope& scope = symbol_state.global;
    return add_record(symbol_state.global_records, scope, find_link(scope, name), name, Position{}, true, 0);
}

}  // namespace

void reset() {
    symbol_state = SymbolState{};
    hash::hash_state = hash::HashState{};
    for (const PredefinedConstant& constant : predefined_constants) {
        Symbol& record = declare_predefined(constant.name);
        record.kind = kind::data;
        record.type = constant.type;
        record.flags = flag::ConstantSet;
        record.value = constant.value;
        if (std::strcmp(constant.name, "_UI_MACRO_") == 0) symbol_state.ui_macro = &record;
    }
    // Constant keeps a hook that the source never defines from counting as unused.
    for (int i = 0; i < hook_count; ++i) {
        Symbol& record = declare_predefined(predeclared_hooks[i].name);
        record.kind = predeclared_hooks[i].kind;
        record.type = predeclared_hooks[i].type;
        record.flags = flag::Constant;
        symbol_state.hooks[i] = &record;
    }
}

namespace {

constexpr size_t chunk_records = 64;

// Out of line: a pool grows seldom.
[[gnu::noinline]] void add_chunk(RecordPool& pool) { pool.chunks.push_back(std::make_unique<Symbol[]>(chunk_records)); }

}  // namespace

Symbol& new_record(RecordPool& pool) {
    const size_t chunk = pool.used / chunk_records;
    if (chunk == pool.chunks.size()) add_chunk(pool);
    // A record of an emptied pool is built afresh in place.
    Symbol* record = std::construct_at(&pool.chunks[chunk][pool.used % chunk_records]);
    ++pool.used;
    return *record;
}

void empty_pool(RecordPool& pool) { pool.used = 0; }

int compare_names(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // A name is mostly written alike each time: equal bytes need no upper-casing.
        if (*a == *b) {
            if (*a == 0) return 0;
            continue;
        }
        const int left = upper(*a);
        const int right = upper(*b);
        if (left != right) return left - right;
    }
}

void copy_name(char (&target)[name_capacity], const char* name) {
    int length = 0;
    for (; length < name_capacity - 1 && name[length] != 0; ++length) target[length] = name[length];
    target[length] = '\0';
}

Symbol* find_symbol(Scope& scope, const char* name) {
    Symbol* record = &scope == &symbol_state.global ? find_global(name) : *find_link(scope, name);
    if (record != nullptr && symbol_state.mark_used) record->flags |= flag::Used;
    if (source::hook_state.active) source::note_symbol_lookup(name, record);
    return record;
}

Symbol* lookup_symbol(const char* name) {
    Symbol* record = find_symbol(symbol_state.local, name);
    return record != nullptr ? record : find_symbol(symbol_state.global, name);
}

// qualified_name = identifier [ "." identifier ]   (the dot only after a register record)
Symbol* lookup_qualified(bool allow) {
    Symbol* record = lookup_symbol(source::token().text);
    if (record == nullptr || record->type != type::register_record || !allow) return record;
    record->flags |= flag::Used | flag::Assigned;
    source::next_token();
    source::expect_punctuation(source::tok::dot);
    return find_symbol(*record->members, source::token().text);
}

Symbol* declare_symbol(Position at, int opts, Scope& scope, const char* name, bool& existed) {
    // A longer name is cut, alike for the search and the record; one that fits is used as it is.
    char cut[name_capacity];
    const char* text = name;
    if (strnlen(name, name_capacity) == name_capacity) {
        copy_name(cut, name);
        text = cut;
    }
    existed = false;
    if (find_builtin(text) != nullptr) {
        diagnostics::report(342, at, diagnostics::format("Reserved keyword '%s'", {text}));
    }
    // A declaration is not a use: the search leaves the Used flag alone.
    Symbol** link = find_link(scope, text);
    if (*link != nullptr) {
        existed = true;
        if (source::hook_state.active) note_declaration(**link, at, source::role::redeclaration);
        if ((opts & options::existing) == 0) {
            diagnostics::report(327, at, diagnostics::format("duplicate identifier '%fs'", {text}));
        }
        return *link;
    }
    Symbol& record = add_record(pool_of(scope), scope, link, text, at, (opts & options::global) != 0,
                                source::token().debug_file);
    if (source::hook_state.active) note_declaration(record, at, source::role::declaration);
    return &record;
}

Symbol* declare_name(bool global) {
    check_plain_identifier();
    const source::Token& token = source::token();
    bool existed = false;
    return global ? declare_symbol(token.position, options::global, symbol_state.global, token.text, existed)
                  : declare_symbol(token.position, 0, symbol_state.local, token.text, existed);
}

Symbol* declare_definition(uint32_t type_code, int32_t kind_code) {
    const source::Token& token = source::token();
    const Position at = token.position;
    check_plain_identifier();
    bool existed = false;
    Symbol* record = declare_symbol(at, options::global | options::existing, symbol_state.global, token.text,
                                    existed);
    if (!existed) {
        record->kind = kind_code;
        record->type = type_code;
        record->flags = symbol_state.compiling_public ? flag::Public : 0;
    } else {
        // A forward declaration, a hook or an earlier definition of the same name.
        if (record->kind != kind_code || record->type != type_code) {
            diagnostics::report(217, at, diagnostics::format("Error in redeclaration of '%s'", {token.text}));
        }
        if (!symbol_state.compiling_forward) {
            if ((record->flags & (flag::Initialized | flag::Assigned)) != 0) {
                diagnostics::report(327, at, diagnostics::format("duplicate identifier '%fs'", {token.text}));
            }
            // Key definitions and menus are referred to by binding values, not by chained references.
            const int32_t state = symbol_state.scope_state;
            if (state != construct::key_definition && state != construct::menu) {
                resolve_pending_references(*record);
            }
            record->declared = at;
        }
    }
    source::next_token();
    return record;
}

void resolve_pending_references(Symbol& symbol) {
    const int32_t here = codegen::code_position();
    // A body referred to before its definition carries the placeholder of those references.
    if (symbol.address < 0) codegen::place_global_target(symbol.address, here);
    symbol.address = here;
}

Symbol* declare_register(bool global) {
    Symbol* record = declare_name(global);
    record->kind = kind::data;
    record->type = type::register_record;
    record->size = register_size;
    std::deque<Scope>& scopes = global ? symbol_state.member_scopes : symbol_state.local_member_scopes;
    RecordPool& pool = global ? symbol_state.global_records : symbol_state.local_records;
    Scope& members = scopes.emplace_back();
    record->members = &members;
    for (int i = 0; i < register_member_count; ++i) {
        const char* name = register_member_names[i];
        Symbol& member = add_record(pool, members, find_link(members, name), name, record->declared, global,
                                    record->fileNo);
        member.kind = kind::data;
        member.type = type::integer;
        member.flags = flag::Used | flag::Written;
        member.address = i * register_member_size;
        member.parent = record;
    }
    return record;
}

void declare_command_line_constant(const char* name, int32_t value) {
    bool existed = false;
    Symbol* record = declare_symbol(Position{-1, -1, -1}, 0, symbol_state.global, name, existed);
    record->kind = kind::data;
    record->type = type::integer;
    record->flags = flag::ConstantSet;
    record->value = value;
}


}  // namespace qbx::symbols
