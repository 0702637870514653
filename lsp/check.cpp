// `qbxls --check FILE`: the server's features run over one file, without a client, each result
// printed as the JSON it would send.
#include <algorithm>

#include "lsp/server.h"
#include "lsp/uri.h"
#include "lsp/view.h"
#include "platform/platform.h"
#include "source/lexer.h"

namespace qbx::lsp {

namespace {

// Tells a failed read from the end of the file, unlike a reader that keeps what it got. On failure
// `text` may already hold part of the file. The descriptor is closed on both ways out of the loop.
bool read_whole(const std::string& name, std::string& text) {
    const int fd = platform::open_file(name.c_str(), platform::OpenMode::read);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const int64_t got = platform::read_file(fd, buffer, sizeof buffer);
        if (got < 0) {
            platform::close_file(fd);
            return false;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    platform::close_file(fd);
    return true;
}

void print(std::string& out, const std::string& what, const json::Writer& w) { out += what + " " + w.out + "\n"; }

}  // namespace

// Plays the client's part: opens the file as a document, compiles it, takes the published
// diagnostics out of the server's output, then calls the features directly with writers of its
// own. Returns 2 when the file cannot be read or has errors, else 0.
int check_file(const std::string& name, std::string& out) {
    // Documents and settings of an earlier run would otherwise mix with this one.
    reset_server();
    ServerState& s = server_state;
    // No client sends the initialize request here, so the flag is set by hand.
    s.initialized = true;
    const std::string path = platform::full_path(name);
    std::string bytes;
    if (!read_whole(path, bytes)) {
        out += "cannot read " + path + "\n";
        return 2;
    }
    const std::string uri = uri_from_path(path);
    open_document(uri, decode(bytes, s.settings.encoding), 1);
    compile_changed();

    // The diagnostics as they would be published.
    std::string published;
    // Takes the output and leaves the server's buffer empty in one step.
    published.swap(s.output);
    size_t at = 0;
    // Each message is a header, an empty line and a JSON body. In "Content-Length: 2", an empty
    // line and "{}", the search stops at 17, the body starts at 21, and it runs to the next header
    // or to the end of the output.
    while ((at = published.find("\r\n\r\n", at)) != std::string::npos) {
        at += 4;
        const size_t next = published.find("Content-Length:", at);
        out += "diagnostics " + published.substr(at, next == std::string::npos ? std::string::npos : next - at) + "\n";
    }

    json::Writer w;
    document_symbols(uri, w);
    print(out, "documentSymbol", w);
    w = json::Writer{};
    folding_ranges(uri, w);
    print(out, "foldingRange", w);
    w = json::Writer{};
    document_links(uri, w);
    print(out, "documentLink", w);
    w = json::Writer{};
    semantic_tokens(uri, -1, 0, w);
    print(out, "semanticTokens", w);

    // Every name of the file once: what hover, definition, references and highlight say of it.
    View latest, fallback;
    views_for(uri, latest, fallback);
    if (latest.valid()) {
        std::vector<std::pair<int32_t, int32_t>> seen;
        for (const Occurrence& o : latest.analysis->occurrences) {
            if (o.at.file != latest.file) continue;
            // The kind of target is part of the key, because entity 3 and builtin row 3 are
            // different things with the same index.
            const std::pair<int32_t, int32_t> key{o.what, o.index};
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            int32_t line = 0, start = 0, end = 0;
            // An occurrence whose place cannot be turned into a client position is left out.
            if (!to_client(latest, o.at, line, start, end)) continue;
            const Place place{uri, line, start};
            const std::string where = std::to_string(line + 1) + ":" + std::to_string(start + 1);
            w = json::Writer{};
            hover(place, w);
            print(out, "hover " + where, w);
            w = json::Writer{};
            definition(place, w);
            print(out, "definition " + where, w);
            w = json::Writer{};
            references(place, true, w);
            print(out, "references " + where, w);
            w = json::Writer{};
            highlight(place, w);
            print(out, "documentHighlight " + where, w);
        }
        // Signature help inside every call, and completion at the start of the last line.
        for (const TokenRecord& t : latest.analysis->tokens) {
            if (t.at.file != latest.file || t.code != source::tok::lparen) continue;
            int32_t line = 0, start = 0, end = 0;
            if (!to_client(latest, t.at, line, start, end)) continue;
            w = json::Writer{};
            // Asks at the end of the parenthesis, where the first argument would begin.
            signature_help(Place{uri, line, end}, w);
            print(out, "signatureHelp " + std::to_string(line + 1) + ":" + std::to_string(end + 1), w);
        }
        const Lines lines = index_lines(bytes);
        w = json::Writer{};
        completion(Place{uri, static_cast<int32_t>(lines.starts.size()) - 1, 0}, w);
        print(out, "completion " + std::to_string(lines.starts.size()) + ":1", w);
    }
    // Severities below 2 are printed but do not change the exit status. Without a valid view there
    // is nothing to examine and the result is 0.
    const bool errors = latest.valid() && std::any_of(latest.analysis->diagnostics.begin(),
                                                      latest.analysis->diagnostics.end(),
                                                      [](const DiagnosticRecord& d) { return d.severity >= 2; });
    return errors ? 2 : 0;
}

}  // namespace qbx::lsp
