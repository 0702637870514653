/*
 * Reads the source files named by a macro's debug records and serves their lines by file number
 * and line number. read_sources() fills a Sources once, and the lookups then return pointers into
 * it, which hold only while it lives unchanged. A file that cannot be read is left out, so a
 * lookup for it gives null.
 */
#include "disassembler/sources.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qbx::disassembler {

namespace {

bool read_whole(const std::filesystem::path& path, std::string& text) {
    std::error_code error;
    // With an error code the check does not throw; a missing path or a directory just gives false.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// The compiler records names as the editor's platform writes them, with backslashes or slashes.
std::string base_name(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Takes CR LF as one line end, so "a\r\n\nb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A line end at the very end of the text adds no empty line.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

Sources read_sources(const inspect::DebugInfo& debug, const std::string& macro_path) {
    Sources sources;
    const std::filesystem::path directory = std::filesystem::path(macro_path).parent_path();
    for (const inspect::DebugFile& f : debug.files) {
        SourceFile file;
        file.number = f.number;
        file.name = base_name(f.name);
        std::string text;
        // Tries the recorded path first, then the base name beside the macro file.
        if (!read_whole(f.name, text) && !read_whole(directory / file.name, text)) continue;
        file.lines = split_lines(text);
        sources.files.push_back(std::move(file));
    }
    return sources;
}

const SourceFile* source_file(const Sources& sources, int32_t number) {
    for (const SourceFile& f : sources.files)
        if (f.number == number) return &f;
    return nullptr;
}

const std::string* source_line(const Sources& sources, int32_t number, int32_t line) {
    const SourceFile* f = source_file(sources, number);
    if (f == nullptr || line < 1 || static_cast<size_t>(line) > f->lines.size()) return nullptr;
    return &f->lines[static_cast<size_t>(line) - 1];
}

}  // namespace qbx::disassembler
