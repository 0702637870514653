// Views of analyses for answering requests.
#include "lsp/view.h"

#include "lsp/server.h"
#include "lsp/uri.h"

namespace qbx::lsp {

namespace {

// Pairs an analysis with the texts the client holds now, and converts positions between the two
// for requests. views_for picks the analysis and make_view builds a View from it; to_compiler
// takes a client position in, and to_client takes spans back out for the range and location
// writers. Each View shares ownership of its analysis but only points at the texts of open
// documents in server_state, so it must not outlive a change to those documents.
void make_view(const std::shared_ptr<const Analysis>& a, const std::string& path, View& v) {
    v.analysis = a;
    v.files.clear();
    v.files.resize(a->files.size());
    v.file = a->file_of(path);
    const ServerState& s = server_state;
    for (size_t i = 0; i < a->files.size(); ++i) {
        FileView& f = v.files[i];
        f.path = a->files[i].name;
        // An open document's text takes precedence over the one the analysis read; for other files
        // the analysis's own text is used.
        const auto open = s.documents.find(name_key(f.path));
        if (open != s.documents.end()) {
            f.uri = open->second.uri;
            f.text = &open->second.text;
            f.moved = open->second.text != a->texts[i];
            if (f.moved) f.shift = shift_lines(a->texts[i], open->second.text);
        } else {
            f.uri = uri_from_path(f.path);
            f.text = &a->texts[i];
        }
        f.lines = index_lines(*f.text);
    }
}

}  // namespace

// True only says that the document is open: without an analysis both views stay empty, so callers
// must still check valid().
bool views_for(const std::string& uri, View& latest, View& fallback) {
    latest = View{};
    fallback = View{};
    const std::string path = path_from_uri(uri);
    const ServerState& s = server_state;
    const auto doc = s.documents.find(name_key(path));
    if (doc == s.documents.end()) return false;
    // The main source whose analysis holds the document, the document's own first.
    const Root* root = nullptr;
    // The document's own root wins even while it has no analysis yet; the others are searched only
    // when it has no root.
    const auto own = s.roots.find(name_key(path));
    if (own != s.roots.end()) root = &own->second;
    for (const auto& [key, r] : s.roots) {
        if (root != nullptr) break;
        if (r.latest != nullptr && r.latest->file_of(path) >= 0) root = &r;
    }
    if (root == nullptr || root->latest == nullptr) return true;
    make_view(root->latest, path, latest);
    // The fallback stays empty unless the latest analysis stopped early and a complete one exists.
    if (root->latest->stopped && root->complete != nullptr) make_view(root->complete, path, fallback);
    return true;
}

bool to_compiler(const View& v, int32_t line, int32_t character, int32_t& out_line, int32_t& out_column) {
    if (!v.valid()) return false;
    const FileView& f = v.files[static_cast<size_t>(v.file)];
    const std::string_view text = line_text(*f.text, f.lines, line);
    // The column is measured in the current text, which serves the older analysis too, because a
    // changed line is refused below.
    const int32_t offset = byte_offset(text, character, server_state.settings.encoding, server_state.units);
    int32_t old = line;
    if (f.moved) old = old_line(f.shift, line);
    if (old < 0) return false;
    out_line = old + 1;
    out_column = offset + 1;
    return true;
}

bool to_client(const View& v, const Span& s, int32_t& line, int32_t& start, int32_t& end) {
    if (v.analysis == nullptr || s.file < 0 || static_cast<size_t>(s.file) >= v.files.size()) return false;
    const FileView& f = v.files[static_cast<size_t>(s.file)];
    line = s.line > 0 ? s.line - 1 : 0;
    if (f.moved) line = new_line(f.shift, line);
    if (line < 0) return false;
    const std::string_view text = line_text(*f.text, f.lines, line);
    const Encoding e = server_state.settings.encoding;
    start = s.column > 0 ? client_column(text, s.column - 1, e, server_state.units) : 0;
    // The end column is exclusive: in ASCII text, columns 5 to 8 become characters 4 to 7. A span
    // without a width gives an empty range at its start.
    end = s.end_column > s.column ? client_column(text, s.end_column - 1, e, server_state.units) : start;
    return true;
}

void write_range(json::Writer& w, int32_t line, int32_t start, int32_t end_line, int32_t end) {
    w.begin_object();
    w.key("start");
    w.begin_object();
    w.key("line");
    w.number(line);
    w.key("character");
    w.number(start);
    w.end_object();
    w.key("end");
    w.begin_object();
    w.key("line");
    w.number(end_line);
    w.key("character");
    w.number(end);
    w.end_object();
    w.end_object();
}

bool write_range(const View& v, const Span& s, json::Writer& w) {
    int32_t line = 0, start = 0, end = 0;
    // The conversion comes before any output, so a failure leaves the writer untouched.
    if (!to_client(v, s, line, start, end)) return false;
    write_range(w, line, start, line, end);
    return true;
}

bool write_location(const View& v, const Span& s, json::Writer& w) {
    int32_t line = 0, start = 0, end = 0;
    if (!to_client(v, s, line, start, end)) return false;
    w.begin_object();
    w.key("uri");
    // to_client has already checked s.file against the files, so the index is in range here.
    w.string(v.files[static_cast<size_t>(s.file)].uri);
    w.key("range");
    write_range(w, line, start, line, end);
    w.end_object();
    return true;
}

// Line and column are in compiler counting, as to_compiler gives them. The result points into the
// view's analysis and lasts only as long as that does.
const Occurrence* occurrence_at(const View& v, int32_t line, int32_t column) {
    if (!v.valid()) return nullptr;
    const Occurrence* best = nullptr;
    for (const Occurrence& o : v.analysis->occurrences) {
        if (o.at.file != v.file || o.at.line != line) continue;
        // The cursor may stand just after the name.
        if (column >= o.at.column && column <= o.at.end_column) {
            // Where two names touch, the one starting at the cursor wins: with spans 3 to 5 and 5
            // to 8, column 5 fits both and picks the second, in whichever order they are listed.
            if (best == nullptr || column < o.at.end_column) best = &o;
        }
    }
    return best;
}

}  // namespace qbx::lsp
