// File times and the current time as DOS date and time words.
#include "platform/dos_time.h"
#include "platform/platform.h"
#include "platform/windows/handles.h"

namespace qbx::platform {

namespace {

DosTime pack_system_time(const SYSTEMTIME& t) {
    return pack_dos_time(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

}  // namespace

// Takes the last write time as UTC and turns it into local time with the daylight saving that
// applies on the file's own date, not today's. Any step may fail; `out` is written last, so a
// false result leaves it as it was.
bool file_dos_time(const char* name, DosTime& out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(windows_name(name).c_str(), GetFileExInfoStandard, &data)) return false;
    SYSTEMTIME utc;
    SYSTEMTIME local;
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc)) return false;
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    out = pack_system_time(local);
    return true;
}

DosTime current_dos_time() {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    return pack_system_time(utc);
}

}  // namespace qbx::platform
