// The server: documents, the analyses of their main sources, diagnostics, and the dispatch of the
// client's messages. One thread; the compiler runs serially, once per batch of edits.
#include "lsp/server.h"

#include <algorithm>
#include <exception>

#include "lsp/transport.h"
#include "lsp/uri.h"
#include "lsp/view.h"
#include "platform/platform.h"
#include "source/hooks.h"

namespace qbx::lsp {

// Holds the open documents and the main sources, called roots, and turns a stream of JSON messages
// into answers and diagnostics. serve() cuts message bodies from the input and passes them in
// batches to handle_batch(), which sorts each into a request or a notification. Edits change a
// document's text and mark roots dirty; compile_changed() analyses the dirty ones and publishes
// their diagnostics, before a request is answered and at the end of a batch. Replies collect in
// the output held by this state until write_output() passes them on. The functions share this one
// object without locks, so they must run on one thread.
ServerState server_state;

// Drops documents, roots, settings and any output not yet written. serve() calls it before it
// reads.
void reset_server() { server_state = ServerState{}; }

namespace {

namespace error_code {
constexpr int parse_error = -32700, internal_error = -32603, invalid_request = -32600, method_not_found = -32601, invalid_params = -32602,
              not_initialized = -32002, request_failed = -32803;
}

ServerState& state() { return server_state; }

// Queues one message, framed as it stands, so the JSON must be finished. The client sees messages
// in the order of these calls, once write_output() runs.
void send(const json::Writer& w) { state().output += frame(w.out); }

// The id goes back as it came: 7 as 7, a string in quotes. A null pointer stands for an id that
// could not be read, for which JSON-RPC wants null.
void write_id(json::Writer& w, const json::Value* id) {
    w.key("id");
    if (id == nullptr || id->is_null()) w.null();
    else w.value(*id);
}

// Builds the whole response in a writer of its own, so it can be called while another answer is
// half written.
void send_error(const json::Value* id, int code, const std::string& message) {
    json::Writer w;
    w.begin_object();
    w.key("jsonrpc");
    w.string("2.0");
    write_id(w, id);
    w.key("error");
    w.begin_object();
    w.key("code");
    w.number(code);
    w.key("message");
    w.string(message);
    w.end_object();
    w.end_object();
    send(w);
}

// ---- Diagnostics ----------------------------------------------------------------------------------

// The number the compiler prints: the code plus 1000 for a warning and 2000 for an error.
int32_t printed_number(const DiagnosticRecord& d) {
    // Code 12 is printed as 12 for a note, 1012 for a warning and 2012 for an error or a fatal
    // one.
    if (d.severity == source::severity::note) return d.code;
    if (d.severity == source::severity::warning) return 1000 + d.code;
    return 2000 + d.code;
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Writes one object, so w must stand in an open array. The compiler counts lines and columns from
// 1, in bytes of the source encoding; the protocol counts from 0, in the units agreed with the
// client. client_column() needs the line's text to convert, so text must be the one that was
// analysed.
void write_diagnostic(json::Writer& w, const std::string& text, const Lines& lines, const DiagnosticRecord& d,
                      const std::string& uri) {
    const Encoding e = state().settings.encoding;
    const Units u = state().units;
    int32_t line = d.at.line > 0 ? d.at.line - 1 : 0;
    const std::string_view l = line_text(text, lines, line);
    int32_t start_byte = d.at.column > 0 ? d.at.column - 1 : 0;
    // Column 5 with length 3 covers the bytes from 4 up to 7, the end not included.
    int32_t end_byte = start_byte + d.length;
    // Without a line there is no place to show: the range is empty, at the start of the text.
    if (d.at.line <= 0) {
        start_byte = end_byte = 0;
    } else if (d.length <= 0) {
        // Without the token's length, the name or the character there.
        end_byte = start_byte;
        while (static_cast<size_t>(end_byte) < l.size() && is_name_char(l[static_cast<size_t>(end_byte)])) ++end_byte;
        // At a character that begins no name, such as a bracket, one byte is marked so that the
        // range can be seen. At the end of the line it stays empty.
        if (end_byte == start_byte && static_cast<size_t>(end_byte) < l.size()) ++end_byte;
    }
    w.begin_object();
    w.key("range");
    write_range(w, line, client_column(l, start_byte, e, u), line, client_column(l, end_byte, e, u));
    w.key("severity");
    const bool unused = d.code == 1 || d.code == 2;
    // Protocol severities run the other way: 1 is an error, 2 a warning, 3 information, 4 a hint.
    w.number(d.severity == source::severity::note ? (unused ? 4 : 3)
             : d.severity == source::severity::warning ? 2
                                                      : 1);
    w.key("code");
    w.number(printed_number(d));
    w.key("source");
    w.string("qbx32");
    w.key("message");
    // The message is in the source encoding like the text, while JSON needs UTF-8.
    w.string(decode(d.message, e));
    if (unused) {
        w.key("tags");
        w.begin_array();
        w.number(1);  // Unnecessary
        w.end_array();
    }
    if (d.severity == source::severity::fatal) {
        // Nothing after this place was analysed.
        w.key("relatedInformation");
        w.begin_array();
        w.begin_object();
        w.key("location");
        w.begin_object();
        w.key("uri");
        w.string(uri);
        w.key("range");
        write_range(w, line, client_column(l, start_byte, e, u), line, client_column(l, end_byte, e, u));
        w.end_object();
        w.key("message");
        w.string("analysis stopped here: the rest of the source was not read");
        w.end_object();
        w.end_array();
        w.key("data");
        w.begin_object();
        w.key("analysisStopped");
        w.boolean(true);
        w.end_object();
    }
    w.end_object();
}

// A publishDiagnostics notification up to its URI; the diagnostics and two closing braces follow.
void begin_publish(json::Writer& w, const std::string& uri) {
    w.begin_object();
    w.key("jsonrpc");
    w.string("2.0");
    w.key("method");
    w.string("textDocument/publishDiagnostics");
    w.key("params");
    w.begin_object();
    w.key("uri");
    w.string(uri);
}

// The errors of the files a file includes, shown again at the name in its #include that reads them
// (directly or through other includes), so that the includer tells why it does not compile.
void write_include_errors(json::Writer& w, const Analysis& a, int32_t file, const std::string& text,
                          const Lines& lines, const std::string& uri) {
    const auto files = static_cast<int32_t>(a.files.size());
    for (const DiagnosticRecord& d : a.diagnostics) {
        // Warnings and notes stay with their own file, and errors in this very file are written by
        // publish().
        if (d.severity < source::severity::error || d.at.file < 0 || d.at.file >= files || d.at.file == file) continue;
        // An includer is opened before what it includes: its number is lower, and the walk ends.
        int32_t child = d.at.file;
        // Climbs until child is a file that this one includes directly. Say 0 includes 1, 1
        // includes 2, and the error is in 2: for file 0 the climb goes from 2 to 1 and stops
        // there; for file 1 it stops at 2 at once.
        while (child > 0 && a.files[static_cast<size_t>(child)].includer != file)
            child = a.files[static_cast<size_t>(child)].includer;
        // The climb ended at the main source, so this file is not among the includers of the
        // faulty one.
        if (child <= 0) continue;
        const Span& include = a.files[static_cast<size_t>(child)].include;
        const std::string& name = a.files[static_cast<size_t>(d.at.file)].name;
        // A copy keeps severity and code, while its place becomes the name in the #include.
        DiagnosticRecord shown = d;
        shown.at = Position{file, include.line, include.column};
        shown.length = include.end_column - include.column;
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept; "lib/defs" is shortened to "defs".
        shown.message = "In included file " + name.substr(name.find_last_of("/\\") + 1) + ": " + d.message;
        write_diagnostic(w, text, lines, shown, uri);
    }
}

// Sends the full list for one file, as the client replaces its earlier list with this one. With a
// null analysis the list is empty, which clears what was shown, and the file number is not used.
void publish(const std::string& uri, const Analysis* a, int32_t file) {
    json::Writer w;
    begin_publish(w, uri);
    const auto doc = state().documents.find(name_key(path_from_uri(uri)));
    if (doc != state().documents.end()) {
        w.key("version");
        w.number(doc->second.version);
    }
    w.key("diagnostics");
    w.begin_array();
    if (a != nullptr) {
        // For an open document the client's positions refer to the text held here; other files
        // have the text that the analysis read.
        const std::string& text = doc != state().documents.end() ? doc->second.text
                                                                  : a->texts[static_cast<size_t>(file)];
        const Lines lines = index_lines(text);
        for (const DiagnosticRecord& d : a->diagnostics) {
            // A diagnostic without a file belongs to the main source.
            const int32_t at_file = d.at.file >= 0 && static_cast<size_t>(d.at.file) < a->files.size() ? d.at.file : 0;
            if (at_file != file) continue;
            write_diagnostic(w, text, lines, d, uri);
        }
        write_include_errors(w, *a, file, text, lines, uri);
    }
    w.end_array();
    w.end_object();
    w.end_object();
    send(w);
}

// An open document keeps the URI the client gave, since a URI built from the path may be spelled
// differently and the client would not match it.
std::string uri_of(const std::string& path) {
    const auto doc = state().documents.find(name_key(path));
    return doc != state().documents.end() ? doc->second.uri : uri_from_path(path);
}

// Needs a latest analysis, so analyse_root() must have run. Files without diagnostics get a
// message too, which removes errors that have since been corrected.
void publish_root(Root& root) {
    const Analysis& a = *root.latest;
    std::vector<std::string> now;
    for (size_t f = 0; f < a.files.size(); ++f) {
        const std::string uri = uri_of(a.files[f].name);
        if (std::find(now.begin(), now.end(), uri) != now.end()) continue;  // a file included twice
        now.push_back(uri);
        publish(uri, &a, static_cast<int32_t>(f));
    }
    // Files this root no longer reads lose what it said about them.
    for (const std::string& uri : root.published)
        if (std::find(now.begin(), now.end(), uri) == now.end()) publish(uri, nullptr, 0);
    // Kept for the next round, where it tells which files have dropped out.
    root.published = now;
}

// ---- Documents and roots -----------------------------------------------------------------------------

void analyse_root(Root& root) {
    // latest takes every result, complete keeps the last one that was not stopped early. dirty is
    // cleared at the end, so that an exception from analyse() leaves the root marked for another
    // try.
    auto analysis = std::make_shared<const Analysis>(analyse(request_for(root.path)));
    root.latest = analysis;
    if (!analysis->stopped) root.complete = analysis;
    root.dirty = false;
}

// An open document read by another main source's analysis is no main source of its own.
bool included_elsewhere(const std::string& key) {
    // The key must be that of an open document, or documents.at() throws; compile_changed() tests
    // this first. File 0 is the main source itself, hence the test for a number above 0.
    for (const auto& [root_key, root] : state().roots) {
        if (root_key == key || root.latest == nullptr) continue;
        const int32_t f = root.latest->file_of(state().documents.at(key).path);
        if (f > 0) return true;
    }
    return false;
}

// Marks the roots that depend on this path: its own, and those whose last analysis read it. If
// there are none, the document becomes a root itself. Nothing is analysed here, so that many edits
// in a row cost one compilation.
void mark_changed(const std::string& path) {
    ServerState& s = state();
    const std::string key = name_key(path);
    bool covered = false;
    for (auto& [root_key, root] : s.roots) {
        if (root_key == key || (root.latest != nullptr && root.latest->file_of(path) >= 0)) {
            root.dirty = true;
            covered = true;
        }
    }
    if (!covered) {
        Root& root = s.roots[key];
        root.path = path;
        root.dirty = true;
    }
}

}  // namespace

AnalysisRequest request_for(const std::string& main) {
    const ServerState& s = state();
    AnalysisRequest request;
    request.main_name = main;
    // All open documents go along, not just the main one, so that an included file with unsaved
    // edits is read as the client sees it.
    for (const auto& [key, doc] : s.documents) request.overlays[key] = doc.text;
    // Relative names of includes are found beside the main source.
    const size_t slash = main.find_last_of("/\\");
    // "/src/main" gives "/src/", with the slash kept so that a name can be appended. A name
    // without a slash gives an empty directory.
    request.base_directory = slash == std::string::npos ? std::string() : main.substr(0, slash + 1);
    request.defines = s.settings.defines;
    return request;
}

// Works in two passes. The first analyses and publishes the dirty roots; the second drops roots
// that another root turns out to include. The second needs the results of the first, because
// included_elsewhere() looks at the latest analysis of all the other roots. With nothing dirty, no
// analysis is run.
void compile_changed() {
    ServerState& s = state();
    for (auto& [key, root] : s.roots) {
        if (!root.dirty) continue;
        analyse_root(root);
        publish_root(root);
    }
    // A main source that another one includes is answered from the includer.
    for (auto it = s.roots.begin(); it != s.roots.end();) {
        // Roots go one at a time and each test sees those that are left. If two sources include
        // each other, the first one met is dropped and the other stays to answer for both.
        if (s.documents.count(it->first) != 0 && included_elsewhere(it->first)) {
            for (const std::string& uri : it->second.published) {
                bool kept = false;
                for (const auto& [k, r] : s.roots)
                    if (k != it->first && std::find(r.published.begin(), r.published.end(), uri) != r.published.end())
                        kept = true;
                // A file that another root has published too is not cleared.
                if (!kept) publish(uri, nullptr, 0);
            }
            // The includer's diagnostics for its files stand.
            it = s.roots.erase(it);
            // The dropped root may have been the last to publish a shared file, and the newest
            // list replaces the one before, so the remaining roots publish theirs again.
            for (auto& [k, r] : s.roots) publish_root(r);
        } else {
            ++it;
        }
    }
}

// The text is stored in the source encoding, the form the compiler reads, so offsets into it count
// those bytes. Opening a path that is already known overwrites its entry.
void open_document(const std::string& uri, const std::string& utf8_text, int64_t version) {
    ServerState& s = state();
    const std::string path = path_from_uri(uri);
    Document& doc = s.documents[name_key(path)];
    doc.uri = uri;
    doc.path = path;
    doc.text = encode(utf8_text, s.settings.encoding);
    doc.version = version;
    mark_changed(path);
}

// The document is erased first: later analyses then get no overlay for it, and the search at the
// end does not take it for an uncovered document. The path is copied from the URI and outlives the
// entry.
void close_document(const std::string& uri) {
    ServerState& s = state();
    const std::string path = path_from_uri(uri);
    const std::string key = name_key(path);
    s.documents.erase(key);
    // There may be no such root, when the document was served through one that includes it.
    const auto root = s.roots.find(key);
    if (root != s.roots.end()) {
        for (const std::string& published : root->second.published) publish(published, nullptr, 0);
        s.roots.erase(root);
    }
    // Main sources that read it read it from the disk from now on.
    for (auto& [k, r] : s.roots)
        if (r.latest != nullptr && r.latest->file_of(path) >= 0) r.dirty = true;
    // Open documents that only the closed one read become main sources of their own.
    for (const auto& [k, doc] : s.documents) {
        // Covered means having a root of its own or being read by the last analysis of one.
        // mark_changed() may add roots during this loop, but it leaves the documents being walked
        // alone.
        bool covered = s.roots.count(k) != 0;
        for (const auto& [rk, r] : s.roots)
            if (r.latest != nullptr && r.latest->file_of(doc.path) >= 0) covered = true;
        if (!covered) mark_changed(doc.path);
    }
}

namespace {

// ---- Requests ----------------------------------------------------------------------------------------

void apply_change(Document& doc, const json::Value& change) {
    // A change without a range carries the whole text. One with a range replaces that part, and an
    // empty text there deletes it.
    const ServerState& s = state();
    const std::string text = encode(change["text"].string(), s.settings.encoding);
    const json::Value& range = change["range"];
    if (range.is_null()) {
        doc.text = text;
        return;
    }
    // Indexed again for each change, since the ranges of a later change refer to the text as the
    // earlier ones left it.
    const Lines lines = index_lines(doc.text);
    auto offset = [&](const json::Value& p) {
        return text_offset(doc.text, lines, static_cast<int32_t>(p["line"].integer()),
                           static_cast<int32_t>(p["character"].integer()), s.settings.encoding, s.units);
    };
    uint32_t start = offset(range["start"]);
    uint32_t end = offset(range["end"]);
    // With the ends reversed, the unsigned difference would wrap to a huge length.
    if (end < start) std::swap(start, end);
    doc.text.replace(start, end - start, text);
}

void read_settings(const json::Value& settings) {
    // Takes over what the settings name and leaves the rest as it was, so a partial configuration
    // does not reset the defines or the encoding.
    Settings& s = state().settings;
    // Settings come under our own section, or bare.
    const json::Value* section = &settings;
    // The loop does not stop at a match: if several of these sections are present, the last in
    // this order counts.
    for (const char* name : {"qbxls", "quib", "qbx32"})
        if (settings[name].is_object()) section = &settings[name];
    const json::Value& defines = (*section)["defines"];
    if (defines.is_array()) {
        // A list given by the client replaces the old one, so an empty array removes all defines.
        s.defines.clear();
        for (const json::Value& d : defines.items)
            if (d.is_string() && !d.text.empty()) s.defines.push_back(d.text);
    } else if (defines.is_object()) {
        s.defines.clear();
        // {"LEVEL": 3} gives "LEVEL=3"; a value that is not a number is dropped and the bare name
        // is defined.
        for (const json::Member& m : defines.members)
            s.defines.push_back(m.value.is_number() ? m.key + "=" + std::to_string(m.value.integer()) : m.key);
    }
    const json::Value& encoding = (*section)["encoding"];
    if (encoding.is_string()) s.encoding = encoding_named(encoding.text);
}

// Reads what the client can do, then writes what the server offers. The writer already stands
// after the "result" key, so one object is all that is added.
void initialize(const json::Value& params, json::Writer& w) {
    ServerState& s = state();
    // UTF-16 is the protocol's default and stays in force when the client offers nothing known.
    s.units = Units::utf16;
    const json::Value& offered = params["capabilities"]["general"]["positionEncodings"];
    // The offer is in the client's order of preference: an unknown name followed by utf-8 and
    // utf-16 settles on utf-8.
    for (const json::Value& e : offered.items) {
        if (e.string() == "utf-8") s.units = Units::utf8;
        else if (e.string() == "utf-16") s.units = Units::utf16;
        else if (e.string() == "utf-32") s.units = Units::utf32;
        else continue;
        break;  // the client's first choice that we know
    }
    const json::Value& text = params["capabilities"]["textDocument"];
    // A client that does not mention an ability counts as lacking it, as flag() falls back to
    // false.
    s.hierarchical_symbols = text["documentSymbol"]["hierarchicalDocumentSymbolSupport"].flag();
    s.markdown = false;
    for (const json::Value& format : text["hover"]["contentFormat"].items)
        if (format.string() == "markdown") s.markdown = true;
    // Comes before any document is opened, so that the first texts are stored in the chosen
    // encoding.
    read_settings(params["initializationOptions"]);
    s.initialized = true;

    w.begin_object();
    w.key("capabilities");
    w.begin_object();
    w.key("positionEncoding");
    w.string(s.units == Units::utf8 ? "utf-8" : s.units == Units::utf32 ? "utf-32" : "utf-16");
    w.key("textDocumentSync");
    w.begin_object();
    w.key("openClose");
    w.boolean(true);
    w.key("change");
    // Lets the client send ranges, which apply_change() then cuts into the stored text.
    w.number(2);  // incremental
    w.key("save");
    w.begin_object();
    // Makes the client send the text on saving, which the didSave branch takes as the document's
    // new text.
    w.key("includeText");
    w.boolean(true);
    w.end_object();
    w.end_object();
    w.key("hoverProvider");
    w.boolean(true);
    w.key("signatureHelpProvider");
    w.begin_object();
    w.key("triggerCharacters");
    w.begin_array();
    w.string("(");
    w.string(",");
    w.end_array();
    w.end_object();
    w.key("completionProvider");
    w.begin_object();
    w.key("resolveProvider");
    w.boolean(true);
    w.key("triggerCharacters");
    w.begin_array();
    w.string("#");
    w.string("<");
    w.string(".");
    w.end_array();
    w.end_object();
    for (const char* provider : {"definitionProvider", "declarationProvider", "referencesProvider",
                                 "documentHighlightProvider", "documentSymbolProvider", "foldingRangeProvider"}) {
        w.key(provider);
        w.boolean(true);
    }
    w.key("documentLinkProvider");
    w.begin_object();
    w.key("resolveProvider");
    w.boolean(false);
    w.end_object();
    w.key("semanticTokensProvider");
    w.begin_object();
    // Tokens refer to their type by its index in the first list and to modifiers by bit position
    // in the second, so the order sent here has to agree with the numbers used for tokens.
    w.key("legend");
    w.begin_object();
    w.key("tokenTypes");
    w.begin_array();
    for (int i = 0; i < token_type_count; ++i) w.string(token_types[i]);
    w.end_array();
    w.key("tokenModifiers");
    w.begin_array();
    for (int i = 0; i < token_modifier_count; ++i) w.string(token_modifiers[i]);
    w.end_array();
    w.end_object();
    w.key("full");
    w.boolean(true);
    w.key("range");
    w.boolean(true);
    w.end_object();
    w.end_object();
    w.key("serverInfo");
    w.begin_object();
    w.key("name");
    w.string("qbxls");
    w.end_object();
    w.end_object();
}

// Absent members give an empty URI and zeros rather than a failure.
Place place_of(const json::Value& params) {
    Place p;
    p.uri = std::string(params["textDocument"]["uri"].string());
    p.line = static_cast<int32_t>(params["position"]["line"].integer());
    p.character = static_cast<int32_t>(params["position"]["character"].integer());
    return p;
}

bool document_open(const json::Value& params) {
    const std::string path = path_from_uri(params["textDocument"]["uri"].string());
    return !path.empty() && state().documents.count(name_key(path)) != 0;
}

// Answers one request; false when the method is unknown.
bool answer(const std::string& method, const json::Value& params, json::Writer& w) {
    // The caller has already written the "result" key, so the chosen branch has to supply its
    // value; shutdown has nothing to say and writes null. For an unknown method w is left
    // untouched.
    if (method == "initialize") {
        initialize(params, w);
    } else if (method == "shutdown") {
        state().shutting_down = true;
        w.null();
    } else if (method == "textDocument/hover") {
        hover(place_of(params), w);
    } else if (method == "textDocument/signatureHelp") {
        signature_help(place_of(params), w);
    } else if (method == "textDocument/completion") {
        completion(place_of(params), w);
    } else if (method == "completionItem/resolve") {
        resolve_completion(params, w);
    } else if (method == "textDocument/definition" || method == "textDocument/declaration") {
        definition(place_of(params), w);
    } else if (method == "textDocument/references") {
        references(place_of(params), params["context"]["includeDeclaration"].flag(true), w);
    } else if (method == "textDocument/documentHighlight") {
        highlight(place_of(params), w);
    } else if (method == "textDocument/documentLink") {
        document_links(std::string(params["textDocument"]["uri"].string()), w);
    } else if (method == "textDocument/documentSymbol") {
        document_symbols(std::string(params["textDocument"]["uri"].string()), w);
    } else if (method == "textDocument/foldingRange") {
        folding_ranges(std::string(params["textDocument"]["uri"].string()), w);
    } else if (method == "textDocument/semanticTokens/full") {
        // The whole document is asked for with -1 as the first line, where the range request
        // passes its own first and last line.
        semantic_tokens(std::string(params["textDocument"]["uri"].string()), -1, 0, w);
    } else if (method == "textDocument/semanticTokens/range") {
        const json::Value& r = params["range"];
        semantic_tokens(std::string(params["textDocument"]["uri"].string()),
                        static_cast<int32_t>(r["start"]["line"].integer()),
                        static_cast<int32_t>(r["end"]["line"].integer()), w);
    } else {
        return false;
    }
    return true;
}

// Matches by prefix, which leaves out shutdown and completionItem/resolve: they are answered
// without an open document.
bool needs_document(const std::string& method) { return method.rfind("textDocument/", 0) == 0; }

// The tests run from the server's state to the request's content, and the first that fails decides
// the error. shutdown may be repeated, while other requests after it are refused.
void handle_request(const json::Value& message) {
    ServerState& s = state();
    const json::Value& id = message["id"];
    const std::string method(message["method"].string());
    const json::Value& params = message["params"];
    if (!s.initialized && method != "initialize") {
        send_error(&id, error_code::not_initialized, "the server is not initialized");
        return;
    }
    if (s.shutting_down && method != "shutdown") {
        send_error(&id, error_code::invalid_request, "the server is shutting down");
        return;
    }
    // Runs before the method is looked up, so an unknown textDocument method on a closed document
    // is answered with this error.
    if (needs_document(method) && !document_open(params)) {
        send_error(&id, error_code::invalid_params, "the document is not open: " + std::string(params["textDocument"]["uri"].string()));
        return;
    }
    // Edits earlier in the batch may have left roots dirty. Without this the answer would describe
    // the text before them. New diagnostics thus go out ahead of the answer.
    compile_changed();
    json::Writer w;
    w.begin_object();
    w.key("jsonrpc");
    w.string("2.0");
    write_id(w, &id);
    w.key("result");
    if (!answer(method, params, w)) {
        // The started response is abandoned with w, which has not been sent; the error is a
        // complete message by itself.
        send_error(&id, error_code::method_not_found, "unknown method: " + method);
        return;
    }
    w.end_object();
    send(w);
}

void handle_notification(const json::Value& message) {
    ServerState& s = state();
    const std::string method(message["method"].string());
    const json::Value& params = message["params"];
    // Tested before the initialized check, so that a client can end a server it never initialized.
    // The exit code is 0 just when shutdown came first.
    if (method == "exit") {
        s.exited = true;
        s.exit_code = s.shutting_down ? 0 : 1;
        return;
    }
    if (!s.initialized) return;
    const std::string uri(params["textDocument"]["uri"].string());
    if (method == "textDocument/didOpen") {
        open_document(uri, std::string(params["textDocument"]["text"].string()),
                      params["textDocument"]["version"].integer());
    } else if (method == "textDocument/didChange") {
        const auto doc = s.documents.find(name_key(path_from_uri(uri)));
        if (doc == s.documents.end()) return;
        // Applied in the order given, each on the result of the one before; the roots are marked
        // once, after the last.
        for (const json::Value& change : params["contentChanges"].items) apply_change(doc->second, change);
        doc->second.version = params["textDocument"]["version"].integer(doc->second.version);
        mark_changed(doc->second.path);
    } else if (method == "textDocument/didSave") {
        const auto doc = s.documents.find(name_key(path_from_uri(uri)));
        if (doc == s.documents.end()) return;
        // The text on saving is optional. Without it the stored text stands, and the roots are
        // compiled again all the same.
        if (params["text"].is_string()) doc->second.text = encode(params["text"].text, s.settings.encoding);
        mark_changed(doc->second.path);
    } else if (method == "textDocument/didClose") {
        close_document(uri);
    } else if (method == "workspace/didChangeConfiguration") {
        // Remembered before the settings are read, because the stored bytes can be decoded only
        // with the encoding they were made in.
        const Encoding before = s.settings.encoding;
        read_settings(params["settings"]);
        // The documents came as UTF-8: in another source encoding their bytes are made anew.
        if (s.settings.encoding != before)
            for (auto& [key, doc] : s.documents) doc.text = encode(decode(doc.text, before), s.settings.encoding);
        // New defines can change any analysis, so every root is compiled again, even if the
        // encoding stayed the same.
        for (auto& [key, root] : s.roots) root.dirty = true;
    }
    // Other notifications ($/cancelRequest, $/setTrace, initialized, ...) need nothing.
}

void handle_one(const std::string& body);

// A failure inside one message (memory, a broken invariant) ends that message, not the server.
void handle_message(const std::string& body) {
    // send() is handed finished messages, so an exception in the middle of an answer leaves no
    // half-written one in the output.
    try {
        handle_one(body);
    } catch (const std::exception& e) {
        send_error(nullptr, error_code::internal_error, std::string("internal error: ") + e.what());
    }
}

// Decides what a body is: broken JSON is answered with an error, a message with an id is a
// request, one without is a notification. Lookups on something that is not an object give null, so
// the tests below hold for an array or a bare number as well.
void handle_one(const std::string& body) {
    json::Value message;
    std::string error;
    if (!json::parse(body, message, error)) {
        send_error(nullptr, error_code::parse_error, "not JSON: " + error);
        return;
    }
    if (!message.is_object() || !message["method"].is_string()) {
        // Responses to requests of ours (there are none) and other objects are not requests.
        if (!message["id"].is_null() && message["result"].is_null() && message["error"].is_null())
            send_error(&message["id"], error_code::invalid_request, "a request needs a method");
        else if (!message.is_object())
            send_error(nullptr, error_code::invalid_request, "a message is an object");
        return;
    }
    const json::Value& id = message["id"];
    // An id written as null counts as none, and the message gets no reply as a notification.
    if (id.is_null()) {
        handle_notification(message);
    } else if (!id.is_string() && !id.is_number()) {
        send_error(nullptr, error_code::invalid_request, "an id is a number or a string");
    } else {
        handle_request(message);
    }
}

// A lenient look at the start of a message that was too long to keep: the value after `"name":`.
std::string scan_member(const std::string& start, const std::string& name) {
    // Returns the value as raw JSON, quotes included, so that json::parse() can decode it: from
    // "id": 7, it takes 7. The result is empty if the name or its colon is missing, or if a string
    // is cut off before its closing quote.
    const std::string key = "\"" + name + "\"";
    size_t at = start.find(key);
    if (at == std::string::npos) return "";
    at = start.find(':', at + key.size());
    if (at == std::string::npos) return "";
    ++at;
    while (at < start.size() && (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n')) ++at;
    size_t end = at;
    if (at < start.size() && start[at] == '"') {
        end = start.find('"', at + 1);
        return end == std::string::npos ? "" : start.substr(at, end + 1 - at);
    }
    while (end < start.size() && start[end] != ',' && start[end] != '}' && start[end] != ' ') ++end;
    return start.substr(at, end - at);
}

}  // namespace

// Notifications just collect changes, so a run of edits is compiled once, at the end, or sooner if
// a request among them needs the result. After exit the remaining bodies are dropped.
void handle_batch(const std::vector<std::string>& bodies) {
    for (const std::string& body : bodies) {
        handle_message(body);
        if (state().exited) return;
    }
    if (state().initialized) compile_changed();
}

// Works from the beginning of the message alone. With an id it is taken for a request and gets an
// error reply; otherwise a URI is looked for, to show the problem at the document.
void handle_too_large(const std::string& start) {
    // Shifting by 20 divides by 1048576 and turns bytes into megabytes.
    const std::string limit = std::to_string(body_limit >> 20) + " MB";
    const std::string id = scan_member(start, "id");
    json::Value parsed_id;
    std::string error;
    if (!id.empty() && json::parse(id, parsed_id, error)) {
        send_error(&parsed_id, error_code::request_failed, "the message is larger than " + limit);
        return;
    }
    const std::string uri = scan_member(start, "uri");
    json::Value parsed_uri;
    // With neither an id nor a readable URI there is nobody to address, and the message is passed
    // over.
    if (uri.empty() || !json::parse(uri, parsed_uri, error) || !parsed_uri.is_string()) return;
    // A document too large to read: one diagnostic says so, and no analysis is made of it.
    json::Writer w;
    begin_publish(w, parsed_uri.text);
    w.key("diagnostics");
    w.begin_array();
    w.begin_object();
    w.key("range");
    write_range(w, 0, 0, 0, 0);
    w.key("severity");
    w.number(1);
    w.key("source");
    w.string("qbxls");
    w.key("message");
    w.string("The document is larger than " + limit + ": it is not analysed.");
    w.end_object();
    w.end_array();
    w.end_object();
    w.end_object();
    send(w);
}

void handle_bad_header() { send_error(nullptr, error_code::parse_error, "a message header without a valid Content-Length"); }

namespace {

// Passes on everything queued since the last call in one write, then flushes, since the client may
// be waiting for the reply.
void write_output() {
    std::string& out = state().output;
    if (out.empty()) return;
    platform::write_stdout(out.data(), out.size());
    platform::flush_stdout();
    out.clear();
}

}  // namespace

// Each turn of the loop cuts the complete messages from the buffer, then either handles them or
// waits for more input. The returned value is the exit code of the process.
int serve() {
    reset_server();
    Framer framer;
    std::vector<std::string> bodies;
    char buffer[65536];
    for (;;) {
        // Every complete message is cut from what has arrived.
        std::string body;
        for (Frame f; (f = next_frame(framer, body)) != Frame::need_more;) {
            if (f == Frame::message) {
                bodies.push_back(std::move(body));
                continue;
            }
            // What came before the faulty message is handled first, so that replies keep the order
            // of the input.
            handle_batch(bodies);
            bodies.clear();
            if (f == Frame::too_large) handle_too_large(body);
            else handle_bad_header();
        }
        const bool pending = !bodies.empty() || !state().output.empty();
        // With messages in hand, more that have arrived are read first; then all are handled at once.
        if (pending && (framer.end || !platform::stdin_ready(0))) {
            handle_batch(bodies);
            bodies.clear();
            write_output();
            if (state().exited) return state().exit_code;
            continue;
        }
        // The input ended without an exit message; the code follows the same rule as for exit.
        if (framer.end) return state().shutting_down ? 0 : 1;
        // A body that stays incomplete while the input is quiet had a Content-Length too large: it
        // ends where the next header starts.
        if (!pending && !framer.buffer.empty() && !platform::stdin_ready(1000) && cut_short(framer, body)) {
            bodies.push_back(std::move(body));
            continue;
        }
        const int64_t got = platform::read_stdin(buffer, sizeof buffer);
        // End of input and a failed read are treated alike. The flag is set instead of returning,
        // so that the next turn still handles the bodies already collected.
        if (got <= 0) {
            framer.end = true;
            continue;
        }
        feed(framer, std::string_view(buffer, static_cast<size_t>(got)));
    }
}

}  // namespace qbx::lsp
