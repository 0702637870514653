// Running the front end with the hooks that fill an analysis.
#include "lsp/analysis.h"

#include <unordered_map>

#include "driver/driver.h"
#include "lsp/uri.h"
#include "platform/platform.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::lsp {

namespace {

// What the hooks fill while one check runs.
struct CollectState {
    Analysis* analysis = nullptr;
    const AnalysisRequest* request = nullptr;
    // Entries are keyed by the record's address, so an entry must go once its scope ends. A later
    // record placed at the same address would otherwise be taken for the old entity.
    std::unordered_map<const symbols::Symbol*, int32_t> entity_of;  // records alive now
    bool want_tokens = true;
};

// The hooks get no context argument, so they reach the running check through this one object.
// analyse and scan_tokens fill it before they start the driver and clear it afterwards, so two
// checks must not overlap.
CollectState collect;

Span span_of(Position at, int32_t end_column) { return Span{at.file, at.line, at.column, end_column}; }

// Can be repeated on the same entity as its record changes: the plain fields are overwritten,
// owner is not touched, and a signature copied earlier stays when the record no longer offers one.
void copy_record(Entity& e, const symbols::Symbol& r) {
    // A member is named through its parent: member `ax` of record `regs` becomes "regs.ax".
    if (r.parent != nullptr) {
        e.name = std::string(r.parent->name) + "." + r.name;
    } else {
        e.name = r.name;
    }
    e.kind = r.kind;
    e.type = r.type;
    e.flags = r.flags;
    e.value = r.value;
    e.size = r.size;
    e.count = r.count;
    e.address = r.address;
    e.global = r.isGlobal;
    e.declared = r.parent != nullptr ? r.parent->declared : r.declared;
    e.predefined = e.declared.line == 0;
    if (r.kind == symbols::kind::proc && r.signature != nullptr) {
        const auto* s = static_cast<const int32_t*>(r.signature);
        // The list is the count, one more value, then two values for each argument, so a proc with
        // 3 arguments copies 2 + 2 * 3 = 8 values.
        e.signature.assign(s, s + 2 + 2 * s[0]);
    }
}

// Returns an index, not a reference, because the entity list grows and may move. A declaration
// passes fresh and gets a new entity even if the address is already mapped; other uses find the
// mapped entity and bring its copy up to date.
int32_t entity_for(const symbols::Symbol& r, bool fresh) {
    Analysis& a = *collect.analysis;
    if (!fresh) {
        const auto found = collect.entity_of.find(&r);
        if (found != collect.entity_of.end()) {
            copy_record(a.entities[static_cast<size_t>(found->second)], r);
            return found->second;
        }
    }
    const auto index = static_cast<int32_t>(a.entities.size());
    copy_record(a.entities.emplace_back(), r);
    // Replaces an older mapping of the same address, so later uses lead to the newest declaration.
    collect.entity_of[&r] = index;
    return index;
}

void on_diagnostic(const source::Diagnostic& d) {
    Analysis& a = *collect.analysis;
    // A detail is a further line of the diagnostic before it, so it is joined to that message with
    // a line break. With no diagnostic yet, there is nothing to join and it is dropped.
    if (d.code == source::detail_code) {
        if (!a.diagnostics.empty()) a.diagnostics.back().message += std::string("\n") + d.message;
        return;
    }
    a.diagnostics.push_back(DiagnosticRecord{d.code, d.severity, d.at, d.length, d.message});
}

void on_source_opened(int32_t number, const char* name, const Position* at) {
    Analysis& a = *collect.analysis;
    // The file number is the index, so the list grows to reach it: number 4 with 2 records present
    // resizes to 5, and records 2 and 3 stay at their defaults until their own files open.
    if (static_cast<size_t>(number) >= a.files.size()) a.files.resize(static_cast<size_t>(number) + 1);
    FileRecord& f = a.files[static_cast<size_t>(number)];
    f.name = name;
    // Without a position the includer stays -1 and the include span stays empty.
    if (at != nullptr) {
        f.includer = at->file;
        // The name in the directive: the token there, a string literal with its quotes.
        const source::Token& t = source::token();
        // The token's end is used only if the lexer's current token still starts at the given
        // position. Otherwise the span is one column wide.
        const int32_t end = t.position.line == at->line && t.position.column == at->column
                                ? source::token_end_column()
                                : at->column + 1;
        f.include = span_of(*at, end);
    }
}

void on_name(const source::NameUse& u) {
    Occurrence o;
    o.at = span_of(u.at, u.end_column);
    o.role = u.role;
    switch (u.what) {
    case source::use::symbol:
        o.what = target::entity;
        // Only the declaration role asks for a new entity; every other role shares the one already
        // known for the record.
        o.index = entity_for(*u.symbol, u.role == source::role::declaration);
        break;
    case source::use::builtin:
        o.what = target::builtin;
        // The hook gives a pointer into the builtin table, and the difference from its start is
        // the row number kept in the occurrence.
        o.index = static_cast<int32_t>(u.builtin - symbols::builtins);
        break;
    case source::use::config_var:
        o.what = target::config_var;
        o.index = static_cast<int32_t>(u.config_var - symbols::config_vars);
        break;
    default:
        o.what = target::named_constant;
        // A named constant has no row to point at, so the index field carries its value instead.
        o.index = u.value;
        break;
    }
    std::vector<Occurrence>& list = collect.analysis->occurrences;
    // A name looked up twice (a statement looks before it decides) is kept once, as last seen.
    if (!list.empty() && list.back().at.file == o.at.file && list.back().at.line == o.at.line &&
        list.back().at.column == o.at.column) {
        // Only the newest entry is compared, so a repeat is folded only when no other name was
        // recorded in between.
        list.back() = o;
        return;
    }
    list.push_back(o);
}

// Copies the latest state of the records into their entities, since values such as size or address
// can change after the first use. Records without an entity are passed over, but their members are
// still visited. With forget, the mapping is dropped as well.
void refresh_scope(const symbols::Scope& scope, bool forget) {
    for (const symbols::Symbol* r = scope.first; r != nullptr; r = r->next) {
        const auto found = collect.entity_of.find(r);
        if (found != collect.entity_of.end()) {
            copy_record(collect.analysis->entities[static_cast<size_t>(found->second)], *r);
            if (forget) collect.entity_of.erase(found);
        }
        if (r->members != nullptr) refresh_scope(*r->members, forget);
    }
}

// Local records are forgotten here, before their addresses can serve again. Global ones stay
// mapped because analyse refreshes them once more after the check.
void on_scope_end(const symbols::Scope& scope, bool global) { refresh_scope(scope, !global); }

// The records of a scope, each register record followed by its members ("record.member").
void copy_scope(const symbols::Scope& scope, std::vector<Entity>& out) {
    for (const symbols::Symbol* r = scope.first; r != nullptr; r = r->next) {
        copy_record(out.emplace_back(), *r);
        if (r->members != nullptr) copy_scope(*r->members, out);
    }
}

void on_visible(const symbols::Scope& local, const symbols::Scope& global, int32_t construct) {
    Visible& v = collect.analysis->visible;
    // Set even when both scopes are empty, so that an empty scope can be told from a position the
    // check did not reach.
    v.taken = true;
    v.construct = construct;
    copy_scope(local, v.locals);
    copy_scope(global, v.globals);
}

void on_construct(const source::Construct& c) {
    collect.analysis->constructs.push_back(ConstructRecord{c.kind, c.name, c.start, c.end});
}

void on_token(const source::TokenSpan& t) {
    // The end of file has no text to mark, so it is not kept as a token.
    if (!collect.want_tokens || t.code == source::tok::end_of_file) return;
    std::vector<TokenRecord>& list = collect.analysis->tokens;
    // A token read on after its first character (a key literal, a directive name) replaces itself.
    if (!list.empty() && list.back().at.file == t.at.file && list.back().at.line == t.at.line &&
        list.back().at.column == t.at.column) {
        list.back() = TokenRecord{t.code, span_of(t.at, t.end_column), t.skipped};
        return;
    }
    list.push_back(TokenRecord{t.code, span_of(t.at, t.end_column), t.skipped});
}

// The text is lent, not copied: it points into the request's own string, so the request must
// outlive the check and its overlays must not change meanwhile. On false, `text` is left as it
// was.
bool on_overlay(const char* name, source::SourceText& text) {
    const auto found = collect.request->overlays.find(name_key(name));
    if (found == collect.request->overlays.end()) return false;
    text.data = found->second.data();
    text.size = found->second.size();
    return true;
}

// The most of an included file kept for positions in it; past this its columns count bytes.
constexpr size_t kept_text_limit = 16u << 20;

// A file from the disk, for positions in it; "" when it cannot be read or is too large to keep.
std::string read_file(const std::string& name) {
    std::string text;
    const int fd = platform::open_file(name.c_str(), platform::OpenMode::read);
    if (fd < 0) return text;
    char buffer[65536];
    for (;;) {
        const int64_t got = platform::read_file(fd, buffer, sizeof buffer);
        // The end of the file and a failed read both end the loop, and what was read until then is
        // kept.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        // Tested after each block is added: a file of exactly 16777216 bytes is kept, one byte
        // more empties the text.
        if (text.size() > kept_text_limit) {
            text.clear();
            break;
        }
    }
    platform::close_file(fd);
    return text;
}

bool is_system_source(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // A separator after the last dot means the dot belongs to a directory, as in "a.si/main", and
    // the name has no extension.
    if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return false;
    const std::string extension = name.substr(dot + 1);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "SI" and "Si" match as
    // well.
    return extension.size() == 2 && (extension[0] | 0x20) == 's' && (extension[1] | 0x20) == 'i';
}

source::Hooks base_hooks(const AnalysisRequest& request) {
    source::Hooks hooks;
    hooks.overlay = on_overlay;
    // Points into the request, which must therefore live as long as the hooks.
    hooks.base_directory = request.base_directory.c_str();
    hooks.diagnostic = on_diagnostic;
    hooks.source_opened = on_source_opened;
    return hooks;
}

}  // namespace

int32_t Analysis::file_of(const std::string& name) const {
    const std::string key = name_key(name);
    for (size_t i = 0; i < files.size(); ++i)
        if (name_key(files[i].name) == key) return static_cast<int32_t>(i);
    return -1;
}

// Runs the check with the hooks collecting, then does what needs the finished result: the last
// refresh of the globals, the texts and the owners. The refresh must come before `collect` is
// cleared, because it uses the map from records to entities.
Analysis analyse(const AnalysisRequest& request) {
    Analysis analysis;
    collect = CollectState{&analysis, &request, {}, request.want_tokens};
    source::Hooks hooks = base_hooks(request);
    hooks.name_use = on_name;
    hooks.scope_end = on_scope_end;
    hooks.construct = on_construct;
    hooks.token = on_token;
    if (request.visible_at.line > 0) {
        hooks.visible = on_visible;
        hooks.visible_at = request.visible_at;
    }
    // Holds pointers into the request's strings; the vector itself must stay alive until the check
    // returns.
    std::vector<const char*> defines;
    for (const std::string& d : request.defines) defines.push_back(d.c_str());
    driver::CheckRequest check;
    check.source_name = request.main_name.c_str();
    check.hooks = hooks;
    check.defines = defines.data();
    check.define_count = static_cast<int>(defines.size());
    const driver::CheckResult result = driver::check(check);
    analysis.stopped = result.stopped;
    analysis.system_mode = is_system_source(request.main_name);
    // The globals that outlive the check: their records stay until the next reset.
    refresh_scope(symbols::symbol_state.global, false);
    // The state points at this call's locals, so it must not keep them after the return.
    collect = CollectState{};

    analysis.texts.resize(analysis.files.size());
    for (size_t i = 0; i < analysis.files.size(); ++i) {
        const auto found = request.overlays.find(name_key(analysis.files[i].name));
        // The overlay is chosen again by the same key, so that positions are worked out on the
        // text the check was given and not on the copy on disk.
        analysis.texts[i] = found != request.overlays.end() ? found->second : read_file(analysis.files[i].name);
    }
    // Locals and parameters belong to the proc whose text holds their declaration.
    for (Entity& e : analysis.entities) {
        // Globals and names without a source line keep owner -1.
        if (e.global || e.declared.line == 0) continue;
        for (const ConstructRecord& c : analysis.constructs) {
            if (c.kind != source::construct_kind::proc || c.start.file != e.declared.file) continue;
            // The start of the proc is inside and its end is outside: for a proc from 10:1 to
            // 20:5, a declaration at 20:4 belongs to it and one at 20:5 does not.
            const bool after_start = e.declared.line > c.start.line ||
                                     (e.declared.line == c.start.line && e.declared.column >= c.start.column);
            const bool before_end = e.declared.line < c.end.line ||
                                    (e.declared.line == c.end.line && e.declared.column < c.end.column);
            if (!after_start || !before_end) continue;
            for (size_t k = 0; k < analysis.entities.size(); ++k) {
                const Entity& p = analysis.entities[k];
                // The construct knows its proc only by name, so the entity is sought with the
                // language's own name comparison. The first match wins, and without one the owner
                // stays -1.
                if (p.kind == symbols::kind::proc && symbols::compare_names(p.name.c_str(), c.name.c_str()) == 0) {
                    e.owner = static_cast<int32_t>(k);
                    break;
                }
            }
            break;
        }
    }
    return analysis;
}

std::vector<TokenRecord> scan_tokens(const std::string& name, const std::string& text) {
    Analysis analysis;
    AnalysisRequest request;
    request.main_name = name;
    // The text is handed over as an overlay under the file's own key, so the scan reads it from
    // memory.
    request.overlays[name_key(name)] = text;
    collect = CollectState{&analysis, &request, {}, true};
    source::Hooks hooks = base_hooks(request);
    hooks.token = on_token;
    driver::CheckRequest check;
    check.source_name = name.c_str();
    check.hooks = hooks;
    driver::scan(check);
    collect = CollectState{};
    // A member of a local is not moved on return by itself, so without the move the whole list
    // would be copied.
    return std::move(analysis.tokens);
}

}  // namespace qbx::lsp
