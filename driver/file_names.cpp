// File names: default and forced extensions, full paths, a directory in place of a file name, and
// the letter case of files that already exist.
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "diagnostics/diagnostics.h"
#include "driver/driver.h"
#include "platform/platform.h"
#include "source/files.h"

namespace qbx::driver {

namespace {

constexpr size_t longest_name = name_capacity - 1;  // the buffers keep a terminating zero

// The stems the editor executable is looked for under when no name was given, after the default stem.
constexpr const char* editor_stems[] = {"vw32", "vc32", "vw", "vc", "vq"};

using source::file_part_start;

// Where the extension starts (its '.'), or npos when the file-name part has none.
size_t extension_start(std::string_view name) {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot < file_part_start(name) ? std::string_view::npos : dot;
}

void store(const std::string& value, char* name) { std::memcpy(name, value.c_str(), value.size() + 1); }

// Resolves, and ends the compilation when the result does not fit its buffer.
void resolve_or_stop(bool force, const char* extension, const char* base, char* name) {
    if (!resolve(force, extension, base, name)) source::refuse_long_name(name[0] != '\0' ? name : base);
}

}  // namespace

// resolve: name -> full path, with the extension given as default (or forced), a directory taken as
// the directory of the base's name, and the letter case of an existing file.
bool resolve(bool force, const char* extension, const char* base, char* name) {
    std::string path = name;
    bool ends_with_dot = false;
    if (path.empty()) {
        path = base;
        force = true;
    } else {
        ends_with_dot = path.back() == '.';
    }

    path = platform::full_path(path);
    // "prog." names the file "prog": the trailing dot only says "no extension". (A part made of dots
    // alone, "." or "..", has been folded away by now.)
    if (ends_with_dot) {
        size_t start = file_part_start(path);
        size_t end = path.size();
        while (end > start && path[end - 1] == '.') --end;
        if (end > start) path.resize(end);
    }

    if (platform::is_directory(path.c_str())) {
        if (path.empty() || !platform::is_separator(path.back())) path += platform::preferred_separator;
        std::string_view base_file(base);
        base_file.remove_prefix(file_part_start(base_file));
        path += base_file.substr(0, extension_start(base_file));
        force = true;
    }

    if (!force && extension_start(path) == std::string::npos && !ends_with_dot) force = true;
    if (force) {
        size_t dot = extension_start(path);
        if (dot != std::string::npos) path.resize(dot);
        path += extension;
    }

    std::string on_disk;
    if (platform::find_ordinary_file(path, &on_disk)) path.replace(file_part_start(path), std::string::npos, on_disk);

    std::erase(path, '"');
    if (path.size() > longest_name) return false;  // refused whole: a shortened name is another file
    store(path, name);
    return true;
}

void resolve_source_name() {
    char* name = driver_state.source_name;
    const source::SourceState& files = source::source_state;
    // has_extension also decides system mode from the extension, so it goes first.
    bool given = source::has_extension(name);
    size_t length = std::strlen(name);
    const char* extension = source::source_state.options.burn_in ? ".ui" : files.system_mode ? ".si" : ".s";
    // Worked on in a copy, so that a refused name stays as it was given.
    char resolved[name_capacity];
    std::memcpy(resolved, name, sizeof resolved);
    if (!given) {
        if (length + std::strlen(extension) > longest_name) source::refuse_long_name(name);
        std::strcat(resolved, extension);
    }
    // Should the name be a directory, the file in it gets the name itself.
    std::string itself = resolved;
    if (!resolve(false, extension, itself.c_str(), resolved)) source::refuse_long_name(name);
    std::memcpy(name, resolved, sizeof resolved);
}

void resolve_output_names() {
    DriverState& d = driver_state;
    resolve_or_stop(true, source::source_state.options.c_export ? ".c" : ".mac", d.source_name, d.output_name);
    if (source::source_state.options.c_export) {
        // The header is the C file's name with ".h".
        std::memcpy(d.header_name, d.output_name, sizeof d.header_name);
        resolve_or_stop(true, ".h", d.source_name, d.header_name);
    }
}

void resolve_map_name() { resolve_or_stop(false, ".map", driver_state.source_name, driver_state.map_name); }

void resolve_editor_name() {
    resolve_or_stop(true, ".exe", driver_state.default_stem, driver_state.editor_name);
}

void find_editor_name() {
    constexpr int stem_count = static_cast<int>(std::size(editor_stems));
    DriverState& d = driver_state;
    const bool given = d.editor_name[0] != '\0';
    resolve_editor_name();
    if (given) return;
    while (!source::exists(d.editor_name) && d.stem_index < stem_count) {
        d.default_stem = editor_stems[d.stem_index++];
        d.editor_name[0] = '\0';
        resolve_editor_name();
    }
}

void remove_quotes(char* name) {
    char* to = name;
    for (const char* from = name; *from != '\0'; ++from)
        if (*from != '"') *to++ = *from;
    *to = '\0';
}

}  // namespace qbx::driver
