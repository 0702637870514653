// Full paths, directory tests and the directory search. Names written for a case-insensitive file
// system are matched here without regard to ASCII case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posix/native_names.h"
#include "platform/platform.h"

namespace qbx::platform {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct DirectoryCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

bool is_dot_or_dot_dot(std::string_view name) { return name == "." || name == ".."; }

// '*' matches any run of characters, '?' any one character; letters match without regard to case.
bool match_wildcards(std::string_view pattern, std::string_view name) {
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string_view::npos;  // position of the last '*' seen in the pattern
    size_t resume = 0;                     // where the name goes on when that '*' takes one more
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower_ascii(pattern[p]) == lower_ascii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// A pattern ending in ".*" also matches names without an extension ("prog.*" finds "prog", "*.*"
// finds every name), as users of the case-insensitive original expect.
bool name_matches(std::string_view pattern, std::string_view name) {
    if (match_wildcards(pattern, name)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return match_wildcards(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool entry_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The one entry of `directory` equal to `component` without regard to case.
bool find_unique_entry(const std::string& directory, const std::string& component, std::string& entry) {
    DirectoryHandle dir(opendir(directory.empty() ? "." : directory.c_str()));
    if (!dir) return false;
    int matches = 0;
    while (const dirent* e = readdir(dir.get())) {
        if (equal_ignoring_case(e->d_name, component)) {
            entry = e->d_name;
            ++matches;
        }
    }
    return matches == 1;
}

}  // namespace

std::string native_name(std::string_view name) {
    std::string result(name);
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

bool find_on_disk(const std::string& name, bool last_too, std::string& found) {
    std::string path = !name.empty() && name[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string component = name.substr(start, end - start);
        bool last = end == name.size();
        start = end + 1;
        if (component.empty()) continue;
        std::string joined = path + component;
        if (!(last && !last_too) && !is_dot_or_dot_dot(component) && !entry_exists(joined)) {
            std::string entry;
            if (!find_unique_entry(path, component, entry)) return false;
            joined = path + entry;
        }
        path = last ? joined : joined + "/";
    }
    found = path;
    return true;
}

std::string full_path(std::string_view name) {
    std::string joined;
    if (name.empty() || !is_separator(name[0])) {
        std::string cwd(256, '\0');
        while (getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) {
                cwd.clear();  // no current directory: the name stays relative
                break;
            }
            cwd.resize(cwd.size() * 2);
        }
        if (!cwd.empty()) {
            cwd.resize(cwd.find('\0'));
            joined = cwd + "/";
        }
    }
    joined += native_name(name);

    bool absolute = !joined.empty() && joined[0] == '/';
    std::vector<std::string_view> parts;
    std::string_view rest(joined);
    while (!rest.empty()) {
        size_t end = rest.find('/');
        std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;  // ".." of the root is the root
        }
        parts.push_back(part);
    }

    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        result += parts[i];
    }
    // A trailing separator says "directory" and is kept, as the original full-path call keeps it.
    if (!parts.empty() && !name.empty() && is_separator(name.back())) result += '/';
    if (result.empty()) result.push_back('.');
    return result;
}

bool slash_starts_option(const char* arg) {
    return arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr;
}

bool is_directory(const char* name) {
    std::string path = native_name(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::string on_disk;
        if (errno != ENOENT || !find_on_disk(path, true, on_disk) || stat(on_disk.c_str(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode);
}

std::vector<DirectoryEntry> find_files(std::string_view pattern) {
    std::vector<DirectoryEntry> entries;
    std::string path = native_name(pattern);
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty()) return entries;

    DirectoryHandle dir(opendir(directory.c_str()));
    if (!dir && errno == ENOENT) {
        std::string on_disk;
        if (find_on_disk(directory, true, on_disk)) dir.reset(opendir(on_disk.c_str()));
    }
    if (!dir) return entries;

    int fd = dirfd(dir.get());
    while (const dirent* e = readdir(dir.get())) {
        std::string_view entry_name(e->d_name);
        if (is_dot_or_dot_dot(entry_name) || !name_matches(last, entry_name)) continue;
        DirectoryEntry entry;
        entry.name = e->d_name;
        struct stat st;
        // Follows symbolic links: a link to a directory counts as one; a dangling link as a file.
        entry.directory = fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        entry.hidden = entry_name[0] == '.';
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace qbx::platform
