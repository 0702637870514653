// The answers to the client's requests about a document, from the analyses of its main source.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "keys/key_names.h"
#include "lsp/describe.h"
#include "lsp/server.h"
#include "lsp/uri.h"
#include "lsp/view.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "symbols/symbols.h"

namespace qbx::lsp {

// Writes the JSON answers to the editor's requests: hover, signature help, completion, definition,
// references, highlights, links, outline, folding and semantic tokens. A request at a place fills
// a Views pair, then finds a name in the latest analysis, else in the fallback one, else by its
// letters; the resulting Hit points into that pair. Spans count lines and columns from 1, with an
// exclusive end, and pass through to_client or write_range before they reach the client, which
// counts from 0. When the latest analysis stopped early, outline, folding and colouring work from
// a fresh scan of the current text. Settings, open documents and client abilities come from the
// shared server_state, which the code here reads.
const char* const token_types[] = {"keyword", "variable", "parameter", "function", "macro",   "string",  "number",
                                   "operator", "property", "enumMember", "comment", "type",   "label",   "event"};
const int token_type_count = static_cast<int>(sizeof token_types / sizeof token_types[0]);
const char* const token_modifiers[] = {"declaration", "readonly", "defaultLibrary"};
const int token_modifier_count = static_cast<int>(sizeof token_modifiers / sizeof token_modifiers[0]);

namespace {

namespace tok = source::tok;
namespace kind = symbols::kind;

// The enumerators are indexes into token_types, so both lists must keep the same order and length:
// t_keyword is 0 for "keyword", t_event is 13 for "event". A type added in the middle of one list
// alone shifts the colour of every type after it.
enum TokenType { t_keyword, t_variable, t_parameter, t_function, t_macro, t_string, t_number, t_operator,
                 t_property, t_enum_member, t_comment, t_type, t_label, t_event };
// Each value is the bit of the same position in token_modifiers: bit 0 is "declaration", bit 1
// "readonly", bit 2 "defaultLibrary". They are combined with OR, so a readonly name of the default
// library is sent as 2 | 4 = 6.
constexpr int m_declaration = 1, m_readonly = 2, m_default_library = 4;

// The result points into the stored document, so it must not be kept past a change to
// server_state.documents. A document that is not in the map gives an empty text, which the callers
// treat as a document with no lines to read.
std::string_view current_text(const std::string& uri) {
    const auto doc = server_state.documents.find(name_key(path_from_uri(uri)));
    return doc != server_state.documents.end() ? std::string_view(doc->second.text) : std::string_view();
}

// The text of a place's document, its line, and the byte offset of the place in the line.
struct CursorLine {
    // Both views look into the document's stored text and own nothing.
    std::string_view text;
    std::string_view line;
    size_t end = 0;
};

// The client counts characters in its own units while the code here indexes bytes, so byte_offset
// turns at.character into an index into `line` under the configured encoding.
CursorLine cursor_line(const Place& at) {
    CursorLine c;
    c.text = current_text(at.uri);
    c.line = line_text(c.text, index_lines(c.text), at.line);
    c.end = static_cast<size_t>(byte_offset(c.line, at.character, server_state.settings.encoding, server_state.units));
    return c;
}

// A name found at the client's position, and the view that found it.
struct Hit {
    // Can be set while `occurrence` is null: the place exists in that view but no name stands
    // there. hover and definition then use the view, line and column to look for an #include.
    const View* view = nullptr;
    const Occurrence* occurrence = nullptr;
    int32_t line = 0;    // the position in compiler counting, in that view
    int32_t column = 0;
};

// Keeps alive all that a Hit points to. The Hit from find_hit may point at `latest`, `fallback` or
// `by_name`, so a Views object must be declared before the Hit and outlive it.
struct Views {
    View latest;
    View fallback;
    Occurrence by_name;  // a name found by its letters alone (see find_by_name)
};

// Returns the first row of that name, as a pointer into the table itself, so that a caller can get
// the row number by subtracting symbols::builtins. A following row for calls with arguments is
// reached through called_row, not here.
const symbols::Builtin* builtin_named(std::string_view name) {
    const std::string n(name);
    for (const symbols::Builtin& row : symbols::builtins)
        if (symbols::compare_names(row.name, n.c_str()) == 0) return &row;
    return nullptr;
}

// Plain ASCII tests, free of the locale. A byte above 127 ends a word, so scanning byte by byte
// cannot take part of a multibyte character into a name.
bool name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// The file an #include at this place names.
int32_t included_file_at(const View& v, int32_t line, int32_t column) {
    if (!v.valid()) return -1;
    for (size_t f = 0; f < v.analysis->files.size(); ++f) {
        const FileRecord& r = v.analysis->files[f];
        // The end is accepted as well, so a cursor standing right behind the include still finds
        // it: for columns 10 to 18, a place at column 18 counts. Comparing the includer keeps out
        // files that are included by another include file.
        if (r.includer == v.file && r.include.line == line && column >= r.include.column &&
            column <= r.include.end_column)
            return static_cast<int32_t>(f);
    }
    return -1;
}

// Strict: a position is not before itself, so a name at the very place of its declaration is not
// taken as declared above it. The file is not compared; the caller has to do that.
bool before(Position a, int32_t line, int32_t column) { return a.line < line || (a.line == line && a.column < column); }

// A name the compilation did not reach (a fatal error stopped it earlier), found by its letters in
// the latest analysis: the latest local declared above it in its file, a global, a builtin, a
// configuration variable. The include files a source starts with were read before the stop, so
// their procs are found.
bool find_by_name(Views& v, const Place& at, Hit& hit) {
    const View& view = v.latest;
    // Only a stopped analysis is searched by letters. In one that ran to its end, a word without
    // an occurrence is left unresolved, since matching letters could answer for a word in a
    // comment or a string.
    if (!view.valid() || !view.analysis->stopped) return false;
    const CursorLine cursor = cursor_line(at);
    size_t start = cursor.end, end = cursor.end;
    while (start > 0 && name_char(cursor.line[start - 1])) --start;
    while (end < cursor.line.size() && name_char(cursor.line[end])) ++end;
    // The word grows to both sides of the cursor, so a cursor in the middle of a name or just
    // behind it finds the whole name. Equal ends mean that no name character touches the cursor.
    if (start == end) return false;
    const std::string word(cursor.line.substr(start, end - start));
    Occurrence& o = v.by_name;
    o = Occurrence{};
    // From byte offsets counted from 0 to columns counted from 1: a word at bytes 4 to 8 gets
    // columns 5 to 9, the end staying exclusive. hover later writes its range from this span.
    o.at = Span{view.file, at.line + 1, static_cast<int32_t>(start) + 1, static_cast<int32_t>(end) + 1};
    const Analysis& a = *view.analysis;
    // Index of the best entity so far. With matches in the order global 3, local 7, local 9,
    // global 12, it becomes 3, then 7, then 9, and stays 9, because a global is taken only while
    // nothing is found.
    int32_t found = -1;
    for (size_t i = 0; i < a.entities.size(); ++i) {
        const Entity& e = a.entities[i];
        if (symbols::compare_names(e.name.c_str(), word.c_str()) != 0) continue;
        // A local counts only when it is declared in this file and before the word. A global
        // passes wherever it is declared, also in an include file.
        if (!e.global && (e.declared.file != view.file || !before(e.declared, o.at.line, o.at.column))) continue;
        // A local above the place wins over a global; of two locals, the later one.
        if (found < 0 || !e.global) found = static_cast<int32_t>(i);
    }
    if (found >= 0) {
        o.what = target::entity;
        o.index = found;
    } else if (const symbols::Builtin* row = builtin_named(word)) {
        o.what = target::builtin;
        o.index = static_cast<int32_t>(row - symbols::builtins);
    } else {
        int32_t config = -1;
        // The loop has no break, so the last matching row would win if a name stood in the table
        // twice.
        for (int i = 0; i < symbols::config_var_count; ++i)
            if (symbols::compare_names(symbols::config_vars[i].name, word.c_str()) == 0) config = i;
        if (config < 0) return false;
        o.what = target::config_var;
        o.index = config;
    }
    hit.view = &view;
    hit.line = o.at.line;
    hit.column = o.at.column;
    // Points into the caller's Views, not at a local object, so it stays valid after the return.
    hit.occurrence = &o;
    return true;
}

// The name at a place: in the latest analysis, else in the last complete one, else by its letters.
Hit find_hit(Views& v, const Place& at) {
    Hit hit;
    for (const View* view : {&v.latest, &v.fallback}) {
        if (!view->valid()) continue;
        int32_t line = 0, column = 0;
        // A place that has no counterpart in this view's text is no failure: the next view is
        // tried.
        if (!to_compiler(*view, at.line, at.character, line, column)) continue;
        // Set before the lookup and kept when it finds nothing, so that callers can still ask for
        // an #include there. If both views map the place and neither has a name, the fallback's
        // view and position remain.
        hit.view = view;
        hit.line = line;
        hit.column = column;
        hit.occurrence = occurrence_at(*view, line, column);
        if (hit.occurrence != nullptr) return hit;
    }
    Hit named;
    if (find_by_name(v, at, named)) return named;
    return hit;
}

// The views of a place's document and the name at the place.
Hit look_up(const Place& at, Views& v) {
    views_for(at.uri, v.latest, v.fallback);
    return find_hit(v, at);
}

// For answers that need the whole source: a stopped analysis has seen only part of it, so a
// complete older one is preferred. The result may still be invalid when there is no analysis at
// all, and it refers into `v`.
const View& answering_view(const Views& v) {
    if (v.latest.valid() && v.latest.analysis->stopped && v.fallback.valid()) return v.fallback;
    return v.latest;
}


// Markdown text as MarkupContent: as it is for a client that reads Markdown, else without the
// fences around the code.
void write_markup(json::Writer& w, const std::string& markdown) {
    w.begin_object();
    w.key("kind");
    if (server_state.markdown) {
        w.string("markdown");
        w.key("value");
        w.string(markdown);
    } else {
        std::string plain;
        size_t at = 0;
        // Walks the text line by line, each with its newline, and drops the lines that begin with
        // three backticks while keeping the code between them. A fenced block around "x" thus
        // becomes just "x" and its newline. A last line without a newline ends at the text's size.
        while (at < markdown.size()) {
            size_t end = markdown.find('\n', at);
            end = end == std::string::npos ? markdown.size() : end + 1;
            const std::string_view line = std::string_view(markdown).substr(at, end - at);
            if (line.substr(0, 3) != "```") plain.append(line);
            at = end;
        }
        w.string("plaintext");
        w.key("value");
        w.string(plain);
    }
    w.end_object();
}

// Source bytes are in the configured encoding, while JSON strings are UTF-8.
std::string utf8(std::string_view bytes) { return decode(bytes, server_state.settings.encoding); }

// Valid only for an occurrence whose `what` is target::entity. For the other targets `index` is a
// row of a table or, for a named constant, its value, and would pick an unrelated entity or run
// past the list.
const Entity& entity_of(const View& v, const Occurrence& o) {
    return v.analysis->entities[static_cast<size_t>(o.index)];
}

// The span of an entity's name where it is declared.
Span declared_span(const Entity& e) {
    // A register member is stored as record.member but is declared by writing the record, so the
    // span covers only the part before the dot. "pt.x" declared at column 9 gives columns 9 to 11.
    const size_t dot = e.name.find('.');
    const auto length = static_cast<int32_t>(dot == std::string::npos ? e.name.size() : dot);
    return Span{e.declared.file, e.declared.line, e.declared.column, e.declared.column + length};
}

std::string where_declared(const View& v, const Entity& e) {
    if (e.declared.line <= 0 || e.declared.file < 0 || static_cast<size_t>(e.declared.file) >= v.files.size()) return "";
    const FileView& f = v.files[static_cast<size_t>(e.declared.file)];
    const size_t slash = f.path.find_last_of("/\\");
    int32_t line = e.declared.line - 1;
    // The analysis counts lines in the text it read; when that file has since changed, the line is
    // carried over to the current text. new_line counts from 0, hence the 1 taken off before and
    // added again below.
    if (f.moved) line = new_line(f.shift, line);
    return "in " + f.path.substr(slash == std::string::npos ? 0 : slash + 1) + " line " +
           std::to_string((line < 0 ? e.declared.line - 1 : line) + 1);
}

std::string declaring_line(const View& v, const Entity& e) {
    if (e.declared.line <= 0 || e.declared.file < 0 || static_cast<size_t>(e.declared.file) >= v.analysis->texts.size())
        return "";
    // Read from the text the analysis kept, not from the open document: declared.line counts in
    // that text and may point at another line after an edit.
    const std::string& text = v.analysis->texts[static_cast<size_t>(e.declared.file)];
    return utf8(line_text(text, index_lines(text), e.declared.line - 1));
}

std::string hover_text(const View& v, const Occurrence& o, std::string_view written) {
    switch (o.what) {
    case target::builtin: return describe_builtin(symbols::builtins[o.index]);
    case target::config_var: return describe_config_var(symbols::config_vars[o.index]);
    // For a named constant the occurrence holds the value itself in `index`, and its name is known
    // only from the source, which is why the written text is passed along.
    case target::named_constant: return describe_named_constant(written, o.index);
    default: {
        const Entity& e = entity_of(v, o);
        return describe_entity(e, declaring_line(v, e), where_declared(v, e));
    }
    }
}

std::string written_at(const View& v, const Span& s) {
    const std::string& text = v.analysis->texts[static_cast<size_t>(s.file)];
    const std::string_view line = line_text(text, index_lines(text), s.line - 1);
    // A start beyond the line gives an empty text, since substr would throw there. Otherwise
    // columns 5 to 9 become substr(4, 4), the end being exclusive.
    if (s.column < 1 || static_cast<size_t>(s.column - 1) > line.size()) return "";
    return utf8(line.substr(static_cast<size_t>(s.column - 1), static_cast<size_t>(s.end_column - s.column)));
}

// Entity indexes mean something only inside one analysis, so both occurrences have to come from
// the same view.
bool same_target(const Occurrence& a, const Occurrence& b) { return a.what == b.what && a.index == b.index; }


}  // namespace

// ---- Hover ------------------------------------------------------------------------------------------------

void hover(const Place& at, json::Writer& w) {
    Views v;
    const Hit hit = look_up(at, v);
    // An #include is looked for only where no name was found, in the view and at the position the
    // failed lookup left behind.
    const int32_t included = hit.occurrence == nullptr && hit.view != nullptr
                                 ? included_file_at(*hit.view, hit.line, hit.column)
                                 : -1;
    if (included >= 0) {
        // The file an #include reads.
        const FileRecord& f = hit.view->analysis->files[static_cast<size_t>(included)];
        w.begin_object();
        w.key("contents");
        write_markup(w, "```quib\n#include \"" + f.name + "\"\n```\nIncluded source file.\n");
        w.key("range");
        // The key is already written, so a range that cannot be placed in the current text must
        // still be given a value; null keeps the object well formed.
        if (!write_range(*hit.view, f.include, w)) w.null();
        w.end_object();
        return;
    }
    if (hit.occurrence == nullptr) {
        // A function the language writes as a keyword.
        const CursorLine cursor = cursor_line(at);
        // Works on the open document's text alone, so the keyword functions can be explained even
        // when there is no analysis of it.
        size_t start = cursor.end, end = cursor.end;
        while (start > 0 && name_char(cursor.line[start - 1])) --start;
        while (end < cursor.line.size() && name_char(cursor.line[end])) ++end;
        const KeywordFunction* k = keyword_function(cursor.line.substr(start, end - start));
        if (k == nullptr) {
            w.null();
            return;
        }
        const Encoding e = server_state.settings.encoding;
        w.begin_object();
        w.key("contents");
        write_markup(w, describe_keyword_function(*k));
        w.key("range");
        // The word's ends are byte offsets and have to go back to the client's units, the reverse
        // of what cursor_line did.
        write_range(w, at.line, client_column(cursor.line, static_cast<int32_t>(start), e, server_state.units), at.line,
                    client_column(cursor.line, static_cast<int32_t>(end), e, server_state.units));
        w.end_object();
        return;
    }
    const View& view = *hit.view;
    w.begin_object();
    w.key("contents");
    write_markup(w, hover_text(view, *hit.occurrence, written_at(view, hit.occurrence->at)));
    w.key("range");
    if (!write_range(view, hit.occurrence->at, w)) w.null();
    w.end_object();
}

// ---- Signature help --------------------------------------------------------------------------------------

namespace {

// Offsets are into the text given to innermost_call. A bracket with nothing callable before it has
// equal name_start and name_end.
struct OpenCall {
    size_t name_start = 0;
    size_t name_end = 0;
    int32_t commas = 0;
};

// The innermost call open before `end` on a line: the name before its "(" and the commas since.
// The innermost call open at `end` of a text of one or more lines: the name before its "(" and the
// commas since. Strings and comments end with their line.
bool innermost_call(std::string_view text, size_t end, OpenCall& call) {
    // A stack of the open brackets, innermost last. For "f(a, g(b, c" it ends as f with one comma
    // and g with one, and g is the answer; once g's bracket is closed, f is on top again with its
    // own count intact.
    std::vector<OpenCall> open;
    char quote = 0;
    bool comment = false;
    for (size_t i = 0; i < end && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            quote = 0;
            comment = false;
            continue;
        }
        if (comment) continue;
        // Inside a string only the quote that opened it counts, so the comma in "a,b" separates no
        // arguments and an apostrophe between double quotes closes nothing.
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            comment = true;
        } else if (c == '(') {
            // Blanks and tabs between the name and its bracket are skipped, so "Pos (" is still a
            // call of Pos. A newline is not skipped.
            size_t name_end = i;
            while (name_end > 0 && (text[name_end - 1] == ' ' || text[name_end - 1] == '\t')) --name_end;
            size_t name_start = name_end;
            while (name_start > 0 && name_char(text[name_start - 1])) --name_start;
            open.push_back(OpenCall{name_start, name_end, 0});
        } else if (c == ')') {
            if (!open.empty()) open.pop_back();
        } else if (c == ',') {
            if (!open.empty()) ++open.back().commas;
        }
    }
    while (!open.empty() && open.back().name_start == open.back().name_end) open.pop_back();  // a bracket, no call
    // Grouping brackets have just been dropped from the top: in "f(a, (b" the inner one has no
    // name, so f is reported with one comma. When nothing remains, the place is in no call.
    if (open.empty()) return false;
    call = open.back();
    return true;
}

// The client finds a parameter by looking for its label within the signature's label, so a
// parameter has to be spelt alike in both.
void write_signature(json::Writer& w, const std::string& label, const std::vector<std::string>& parameters,
                     const std::string& documentation) {
    w.begin_object();
    w.key("label");
    w.string(label);
    w.key("documentation");
    write_markup(w, documentation);
    w.key("parameters");
    w.begin_array();
    for (const std::string& p : parameters) {
        w.begin_object();
        w.key("label");
        w.string(p);
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

}  // namespace

// The call is found in the text as it stands, because an unfinished call often has no analysis
// yet. Only then is its name resolved, at the name's own place and not at the cursor, and turned
// into a signature by one of three ways: keyword function, builtin or proc.
void signature_help(const Place& at, json::Writer& w) {
    Views v;
    views_for(at.uri, v.latest, v.fallback);
    // A call may have begun a few lines above: the lines from there to the place, read as one.
    constexpr int32_t lines_above = 8;
    const CursorLine cursor = cursor_line(at);
    const Lines lines = index_lines(cursor.text);
    const int32_t first = std::max(0, at.line - lines_above);
    std::string text;
    std::vector<size_t> starts;  // of each line in `text`
    for (int32_t l = first; l < at.line; ++l) {
        // The offset is noted before the line is appended, so starts[k] is where document line
        // first + k begins in the joined text. The newline added after each line is what lets
        // innermost_call end strings and comments there.
        starts.push_back(text.size());
        text.append(line_text(cursor.text, lines, l));
        text += '\n';
    }
    starts.push_back(text.size());
    text.append(cursor.line);
    OpenCall call;
    // The cursor's offset in its own line is moved by the start of that line, the last entry of
    // `starts`.
    if (!innermost_call(text, starts.back() + cursor.end, call)) {
        w.null();
        return;
    }
    const std::string_view name = std::string_view(text).substr(call.name_start, call.name_end - call.name_start);
    // What the name stands for: as the analysis resolved it there, else a builtin of that name.
    const auto name_line = static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), call.name_start) - starts.begin()) - 1;
    // With starts 0, 10 and 25 and a name at offset 12, upper_bound stops at index 2, which gives
    // name_line 1. The line then begins at 10, and the name at byte 2 of it.
    const size_t line_start = starts[static_cast<size_t>(name_line)];
    Place name_place = at;
    name_place.line = first + name_line;
    // find_hit expects a place as the client would send it, so the byte offset is converted to the
    // client's units first.
    name_place.character = client_column(line_text(cursor.text, lines, name_place.line),
                                         static_cast<int32_t>(call.name_start - line_start),
                                         server_state.settings.encoding, server_state.units);
    const Hit hit = find_hit(v, name_place);
    std::string label;
    std::vector<std::string> parameters;
    std::string documentation;
    const symbols::Builtin* row = nullptr;
    // The builtin table is searched by name only when nothing was resolved there. A proc or
    // variable that shares a builtin's name therefore keeps its own meaning.
    if (hit.occurrence != nullptr && hit.occurrence->what == target::builtin) row = &symbols::builtins[hit.occurrence->index];
    if (hit.occurrence == nullptr) row = builtin_named(name);
    const KeywordFunction* keyword = hit.occurrence == nullptr ? keyword_function(name) : nullptr;
    if (keyword != nullptr) {
        label = keyword->signature;
        for (const char* p : keyword->parameters)
            if (p != nullptr) parameters.emplace_back(p);
        documentation = describe_keyword_function(*keyword);
    } else if (row != nullptr) {
        // The label and parameters come from the row that a call with arguments uses, while the
        // description is that of the row the name stands for.
        const symbols::Builtin& called = called_row(*row);
        label = builtin_signature(called);
        parameters = parameter_labels(called.signature, called.omittable);
        documentation = describe_builtin(*row);
    } else if (hit.occurrence != nullptr && hit.occurrence->what == target::entity &&
               entity_of(*hit.view, *hit.occurrence).kind == kind::proc) {
        const View& view = *hit.view;
        const Entity& proc = entity_of(view, *hit.occurrence);
        const auto proc_index = hit.occurrence->index;
        // A proc's parameters are the data entities it owns with an address of 0 or more, the same
        // test that ranks parameters in completion and colours them in classify_name.
        std::vector<const Entity*> params;
        for (const Entity& e : view.analysis->entities)
            if (e.owner == proc_index && e.kind == kind::data && e.address >= 0 && !e.global) params.push_back(&e);
        // Parameters must appear in the order in which they are written, and the entity list is
        // not relied on for that. The pointers stay good because the analysis is not changed
        // meanwhile.
        std::sort(params.begin(), params.end(), [](const Entity* a, const Entity* b) {
            return a->declared.line != b->declared.line ? a->declared.line < b->declared.line
                                                        : a->declared.column < b->declared.column;
        });
        label = proc.name + "(";
        for (size_t i = 0; i < params.size(); ++i) {
            const std::string p = type_name(params[i]->type) + " " + params[i]->name;
            if (i > 0) label += ", ";
            label += p;
            parameters.push_back(p);
        }
        label += ")";
        documentation = describe_entity(proc, declaring_line(view, proc), where_declared(view, proc));
    } else {
        w.null();
        return;
    }
    w.begin_object();
    w.key("signatures");
    w.begin_array();
    write_signature(w, label, parameters, documentation);
    w.end_array();
    w.key("activeSignature");
    w.number(0);
    w.key("activeParameter");
    // With more commas than parameters the last one stays marked: five commas and three parameters
    // give 2. The test for an empty list avoids a result of -1.
    w.number(parameters.empty() ? 0 : std::min<int32_t>(call.commas, static_cast<int32_t>(parameters.size()) - 1));
    w.end_object();
}

// ---- Completion -------------------------------------------------------------------------------------------

namespace {

namespace item_kind {
// The protocol's CompletionItemKind numbers, not values of this program, so they must not be
// renumbered.
constexpr int function = 3, field = 5, variable = 6, module = 9, property = 10, keyword = 14, constant = 21,
              enum_member = 20;
}

// Ranks: locals, parameters, globals, procs, builtins, constants.
constexpr const char* rank_local = "0", *rank_parameter = "1", *rank_global = "2", *rank_proc = "3",
                      *rank_builtin = "4", *rank_constant = "5", *rank_keyword = "6", *rank_named = "7";

struct Completion {
    json::Writer* w;
    std::string prefix;
    // The first item of a label wins and later ones are dropped, whatever their case. The order of
    // the add calls therefore decides which meaning of a shared name is shown.
    std::unordered_set<std::string> seen;  // upper-cased labels given
};

// Ignores the case of ASCII letters only: "po" is a prefix of "Pos". An empty prefix matches each
// name, which is how a request on blank text gets the full list.
bool starts_with(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(name[i]) != up(prefix[i])) return false;
    }
    return true;
}

// `builtin` (a row of the builtin table, or -1) lets completionItem/resolve add the row's description.
void add_item(Completion& c, std::string_view label, int item_kind, const char* rank, const std::string& detail,
              bool deprecated = false, int32_t builtin = -1) {
    if (!starts_with(label, c.prefix)) return;
    std::string key(label);
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (!c.seen.insert(key).second) return;
    json::Writer& w = *c.w;
    w.begin_object();
    w.key("label");
    w.string(utf8(label));
    w.key("kind");
    w.number(item_kind);
    w.key("sortText");
    // Clients sort by this text, so the rank digit groups the items before the name orders them:
    // "0TOTAL" for a local comes before "4ABS" for a builtin.
    w.string(std::string(rank) + key);
    if (!detail.empty()) {
        w.key("detail");
        w.string(utf8(detail));
    }
    if (deprecated) {
        w.key("tags");
        w.begin_array();
        // 1 is the protocol's tag for a deprecated item.
        w.number(1);
        w.end_array();
    }
    if (builtin >= 0) {
        w.key("data");
        w.begin_object();
        w.key("builtin");
        w.number(builtin);
        w.end_object();
    }
    w.end_object();
}

// Picks rank and icon from the entity's kind. `local` tells which visible list it came from; it
// matters only for data that is not constant, where it separates parameters and locals from
// globals.
void add_entity(Completion& c, const Entity& e, bool local) {
    if (e.name.find('.') != std::string::npos) return;  // register members follow their record
    const bool constant = e.kind == kind::data && (e.flags & symbols::flag::Constant) != 0;
    const char* rank = rank_global;
    int k = item_kind::variable;
    if (constant) {
        rank = rank_constant;
        k = item_kind::constant;
    } else if (e.kind == kind::proc || e.kind == kind::menu) {
        rank = rank_proc;
        k = item_kind::function;
    } else if (e.kind == kind::data && local) {
        // Parameters have an address of 0 or more, other locals a negative one.
        rank = e.address >= 0 ? rank_parameter : rank_local;
    } else if (e.kind != kind::data) {
        k = e.kind == kind::label ? item_kind::field : item_kind::module;
    }
    add_item(c, e.name, k, rank, entity_detail(e));
}

void add_builtins(Completion& c, bool system_mode) {
    for (const symbols::Builtin& row : symbols::builtins) {
        const std::string_view name = row.name;
        if (name.empty() || name.back() == '+') continue;
        if (row.hidden != 0 && !system_mode) continue;
        // The row number travels with the item, so the long description is built only for an item
        // that the client resolves. When several rows share a name, add_item keeps the first.
        add_item(c, name, item_kind::function, rank_builtin, builtin_signature(row), row.not_supported != nullptr,
                 static_cast<int32_t>(&row - symbols::builtins));
    }
}

constexpr const char* statement_words[] = {"if",     "elseif", "else",     "endif",  "while",  "endwhile",
                                           "for",    "endfor", "repeat",   "until",  "loop",   "endloop",
                                           "case",   "when",   "otherwise", "endcase", "return", "break",
                                           "continue", "goto", "halt",     "integer", "string", "constant",
                                           "register", "end",  "do",       "enddo"};
constexpr const char* top_level_words[] = {"proc",    "integer", "string",  "constant", "register", "forward",
                                           "public",  "protected", "dll",   "menu",     "menubar",  "keydef",
                                           "cmdmap",  "datadef", "helpdef", "config",   "end"};
constexpr const char* directive_words[] = {"include", "define", "ifdef", "ifndef", "ifexist", "ifnexist",
                                           "if",      "else",   "endif", "error",  "warning", "warn", "message"};

// The analysis with the scopes at a place, made for this request.
Analysis scopes_at(const std::string& uri, const View& latest, int32_t line, int32_t column) {
    const std::string path = path_from_uri(uri);
    std::string main = path;
    // An include file is analysed through a main source whose latest analysis contains it, so the
    // names declared before the #include are visible. With several such roots, the last one
    // visited is taken; with none, the document is its own main source.
    for (const auto& [key, root] : server_state.roots)
        if (root.latest != nullptr && root.latest->file_of(path) >= 0) main = root.path;
    AnalysisRequest request = request_for(main);
    request.want_tokens = false;
    // The place is given in compiler counting and must name a file by its index in the analysis.
    // Without a latest analysis, index 0 is used.
    request.visible_at = Position{latest.valid() ? latest.file : 0, line, column};
    return analyse(request);
}

// Whether a place lies between `config` and `endconfig`, as the tokens of the text tell.
bool in_config_block(const std::vector<TokenRecord>& tokens, int32_t line, int32_t column) {
    bool inside = false;
    for (const TokenRecord& t : tokens) {
        // Relies on the tokens being in source order, so the first one at or after the place ends
        // the search. A `config` that begins exactly at the place does not count yet.
        if (t.at.line > line || (t.at.line == line && t.at.column >= column)) break;
        if (t.code == tok::kw_config) inside = true;
        else if (t.code == tok::kw_endconfig) inside = false;
    }
    return inside;
}

}  // namespace

void completion(const Place& at, json::Writer& w) {
    Views v;
    views_for(at.uri, v.latest, v.fallback);
    const CursorLine cursor = cursor_line(at);
    const std::string_view text = cursor.text;
    const std::string_view line = cursor.line;
    const size_t end = cursor.end;
    // The prefix runs from the start of the word to the cursor; characters behind the cursor do
    // not narrow the list.
    size_t word = end;
    while (word > 0 && name_char(line[word - 1])) --word;
    size_t first = 0;
    while (first < word && (line[first] == ' ' || line[first] == '\t')) ++first;
    // What stands between the indentation and the word decides the kind of list. "  Po" leaves it
    // empty, a statement start; "  x = Po" leaves "x = "; "  #inc" leaves "#", which asks for
    // directives.
    const std::string_view before = line.substr(first, word - first);

    // The items are written straight to the request's writer while they are found, so the list has
    // to be open before the first add_item and closed after the last.
    Completion c{&w, std::string(line.substr(word, end - word)), {}};
    w.begin_object();
    w.key("isIncomplete");
    w.boolean(false);
    w.key("items");
    w.begin_array();
    if (word > 0 && line[word - 1] == '.') {
        // The members of a register record.
        size_t record = word - 1;
        while (record > 0 && name_char(line[record - 1])) --record;
        // Holds the dot as well: for "pt.x" it is "pt.", while c.prefix is "x". An entity
        // "pt.xpos" then matches and is offered as "xpos", so that only the part after the dot is
        // inserted.
        const std::string prefix = std::string(line.substr(record, word - record));
        const Analysis scopes = scopes_at(at.uri, v.latest, at.line + 1, static_cast<int32_t>(record) + 1);
        for (const std::vector<Entity>* list : {&scopes.visible.locals, &scopes.visible.globals})
            for (const Entity& e : *list)
                if (e.name.size() > prefix.size() && starts_with(e.name, prefix))
                    add_item(c, e.name.substr(prefix.size()), item_kind::field, rank_local, "integer member");
    } else if (before == "#") {
        for (const char* d : directive_words) add_item(c, d, item_kind::keyword, rank_keyword, "directive");
    } else if (!before.empty() && before[0] == '<' && before.find('>') == std::string_view::npos) {
        // An open "<" without its ">" means that a key is being written, so key names and their
        // prefixes are offered and no names of the program.
        for (const char* shift : {"Shift", "Ctrl", "Alt", "CtrlShift", "AltShift", "CtrlAlt", "CtrlAltShift", "Grey", "KeyPad"})
            add_item(c, shift, item_kind::enum_member, rank_keyword, "key prefix");
        char name[keys::key_name_capacity];
        // The codes 1 to 255 are tried with the `named` bit set, and those for which key_name
        // gives no name are left out. The buffer is reused, which works because add_item writes
        // the label out at once.
        for (int code = 1; code < 256; ++code)
            if (keys::key_name(static_cast<uint16_t>(keys::bit::named | code), name, keys::key_name_capacity))
                add_item(c, name, item_kind::enum_member, rank_global, "key");
    } else {
        const Analysis scopes = scopes_at(at.uri, v.latest, at.line + 1, static_cast<int32_t>(word) + 1);
        const bool statement_start = before.empty();
        // When the analysis did not reach the place, nothing is known of its scope and it is
        // treated as top level.
        int32_t construct = scopes.visible.taken ? scopes.visible.construct : symbols::construct::top_level;
        // The token scan of the current text overrides the analysis, so a config block is
        // recognised even where the scopes were not taken.
        if (in_config_block(scan_tokens(path_from_uri(at.uri), std::string(text)), at.line + 1, static_cast<int32_t>(word) + 1))
            construct = symbols::construct::config_block;
        if (construct == symbols::construct::config_block) {
            for (int i = 0; i < symbols::config_var_count; ++i) {
                const symbols::ConfigVar& row = symbols::config_vars[i];
                if (row.hidden != 0 && !scopes.system_mode) continue;
                add_item(c, row.name, item_kind::property, rank_global, type_name(row.type) + " configuration variable");
            }
            add_item(c, "constant", item_kind::keyword, rank_keyword, "");
            add_item(c, "endconfig", item_kind::keyword, rank_keyword, "");
        } else {
            // Locals go first, then globals, then builtins: if a local Count and a global COUNT
            // both exist, only the local is offered.
            for (const Entity& e : scopes.visible.locals) add_entity(c, e, true);
            for (const Entity& e : scopes.visible.globals) add_entity(c, e, false);
            add_builtins(c, scopes.system_mode);
            if (statement_start) {
                if (construct == symbols::construct::top_level)
                    for (const char* k : top_level_words) add_item(c, k, item_kind::keyword, rank_keyword, "");
                else
                    for (const char* k : statement_words) add_item(c, k, item_kind::keyword, rank_keyword, "");
            }
            // Named constants are written with an underscore at both ends, so they join the list
            // only once the typed word begins with one.
            if (!c.prefix.empty() && c.prefix[0] == '_') {
                for (const symbols::NamedConstant& n : symbols::named_constants)
                    add_item(c, "_" + std::string(n.name) + "_", item_kind::constant, rank_named,
                             std::to_string(n.value));
            }
        }
    }
    w.end_array();
    w.end_object();
}

void resolve_completion(const json::Value& item, json::Writer& w) {
    w.begin_object();
    for (const json::Member& m : item.members) {
        // The old description is left out of the copy, since the one added below would otherwise
        // give the object the same key twice.
        if (m.key == "documentation") continue;
        w.key(m.key);
        w.value(m.value);
    }
    // The row comes back from the client, so it is checked against the table before it is used as
    // an index. An item without the data, such as a variable, gives -1 and returns without a
    // description.
    const int64_t row = item["data"]["builtin"].integer(-1);
    if (row >= 0 && row < symbols::builtin_count) {
        w.key("documentation");
        write_markup(w, describe_builtin(symbols::builtins[row]));
    }
    w.end_object();
}

// ---- Definition, references, highlight, links --------------------------------------------------------------

// A list of one Location, the form most clients expect; null when there is none.
void definition(const Place& at, json::Writer& w) {
    Views v;
    const Hit hit = look_up(at, v);
    if (hit.occurrence == nullptr) {
        const int32_t included = hit.view != nullptr ? included_file_at(*hit.view, hit.line, hit.column) : -1;
        if (included < 0) {
            w.null();
            return;
        }
        w.begin_array();
        w.begin_object();
        w.key("uri");
        // view.files and analysis->files share their indexes, so the record's number also finds
        // the URI. The link leads to the start of the included file.
        w.string(hit.view->files[static_cast<size_t>(included)].uri);
        w.key("range");
        write_range(w, 0, 0, 0, 0);
        w.end_object();
        w.end_array();
        return;
    }
    // Only entities have a place in a source. Builtins, configuration variables and named
    // constants end in null below.
    const Entity* e = hit.occurrence->what == target::entity ? &entity_of(*hit.view, *hit.occurrence) : nullptr;
    int32_t line = 0, start = 0, end = 0;
    // Tested before the array is opened, because null can no longer be written once the list has
    // begun.
    if (e == nullptr || e->declared.line <= 0 || !to_client(*hit.view, declared_span(*e), line, start, end)) {
        w.null();
        return;
    }
    w.begin_array();
    write_location(*hit.view, declared_span(*e), w);
    w.end_array();
}

void references(const Place& at, bool with_declaration, json::Writer& w) {
    Views v;
    const Hit hit = look_up(at, v);
    w.begin_array();
    if (hit.occurrence != nullptr) {
        const Occurrence target = *hit.occurrence;
        // Covers all the files that this one analysis read, so uses in include files are listed
        // too. Sources that belong to another main source are not searched.
        for (const Occurrence& o : hit.view->analysis->occurrences) {
            if (!same_target(o, target)) continue;
            if (!with_declaration && o.role != source::role::reference) continue;
            write_location(*hit.view, o.at, w);
        }
    }
    w.end_array();
}

void highlight(const Place& at, json::Writer& w) {
    Views v;
    const Hit hit = look_up(at, v);
    w.begin_array();
    if (hit.occurrence != nullptr) {
        const Occurrence target = *hit.occurrence;
        for (const Occurrence& o : hit.view->analysis->occurrences) {
            // Highlights belong to the open document, so occurrences in other files are left out,
            // unlike in references.
            if (!same_target(o, target) || o.at.file != hit.view->file) continue;
            int32_t line = 0, start = 0, end = 0;
            if (!to_client(*hit.view, o.at, line, start, end)) continue;
            w.begin_object();
            w.key("range");
            write_range(w, line, start, line, end);
            w.key("kind");
            // The protocol's numbers: 2 marks a read and 3 a write, so a declaration is shown as a
            // write.
            w.number(o.role == source::role::reference ? 2 : 3);
            w.end_object();
        }
    }
    w.end_array();
}

void document_links(const std::string& uri, json::Writer& w) {
    Views v;
    views_for(uri, v.latest, v.fallback);
    // A stopped analysis may have ended before some of the includes, so the links come from a
    // complete one if there is one.
    const View& view = answering_view(v);
    w.begin_array();
    if (view.valid()) {
        for (size_t f = 0; f < view.analysis->files.size(); ++f) {
            const FileRecord& r = view.analysis->files[f];
            // Only includes written in this document become links, not those inside its include
            // files.
            if (r.includer != view.file) continue;
            int32_t line = 0, start = 0, end = 0;
            if (!to_client(view, r.include, line, start, end)) continue;
            w.begin_object();
            w.key("range");
            write_range(w, line, start, line, end);
            w.key("target");
            w.string(view.files[f].uri);
            w.end_object();
        }
    }
    w.end_array();
}

// ---- Document symbols ---------------------------------------------------------------------------------------

namespace {

namespace symbol_kind {
// The protocol's SymbolKind numbers, which choose the icon in the client's outline.
constexpr int namespace_ = 3, function = 12, variable = 13, constant = 14, string = 15, key = 20, struct_ = 23,
              event = 24, object = 19, enum_ = 10;
}

struct SymbolNode {
    std::string name;
    std::string detail;
    int kind = 0;
    Span range;            // start line and column, end line in end_line
    int32_t end_line = 0;  // line of the end (from 1), column in range.end_column
    Span selection;
    std::vector<SymbolNode> children;
};

int construct_symbol_kind(int32_t k) {
    switch (k) {
    case source::construct_kind::proc: return symbol_kind::function;
    case source::construct_kind::menu: return symbol_kind::enum_;
    case source::construct_kind::keydef: return symbol_kind::key;
    case source::construct_kind::key_assignment: return symbol_kind::event;
    case source::construct_kind::cmdmap: return symbol_kind::object;
    case source::construct_kind::datadef: return symbol_kind::struct_;
    case source::construct_kind::helpdef: return symbol_kind::string;
    default: return symbol_kind::namespace_;
    }
}

const char* construct_word(int32_t k) {
    switch (k) {
    case source::construct_kind::proc: return "proc";
    case source::construct_kind::menu: return "menu";
    case source::construct_kind::keydef: return "keydef";
    case source::construct_kind::key_assignment: return "key";
    case source::construct_kind::cmdmap: return "cmdmap";
    case source::construct_kind::datadef: return "datadef";
    case source::construct_kind::helpdef: return "helpdef";
    default: return "config";
    }
}

bool write_symbol(json::Writer& w, const View& view, const SymbolNode& n, const std::string& container = "") {
    int32_t line = 0, start = 0, end = 0, end_line = 0, end_start = 0, end_end = 0;
    // A symbol whose start has no place in the current text is left out together with its
    // children.
    if (!to_client(view, n.range, line, start, end)) return false;
    Span last = n.range;
    last.line = n.end_line;
    last.column = n.range.end_column;
    last.end_column = n.range.end_column;
    // An end that cannot be placed shrinks the symbol to its first line instead of losing it.
    if (!to_client(view, last, end_line, end_start, end_end)) {
        end_line = line;
        end_start = end;
    }
    int32_t sl = 0, ss = 0, se = 0;
    // The protocol wants the selection to lie inside the range, so the fallback is an empty one at
    // the range's start.
    if (!to_client(view, n.selection, sl, ss, se)) {
        sl = line;
        ss = start;
        se = start;
    }
    // The protocol does not allow an empty symbol name.
    const std::string name = utf8(n.name.empty() ? std::string("(unnamed)") : n.name);
    w.begin_object();
    w.key("name");
    w.string(name);
    w.key("kind");
    w.number(n.kind);
    if (!server_state.hierarchical_symbols) {
        // A client without nested symbols gets a flat list: each child after its parent, naming it.
        w.key("location");
        w.begin_object();
        w.key("uri");
        w.string(view.files[static_cast<size_t>(view.file)].uri);
        w.key("range");
        write_range(w, line, start, end_line, end_start);
        w.end_object();
        if (!container.empty()) {
            w.key("containerName");
            w.string(container);
        }
        w.end_object();
        for (const SymbolNode& c : n.children) write_symbol(w, view, c, name);
        return true;
    }
    if (!n.detail.empty()) {
        w.key("detail");
        w.string(utf8(n.detail));
    }
    w.key("range");
    write_range(w, line, start, end_line, end_start);
    w.key("selectionRange");
    write_range(w, sl, ss, sl, se);
    if (!n.children.empty()) {
        w.key("children");
        w.begin_array();
        for (const SymbolNode& c : n.children) write_symbol(w, view, c, name);
        w.end_array();
    }
    w.end_object();
    return true;
}

// Half open: the start belongs to the range and the end does not. Files are not compared, so
// callers have to make sure that all three positions are in the same file.
bool inside(Position p, Position start, Position end) {
    const bool after = p.line > start.line || (p.line == start.line && p.column >= start.column);
    const bool before = p.line < end.line || (p.line == end.line && p.column < end.column);
    return after && before;
}

// The text of a key assignment's keys at its start: "<...>".
std::string key_text(const View& v, Position at) {
    const std::string& text = v.analysis->texts[static_cast<size_t>(at.file)];
    const std::string_view line = line_text(text, index_lines(text), at.line - 1);
    const size_t start = static_cast<size_t>(at.column - 1);
    if (start >= line.size()) return "<>";
    // The key ends with the first ">" after its start, so "<F5> x" gives "<F5>". Without one, as
    // in a line still being typed, the rest of the line is taken.
    const size_t close = line.find('>', start + 1);
    return std::string(line.substr(start, close == std::string_view::npos ? line.size() - start : close + 1 - start));
}

SymbolNode entity_node(const Entity& e) {
    SymbolNode n;
    n.name = e.name;
    n.detail = entity_detail(e);
    const bool constant = (e.flags & symbols::flag::Constant) != 0;
    n.kind = e.kind == kind::proc ? symbol_kind::function : constant ? symbol_kind::constant : symbol_kind::variable;
    n.range = declared_span(e);
    n.end_line = e.declared.line;
    n.selection = n.range;
    return n;
}

std::vector<SymbolNode> analysed_symbols(const View& view) {
    const Analysis& a = *view.analysis;
    std::vector<const ConstructRecord*> constructs;
    for (const ConstructRecord& c : a.constructs)
        if (c.start.file == view.file) constructs.push_back(&c);
    // Source order matters twice: key assignments are later attached to their keydef in the order
    // they are written, and the search for a name walks the constructs from top to bottom.
    std::sort(constructs.begin(), constructs.end(), [](const ConstructRecord* x, const ConstructRecord* y) {
        return x->start.line != y->start.line ? x->start.line < y->start.line : x->start.column < y->start.column;
    });
    // Constructs in order; a key assignment inside a keydef becomes its child.
    std::vector<std::pair<const ConstructRecord*, SymbolNode>> nodes;
    for (const ConstructRecord* c : constructs) {
        SymbolNode n;
        n.kind = construct_symbol_kind(c->kind);
        n.name = c->kind == source::construct_kind::key_assignment ? key_text(view, c->start)
                 : c->kind == source::construct_kind::config  ? std::string("config")
                                                                : c->name;
        n.detail = construct_word(c->kind);
        n.range = Span{c->start.file, c->start.line, c->start.column, c->end.column};
        n.end_line = c->end.line;
        // Empty and at the start of the construct, kept for constructs in which no declaration of
        // their name is found.
        n.selection = Span{c->start.file, c->start.line, c->start.column, c->start.column};
        // The name where it is declared inside the construct.
        for (const Occurrence& o : a.occurrences) {
            // Only declarations of entities qualify; a reference to the same name inside the body
            // must not become the selection.
            if (o.at.file != view.file || o.role == source::role::reference || o.what != target::entity) continue;
            if (!inside(Position{o.at.file, o.at.line, o.at.column}, c->start, c->end)) continue;
            if (symbols::compare_names(a.entities[static_cast<size_t>(o.index)].name.c_str(), c->name.c_str()) != 0) continue;
            n.selection = o.at;
            // The occurrence gives the proc's entity index, and entities refer to their proc by
            // that index through `owner`. This is why the children are gathered here, once the
            // declaration is known.
            if (c->kind == source::construct_kind::proc) {
                // Its parameters and locals.
                for (const Entity& e : a.entities)
                    if (e.owner == o.index && e.declared.file == view.file) n.children.push_back(entity_node(e));
            }
            break;
        }
        nodes.emplace_back(c, std::move(n));
    }
    // A key assignment inside a keydef is the keydef's child.
    auto owner_of = [&](const ConstructRecord* c) -> size_t {
        // nodes.size() stands for "no owner", as it is never a valid index.
        if (c->kind != source::construct_kind::key_assignment) return nodes.size();
        for (size_t k = 0; k < nodes.size(); ++k)
            if (nodes[k].first->kind == source::construct_kind::keydef && inside(c->start, nodes[k].first->start, nodes[k].first->end))
                return k;
        return nodes.size();
    };
    for (const auto& [c, node] : nodes) {
        const size_t owner = owner_of(c);
        // The node is copied into its keydef. This has to be finished before the loop below moves
        // the keydefs out, or they would leave without their children.
        if (owner < nodes.size()) nodes[owner].second.children.push_back(node);
    }
    // Only the nodes are moved from, while owner_of reads the construct pointers beside them, so
    // it goes on working during this loop.
    std::vector<SymbolNode> result;
    for (auto& [c, node] : nodes)
        if (owner_of(c) == nodes.size()) result.push_back(std::move(node));
    // Globals and constants declared in this file outside every construct.
    for (const Entity& e : a.entities) {
        if (!e.global || e.kind != kind::data || e.declared.file != view.file || e.declared.line <= 0) continue;
        // The members of a register would repeat their record, all with the same place.
        if (e.name.find('.') != std::string::npos) continue;
        bool in_construct = false;
        for (const ConstructRecord* c : constructs)
            if (inside(e.declared, c->start, c->end)) in_construct = true;
        if (!in_construct) result.push_back(entity_node(e));
    }
    // The globals were appended behind the constructs, so the list is sorted again to follow the
    // source.
    std::sort(result.begin(), result.end(), [](const SymbolNode& x, const SymbolNode& y) {
        return x.range.line != y.range.line ? x.range.line < y.range.line : x.range.column < y.range.column;
    });
    return result;
}

bool is_keyword(int32_t code) { return source::keyword_name(code) != nullptr || code == tok::kw_defined; }

// The tokens of the view's document: as the analysis read them, or, when it stopped early, read
// again by the lexer alone.
std::vector<TokenRecord> document_tokens(const View& view, const std::string& uri) {
    std::vector<TokenRecord> tokens;
    if (!view.valid()) return tokens;
    if (view.analysis->stopped) {
        tokens = scan_tokens(view.files[static_cast<size_t>(view.file)].path, std::string(current_text(uri)));
        // The scan knows nothing of the analysis' file numbers; with the view's own number, the
        // spans can go through to_client like the others.
        for (TokenRecord& t : tokens) t.at.file = view.file;
        return tokens;
    }
    for (const TokenRecord& t : view.analysis->tokens)
        if (t.at.file == view.file) tokens.push_back(t);
    return tokens;
}

// An outline from tokens alone: the constructs from their keyword to their end, and the globals.
std::vector<SymbolNode> lexer_symbols(const std::vector<TokenRecord>& tokens, const View& view) {
    std::vector<SymbolNode> result;
    const std::string& text = *view.files[static_cast<size_t>(view.file)].text;
    const Lines lines = index_lines(text);
    auto word = [&](const TokenRecord& t) {
        const std::string_view l = line_text(text, lines, t.at.line - 1);
        const auto s = static_cast<size_t>(t.at.column - 1);
        return s < l.size() ? std::string(l.substr(s, static_cast<size_t>(t.at.end_column - t.at.column))) : std::string();
    };
    size_t i = 0;
    while (i < tokens.size()) {
        const TokenRecord& t = tokens[i];
        // Stays 0 for a token that opens no symbol. `block` tells whether an end has to be
        // searched for or the symbol is just one declared name.
        int k = 0;
        bool block = true;
        switch (t.code) {
        case tok::kw_proc: k = symbol_kind::function; break;
        case tok::kw_menu:
        case tok::kw_menubar: k = symbol_kind::enum_; break;
        case tok::kw_keydef: k = symbol_kind::key; break;
        case tok::kw_cmdmap: k = symbol_kind::object; break;
        case tok::kw_datadef: k = symbol_kind::struct_; break;
        case tok::kw_helpdef: k = symbol_kind::string; break;
        case tok::kw_config: k = symbol_kind::namespace_; break;
        case tok::kw_integer:
        case tok::kw_string:
        case tok::kw_constant: k = symbol_kind::variable; block = false; break;
        default: break;
        }
        // A keyword that is the last token has nothing after it that could be its name.
        if (k == 0 || i + 1 >= tokens.size()) {
            ++i;
            continue;
        }
        if (!block && i + 1 < tokens.size() && tokens[i + 1].code == tok::kw_proc) {
            ++i;  // "integer proc": the proc follows
            continue;
        }
        SymbolNode n;
        n.kind = k == symbol_kind::variable && t.code == tok::kw_constant ? symbol_kind::constant : k;
        const TokenRecord& name = tokens[i + 1];
        // Stays empty when no identifier follows the keyword, and such a node is dropped below
        // instead of being shown without a name.
        n.name = t.code == tok::kw_config ? std::string("config") : name.code == tok::identifier ? word(name) : std::string();
        n.detail = word(t);
        n.range = Span{t.at.file, t.at.line, t.at.column, t.at.end_column};
        n.end_line = t.at.line;
        n.selection = t.code == tok::kw_config || name.code != tok::identifier ? n.range : name.at;
        size_t j = i + 1;
        if (block) {
            // Statement blocks end with words of their own, such as endif, so the first plain
            // `end` closes the construct and no nesting has to be counted.
            const int32_t closer = t.code == tok::kw_config ? tok::kw_endconfig : tok::kw_end;
            while (j < tokens.size() && tokens[j].code != closer) ++j;
            // Without a closer, as in a source still being typed, the construct reaches to the
            // last token, and the walk ends there too.
            const TokenRecord& last = j < tokens.size() ? tokens[j] : tokens.back();
            n.end_line = last.at.line;
            n.range.end_column = last.at.end_column;
        } else {
            // Top-level declarations only: inside a block they are locals.
            j = i + 1;
        }
        if (!n.name.empty()) result.push_back(std::move(n));
        // Goes on behind the closer, or behind the name of a declaration: a proc at token 0 with
        // its end at token 40 continues at 41. The body is never visited, so its locals do not
        // appear as globals.
        i = j + 1;
    }
    return result;
}

}  // namespace

void document_symbols(const std::string& uri, json::Writer& w) {
    Views v;
    views_for(uri, v.latest, v.fallback);
    w.begin_array();
    if (v.latest.valid()) {
        if (v.latest.analysis->stopped) {
            const std::vector<TokenRecord> tokens = document_tokens(v.latest, uri);
            for (const SymbolNode& n : lexer_symbols(tokens, v.latest)) {
                View current = v.latest;  // positions of the lexer are those of the text now
                current.files[static_cast<size_t>(current.file)].moved = false;
                write_symbol(w, current, n);
            }
        } else {
            for (const SymbolNode& n : analysed_symbols(v.latest)) write_symbol(w, v.latest, n);
        }
    }
    w.end_array();
}

// ---- Folding ranges --------------------------------------------------------------------------------------------

void folding_ranges(const std::string& uri, json::Writer& w) {
    Views v;
    views_for(uri, v.latest, v.fallback);
    w.begin_array();
    if (!v.latest.valid()) {
        w.end_array();
        return;
    }
    const std::vector<TokenRecord> tokens = document_tokens(v.latest, uri);
    View view = v.latest;
    view.files[static_cast<size_t>(view.file)].moved = false;
    // One opened block: the token code that will close it and the line on which it began.
    struct Open {
        int32_t closer;
        int32_t line;
    };
    std::vector<Open> open;
    // 0 means that the token opens nothing. The constructs share the plain `end`, while each
    // statement has its own closer, `until` for repeat.
    auto closer_of = [](int32_t code) {
        switch (code) {
        case tok::kw_if: return tok::kw_endif;
        case tok::kw_while: return tok::kw_endwhile;
        case tok::kw_for: return tok::kw_endfor;
        case tok::kw_repeat: return tok::kw_until;
        case tok::kw_loop: return tok::kw_endloop;
        case tok::kw_case: return tok::kw_endcase;
        case tok::kw_do: return tok::kw_enddo;
        case tok::kw_config: return tok::kw_endconfig;
        case tok::kw_proc:
        case tok::kw_menu:
        case tok::kw_menubar:
        case tok::kw_keydef:
        case tok::kw_cmdmap:
        case tok::kw_datadef:
        case tok::kw_helpdef: return tok::kw_end;
        default: return 0;
        }
    };
    auto emit = [&](int32_t first, int32_t last, const char* kind) {
        Span a{view.file, first, 1, 1};
        Span b{view.file, last, 1, 1};
        int32_t l1 = 0, l2 = 0, s = 0, e = 0;
        if (!to_client(view, a, l1, s, e) || !to_client(view, b, l2, s, e) || l2 <= l1) return;
        w.begin_object();
        w.key("startLine");
        w.number(l1);
        w.key("endLine");
        w.number(l2);
        if (kind != nullptr) {
            w.key("kind");
            w.string(kind);
        }
        w.end_object();
    };
    const std::string& text = *view.files[static_cast<size_t>(view.file)].text;
    const Lines lines = index_lines(text);
    auto word_at = [&](const TokenRecord& t) {
        const std::string_view l = line_text(text, lines, t.at.line - 1);
        const auto s = static_cast<size_t>(t.at.column - 1);
        return s < l.size() ? l.substr(s, static_cast<size_t>(t.at.end_column - t.at.column)) : std::string_view();
    };
    // Directives have a stack of their own, since an #if may begin inside a block and end outside
    // it without disturbing the statements' pairing.
    std::vector<int32_t> directive_open;
    bool forward = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TokenRecord& t = tokens[i];
        // Handled before the test for skipped tokens, so that directives within an excluded part
        // still pair up and its #endif does not close an outer one.
        if (t.code == tok::hash && i + 1 < tokens.size()) {
            const std::string_view d = word_at(tokens[i + 1]);
            auto is = [&](const char* name) { return symbols::compare_names(std::string(d).c_str(), name) == 0; };
            if (is("if") || is("ifdef") || is("ifndef") || is("ifexist") || is("ifnexist")) {
                directive_open.push_back(t.at.line);
            } else if (is("endif") && !directive_open.empty()) {
                emit(directive_open.back(), t.at.line - 1, "region");
                directive_open.pop_back();
            }
            // Steps over the directive's word as well; otherwise the `if` of an #if could open a
            // statement block.
            ++i;
            continue;
        }
        if (t.skipped) continue;
        if (t.code == tok::kw_forward) {
            forward = true;  // a forward declaration has no body
            continue;
        }
        if (const int32_t closer = closer_of(t.code); closer != 0) {
            if (forward) {
                forward = false;
                continue;
            }
            // `end` closes the constructs; a block statement inside a body waits for its own closer.
            open.push_back(Open{closer, t.at.line});
            continue;
        }
        forward = false;
        if (t.code == tok::kw_end || t.code == tok::kw_endif || t.code == tok::kw_endwhile || t.code == tok::kw_endfor ||
            t.code == tok::kw_until || t.code == tok::kw_endloop || t.code == tok::kw_endcase || t.code == tok::kw_enddo ||
            t.code == tok::kw_endconfig) {
            // Searches from the innermost block outwards. With a proc and an unfinished if open,
            // `end` passes over the if, folds the proc and drops both. A closer that matches
            // nothing leaves the stack as it was.
            for (size_t k = open.size(); k > 0; --k) {
                if (open[k - 1].closer != t.code) continue;
                emit(open[k - 1].line, t.at.line - 1, nullptr);
                open.resize(k - 1);
                break;
            }
        }
    }
    w.end_array();
}

// ---- Semantic tokens ---------------------------------------------------------------------------------------------

namespace {

// The type and modifiers of a name from what it stands for.
bool classify_name(const View& v, const Occurrence& o, int& type, int& modifiers) {
    // A role other than reference is a declaration; the cases below add their own bits to this
    // start.
    modifiers = o.role == source::role::reference ? 0 : m_declaration;
    switch (o.what) {
    case target::builtin: type = t_function; modifiers |= m_default_library; return true;
    case target::config_var: type = t_property; return true;
    case target::named_constant: type = t_enum_member; modifiers |= m_readonly; return true;
    default: break;
    }
    const Entity& e = entity_of(v, o);
    switch (e.kind) {
    case kind::proc: type = t_function; break;
    case kind::menu:
    case kind::keydef:
    case kind::cmdmap:
    case kind::datadef:
    case kind::helpdef: type = t_type; break;
    case kind::label: type = t_label; break;
    default:
        if ((e.flags & symbols::flag::Constant) != 0) {
            type = t_variable;
            modifiers |= m_readonly;
            if (e.predefined) modifiers |= m_default_library;
        } else {
            type = !e.global && e.address >= 0 ? t_parameter : t_variable;
        }
    }
    return true;
}

bool is_operator(int32_t code) {
    // The range test relies on the order of the token codes: an operator's code has to lie between
    // slash and bar, or be named here, to be coloured.
    return (code >= tok::slash && code <= tok::bar) || code == tok::assign || code == tok::tilde ||
           code == tok::dot_dot || code == tok::colon;
}

}  // namespace

// A negative first_line asks for the whole document. Otherwise only tokens on the lines first_line
// to end_line, both included and in client counting, are sent.
void semantic_tokens(const std::string& uri, int32_t first_line, int32_t end_line, json::Writer& w) {
    Views v;
    views_for(uri, v.latest, v.fallback);
    w.begin_object();
    w.key("data");
    w.begin_array();
    if (v.latest.valid()) {
        const std::vector<TokenRecord> tokens = document_tokens(v.latest, uri);
        View now = v.latest;
        now.files[static_cast<size_t>(now.file)].moved = false;
        // Names as resolved: by the latest analysis, else the last complete one.
        const View& names = v.latest.analysis->stopped && v.fallback.valid() ? v.fallback : v.latest;
        std::unordered_map<int64_t, const Occurrence*> found;
        for (const Occurrence& o : names.analysis->occurrences)
            if (o.at.file == names.file) found[(static_cast<int64_t>(o.at.line) << 32) | o.at.column] = &o;
        int32_t last_line = 0, last_start = 0;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const TokenRecord& t = tokens[i];
            // -1 means no colour, and such a token is not sent. The tests below run in order and
            // the first that fits wins, so a token in an excluded part looks like a comment
            // whatever it is.
            int type = -1, modifiers = 0;
            if (t.skipped) {
                type = t_comment;
            } else if (is_keyword(t.code)) {
                type = t_keyword;
            } else if (t.code == tok::string_literal || t.code == tok::dollar) {
                type = t_string;
            } else if (t.code == tok::key_literal) {
                type = t_event;
            } else if (t.code == tok::hash) {
                type = t_macro;
            } else if (t.code == tok::identifier && i > 0 && tokens[i - 1].code == tok::hash &&
                       tokens[i - 1].at.line == t.at.line && tokens[i - 1].at.end_column == t.at.column) {
                type = t_macro;
            } else if (t.code == tok::identifier || t.code == tok::integer_literal) {
                // The occurrence at this token, found by walking both lists in order.
                int32_t line = t.at.line;
                // The names come from an older text while the tokens come from the current one, so
                // the token's line is carried back before the lookup. old_line counts from 0,
                // hence the 1 taken off and added.
                if (&names != &v.latest) {
                    const FileView& f = names.files[static_cast<size_t>(names.file)];
                    if (f.moved) line = old_line(f.shift, t.at.line - 1) + 1;
                }
                const auto hit = found.find((static_cast<int64_t>(line) << 32) | t.at.column);
                const Occurrence* o = hit != found.end() ? hit->second : nullptr;
                // An identifier without an occurrence stays uncoloured. An integer literal is
                // looked up first because it may stand for a named constant; only without an
                // occurrence is it a plain number.
                if (o != nullptr) classify_name(names, *o, type, modifiers);
                else if (t.code == tok::integer_literal) type = t_number;
            } else if (is_operator(t.code)) {
                type = t_operator;
            }
            if (type < 0) continue;
            int32_t line = 0, start = 0, end = 0;
            if (!to_client(now, t.at, line, start, end) || end <= start) continue;
            // Filtered before last_line and last_start change, so the first token that is sent is
            // counted from the document's start and not from one left out.
            if (first_line >= 0 && (line < first_line || line > end_line)) continue;
            // Each token is sent relative to the one before it, the column only within the same
            // line. Tokens at (4, 2), (4, 8) and (6, 1) give (4, 2), (0, 6) and (2, 1), so the
            // tokens have to arrive in source order.
            w.number(line - last_line);
            w.number(line == last_line ? start - last_start : start);
            w.number(end - start);
            w.number(type);
            w.number(modifiers);
            last_line = line;
            last_start = start;
        }
    }
    w.end_array();
    w.end_object();
}

}  // namespace qbx::lsp
