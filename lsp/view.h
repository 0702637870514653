// The files of an analysis as the client sees them now: names, texts and how positions move between
// the compiler's counting and the client's, also for an analysis older than the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/json.h"
#include "lsp/text.h"

namespace qbx::lsp {

struct FileView {
    std::string uri;
    std::string path;
    const std::string* text = nullptr;  // the text as it is now
    Lines lines;
    bool moved = false;  // the analysis read another text: lines move by `shift`
    LineShift shift;
};

struct View {
    std::shared_ptr<const Analysis> analysis;
    std::vector<FileView> files;
    int32_t file = -1;  // the file number of the document asked about
    bool valid() const { return analysis != nullptr && file >= 0; }
};

// The views to answer from for a document: the latest analysis of its main source and, when that
// stopped at a fatal error, the last complete one. False when the document is not open.
bool views_for(const std::string& uri, View& latest, View& fallback);

// A client position of the view's document in compiler counting (line and byte column from 1);
// false when the line was changed since the view's analysis.
bool to_compiler(const View& v, int32_t line, int32_t character, int32_t& out_line, int32_t& out_column);
// A span as the client's range; false when its line was changed since.
bool to_client(const View& v, const Span& s, int32_t& line, int32_t& start, int32_t& end);
// Writes {"start":..,"end":..} for a span; false (and nothing written) when it has moved away.
bool write_range(const View& v, const Span& s, json::Writer& w);
void write_range(json::Writer& w, int32_t line, int32_t start, int32_t end_line, int32_t end);
// Writes a Location; false when the span has moved away.
bool write_location(const View& v, const Span& s, json::Writer& w);

// The occurrence of a name at a position of the view's document, or nullptr.
const Occurrence* occurrence_at(const View& v, int32_t line, int32_t column);

}  // namespace qbx::lsp
