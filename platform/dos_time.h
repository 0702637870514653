// Packing a calendar time into DOS date and time words; shared by the hosts' clock code.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace qbx::platform {

// The DOS words count years from 1980 in 7 bits; times outside 1980..2107 are held at the ends.
// `month` counts from 1, `second` may be 60 (a leap second, taken as the last one of its minute).
inline DosTime pack_dos_time(int year, int month, int day, int hour, int minute, int second) {
    constexpr int first_dos_year = 1980;
    constexpr int last_dos_year = 2107;
    if (year < first_dos_year) return DosTime{static_cast<uint16_t>((1 << 5) | 1), 0};
    if (year > last_dos_year)
        return DosTime{static_cast<uint16_t>(((last_dos_year - first_dos_year) << 9) | (12 << 5) | 31),
                       static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
    if (second > 59) second = 59;
    DosTime out;
    out.date = static_cast<uint16_t>(((year - first_dos_year) << 9) | (month << 5) | day);
    out.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    return out;
}

}  // namespace qbx::platform
