// Full paths, directory tests and the directory search through the Win32 calls. The file system is
// case-insensitive by itself, so names open as written.
#include <memory>

#include "platform/platform.h"
#include "platform/windows/handles.h"

namespace qbx::platform {

namespace {

struct SearchCloser {
    void operator()(HANDLE h) const { FindClose(h); }
};
using SearchHandle = std::unique_ptr<void, SearchCloser>;

bool is_dot_or_dot_dot(std::string_view name) { return name == "." || name == ".."; }

// The full name of a relative name for which the system gives none (the ANSI call stops at MAX_PATH):
// joined with the current directory, unfolded, so that a caller still sees how long it is.
std::string joined_with_current_directory(const std::string& path) {
    const bool absolute = (path.size() >= 2 && path[1] == ':') || (!path.empty() && is_separator(path[0]));
    if (absolute) return path;
    std::string current(MAX_PATH, '\0');
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(current.size()), current.data());
    if (length == 0 || length >= current.size()) return path;
    current.resize(length);
    if (!is_separator(current.back())) current += '\\';
    return current + path;
}

}  // namespace

bool slash_starts_option(const char* arg) { return arg[0] == '/'; }  // names never start with '/' on Windows

std::string full_path(std::string_view name) {
    const std::string path = name.empty() ? std::string(".") : windows_name(name);
    std::string result(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(result.size()), result.data(), nullptr);
        if (length == 0) return joined_with_current_directory(path);
        if (length < result.size()) {
            result.resize(length);
            return result;
        }
        result.resize(length);  // too small: `length` counts the terminating zero
    }
}

bool is_directory(const char* name) {
    const DWORD attributes = GetFileAttributesA(windows_name(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<DirectoryEntry> find_files(std::string_view pattern) {
    std::vector<DirectoryEntry> entries;
    const std::string path = windows_name(pattern);
    if (path.empty() || is_separator(path.back()) || path.back() == ':') return entries;
    WIN32_FIND_DATAA data;
    SearchHandle search(FindFirstFileA(path.c_str(), &data));
    if (search.get() == INVALID_HANDLE_VALUE) {
        search.release();
        return entries;
    }
    do {
        if (is_dot_or_dot_dot(data.cFileName)) continue;
        DirectoryEntry entry;
        entry.name = data.cFileName;
        entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.hidden = (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        entries.push_back(std::move(entry));
    } while (FindNextFileA(search.get(), &data));
    return entries;
}

}  // namespace qbx::platform
