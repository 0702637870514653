// Plain file descriptors: open, create, read, write, seek, close, delete, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/native_names.h"
#include "platform/platform.h"

namespace qbx::platform {

namespace {

constexpr mode_t new_file_permissions = 0666;  // read and write for all, narrowed by the umask

// Opens `name`; when it does not exist under its exact spelling, retries under its spelling on disk
// (every component for an existing file, the directories only for a file being created).
int open_native(const std::string& name, int flags, bool existing_file) {
    int fd = open(name.c_str(), flags, new_file_permissions);
    if (fd >= 0 || errno != ENOENT) return fd;
    std::string on_disk;
    if (!find_on_disk(name, existing_file, on_disk)) {
        errno = ENOENT;
        return -1;
    }
    return open(on_disk.c_str(), flags, new_file_permissions);
}

}  // namespace

int open_file(const char* name, OpenMode mode) {
    std::string path = native_name(name);
    int fd = -1;
    switch (mode) {
        case OpenMode::read:
            fd = open_native(path, O_RDONLY | O_CLOEXEC, true);
            break;
        case OpenMode::update:
            fd = open_native(path, O_RDWR | O_CLOEXEC, true);
            break;
        case OpenMode::create:
            fd = open_native(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, false);
            break;
    }
    if (fd < 0) return -1;
    // A directory opens for reading on POSIX but is no file to read.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int create_new_file(const char* name) {
    return open_native(native_name(name), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, false);
}

bool close_file(int fd) {
    // After an interrupted close the descriptor is released all the same; retrying could close a
    // descriptor opened meanwhile.
    return close(fd) == 0 || errno == EINTR;
}

int64_t read_file(int fd, void* data, size_t count) {
    auto* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < count) {
        ssize_t got = read(fd, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;  // end of file
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t write_file(int fd, const void* data, size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        ssize_t put = write(fd, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (put == 0) break;  // nothing more fits: the caller sees a short write
        done += static_cast<size_t>(put);
    }
    return static_cast<int64_t>(done);
}

int64_t seek_file(int fd, int origin, int64_t offset) {
    int whence = 0;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: errno = EINVAL; return -1;
    }
    off_t position = lseek(fd, static_cast<off_t>(offset), whence);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

DeleteResult delete_file(const char* name) {
    std::string path = native_name(name);
    if (unlink(path.c_str()) == 0) return DeleteResult::deleted;
    return errno == ENOENT || errno == ENOTDIR ? DeleteResult::not_found : DeleteResult::failed;
}

bool copy_permissions(const char* from, const char* to) {
    struct stat status {};
    if (::stat(native_name(from).c_str(), &status) != 0) return false;
    return ::chmod(native_name(to).c_str(), status.st_mode & 07777) == 0;
}

bool rename_file(const char* from, const char* to) {
    std::string old_path = native_name(from);
    std::string new_path = native_name(to);
    return std::rename(old_path.c_str(), new_path.c_str()) == 0;
}

bool replace_file(const char* from, const char* to) {
    // rename() replaces an existing target atomically.
    return rename_file(from, to);
}

}  // namespace qbx::platform
