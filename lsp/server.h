// The language server: documents held for the client, one analysis per main source, and the
// answers to the client's requests, over standard input and output.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/json.h"
#include "lsp/text.h"

namespace qbx::lsp {

struct Document {
    std::string uri;    // as the client named it
    std::string path;   // full file name
    std::string text;   // in the source encoding: what the compiler reads
    int64_t version = 0;
};

// A main source and its analyses: the latest, and the last one that read the source to its end
// (answers fall back to it while a fatal error stops the reading).
struct Root {
    std::string path;
    std::shared_ptr<const Analysis> latest;
    std::shared_ptr<const Analysis> complete;
    bool dirty = true;
    std::vector<std::string> published;  // URIs given diagnostics from this root
};

struct Settings {
    std::vector<std::string> defines;  // "NAME" or "NAME=VALUE"
    Encoding encoding = Encoding::utf8;
};

struct ServerState {
    std::map<std::string, Document> documents;  // by name_key of the path
    std::map<std::string, Root> roots;          // by name_key of the main source's path
    Units units = Units::utf16;
    // What the client reads: nested document symbols, Markdown. Set from its capabilities.
    bool hierarchical_symbols = true;
    bool markdown = true;
    Settings settings;
    bool initialized = false;
    bool shutting_down = false;
    bool exited = false;
    int exit_code = 0;
    std::string output;  // framed messages waiting to be written
};

extern ServerState server_state;
void reset_server();

// Handles the bodies of the messages read together: in order, each edit applied at once and the
// changed main sources compiled once, before the next request is answered and at the end.
void handle_batch(const std::vector<std::string>& bodies);
// The start of a message whose body was too large to read: answered with an error, or for a document
// with a diagnostic that says so.
void handle_too_large(const std::string& start);
// A header without a valid Content-Length.
void handle_bad_header();

// Runs the server over standard input and output until the client says exit; the exit status.
int serve();

// `qbxls --check FILE`: every feature over one file, printed as text. The exit status.
int check_file(const std::string& name, std::string& out);

// ---- Answers, shared by the server and its tests -------------------------------------------------------
// A position of the client in a document.
struct Place {
    std::string uri;
    int32_t line = 0;
    int32_t character = 0;
};
// Each writes the result of its request into `w` (a value: object, array or null).
void hover(const Place& at, json::Writer& w);
void signature_help(const Place& at, json::Writer& w);
void completion(const Place& at, json::Writer& w);
// A completion item again, with the description of the builtin it names.
void resolve_completion(const json::Value& item, json::Writer& w);
void definition(const Place& at, json::Writer& w);
void references(const Place& at, bool with_declaration, json::Writer& w);
void highlight(const Place& at, json::Writer& w);
void document_links(const std::string& uri, json::Writer& w);
void document_symbols(const std::string& uri, json::Writer& w);
void folding_ranges(const std::string& uri, json::Writer& w);
// A range of lines, or all of them with first_line -1.
void semantic_tokens(const std::string& uri, int32_t first_line, int32_t end_line, json::Writer& w);

// Opens or replaces a document as the client sends it (text in UTF-8) and compiles what it changed.
void open_document(const std::string& uri, const std::string& utf8_text, int64_t version);
void close_document(const std::string& uri);
// Compiles every main source whose documents changed.
void compile_changed();
// What an analysis of a main source reads: the open documents, the includes beside it, the defines.
AnalysisRequest request_for(const std::string& main);

// The legend of the semantic tokens.
extern const char* const token_types[];
extern const int token_type_count;
extern const char* const token_modifiers[];
extern const int token_modifier_count;

}  // namespace qbx::lsp
