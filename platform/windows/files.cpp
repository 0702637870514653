// Files through Win32 handles: open, create, read, write, seek, close, delete, rename, replace.
#include <cstdint>

#include "platform/platform.h"
#include "platform/windows/handles.h"

namespace qbx::platform {

HandleTable handle_table;

namespace {

// Other openers may read, write and delete while we hold a file, as on POSIX: the compiler opens
// one file twice and deletes work files it still holds.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile take at most a DWORD per call; a gigabyte a call keeps well inside it.
constexpr size_t largest_transfer = size_t{1} << 30;

int open_handle(const char* name, DWORD access, DWORD disposition) {
    const std::string path = windows_name(name);
    HANDLE handle = CreateFileA(path.c_str(), access, share_all, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return -1;  // a directory does not open without backup semantics
    return add_handle(handle);
}

}  // namespace

int add_handle(HANDLE handle) {
    std::vector<HANDLE>& handles = handle_table.handles;
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] == INVALID_HANDLE_VALUE) {
            handles[i] = handle;
            return static_cast<int>(i);
        }
    }
    handles.push_back(handle);
    return static_cast<int>(handles.size() - 1);
}

HANDLE handle_of(int fd) {
    const std::vector<HANDLE>& handles = handle_table.handles;
    if (fd < 0 || static_cast<size_t>(fd) >= handles.size()) return INVALID_HANDLE_VALUE;
    return handles[static_cast<size_t>(fd)];
}

std::string windows_name(std::string_view name) {
    std::string result(name);
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

int open_file(const char* name, OpenMode mode) {
    switch (mode) {
        case OpenMode::read: return open_handle(name, GENERIC_READ, OPEN_EXISTING);
        case OpenMode::update: return open_handle(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        case OpenMode::create: return open_handle(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    }
    return -1;
}

int create_new_file(const char* name) { return open_handle(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW); }

bool close_file(int fd) {
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return false;
    handle_table.handles[static_cast<size_t>(fd)] = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
}

int64_t read_file(int fd, void* data, size_t count) {
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    auto* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < count) {
        const size_t part = count - done < largest_transfer ? count - done : largest_transfer;
        DWORD got = 0;
        if (!ReadFile(handle, bytes + done, static_cast<DWORD>(part), &got, nullptr)) return -1;
        if (got == 0) break;  // end of file
        done += got;
    }
    return static_cast<int64_t>(done);
}

int64_t write_file(int fd, const void* data, size_t count) {
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        const size_t part = count - done < largest_transfer ? count - done : largest_transfer;
        DWORD put = 0;
        if (!WriteFile(handle, bytes + done, static_cast<DWORD>(part), &put, nullptr)) return -1;
        if (put == 0) break;  // nothing more fits: the caller sees a short write
        done += put;
    }
    return static_cast<int64_t>(done);
}

int64_t seek_file(int fd, int origin, int64_t offset) {
    HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    DWORD method = 0;
    switch (origin) {
        case 0: method = FILE_BEGIN; break;
        case 1: method = FILE_CURRENT; break;
        case 2: method = FILE_END; break;
        default: return -1;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle, distance, &position, method)) return -1;
    return static_cast<int64_t>(position.QuadPart);
}

DeleteResult delete_file(const char* name) {
    const std::string path = windows_name(name);
    if (DeleteFileA(path.c_str())) return DeleteResult::deleted;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? DeleteResult::not_found
                                                                           : DeleteResult::failed;
}

bool copy_permissions(const char* from, const char* to) {
    // Windows grants execution by extension, not by a mode bit: there is nothing to carry over. The
    // read-only attribute is not copied either, since it would keep the replacement from its place.
    return GetFileAttributesA(windows_name(from).c_str()) != INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesA(windows_name(to).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool rename_file(const char* from, const char* to) {
    return MoveFileExA(windows_name(from).c_str(), windows_name(to).c_str(), 0) != 0;
}

bool replace_file(const char* from, const char* to) {
    // Fails while `to` is a running program or otherwise held open; `to` is then untouched.
    return MoveFileExA(windows_name(from).c_str(), windows_name(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace qbx::platform
