// File times and the current time as DOS date and time words.
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/native_names.h"
#include "platform/platform.h"

namespace qbx::platform {

namespace {

// The DOS words count years from 1980 in 7 bits; times outside 1980..2107 are held at the ends.
constexpr int first_dos_year = 1980;
constexpr int last_dos_year = 2107;

DosTime pack_dos_time(const std::tm& t) {
    int year = t.tm_year + 1900;
    if (year < first_dos_year) return DosTime{static_cast<uint16_t>((1 << 5) | 1), 0};
    if (year > last_dos_year)
        return DosTime{static_cast<uint16_t>(((last_dos_year - first_dos_year) << 9) | (12 << 5) | 31),
                       static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
    int seconds = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second is the last one of its minute
    DosTime out;
    out.date = static_cast<uint16_t>(((year - first_dos_year) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    out.time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (seconds / 2));
    return out;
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
    out = pack_dos_time(local);
    return true;
}

DosTime current_dos_time() {
    time_t now = time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) == nullptr) return DosTime{};
    return pack_dos_time(utc);
}

}  // namespace qbx::platform
