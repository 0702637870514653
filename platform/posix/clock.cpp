// File times and the current time as DOS date and time words.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/native_names.h"
#include "platform/dos_time.h"
#include "platform/platform.h"

namespace qbx::platform {

namespace {

DosTime pack_tm(const std::tm& t) {
    return pack_dos_time(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

}  // namespace

bool file_dos_time(const char* name, DosTime& out) {
    std::string path = native_name(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::string on_disk;
        if (errno != ENOENT || !find_on_disk(path, true, on_disk) || stat(on_disk.c_str(), &st) != 0) return false;
    }
    tzset();  // localtime_r need not notice a changed TZ by itself
    std::tm local{};
    time_t when = st.st_mtime;
    if (localtime_r(&when, &local) == nullptr) return false;
    out = pack_tm(local);
    return true;
}

DosTime current_dos_time() {
    time_t now = time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) == nullptr) return DosTime{};
    return pack_tm(utc);
}

}  // namespace qbx::platform
