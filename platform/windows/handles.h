// Helpers shared by the files of the Windows layer; not for use outside platform/windows/.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace qbx::platform {

// The interface hands out small ints for open files; on Windows each stands for a HANDLE kept here.
// A free entry holds INVALID_HANDLE_VALUE and is reused by the next open. The table lives as long as
// the process: resetting it would lose files that are still open.
struct HandleTable {
    std::vector<HANDLE> handles;
};
extern HandleTable handle_table;

// Enters an open handle; returns its number.
int add_handle(HANDLE handle);
// The handle of a number, or INVALID_HANDLE_VALUE when it stands for no open file.
HANDLE handle_of(int fd);

// The name with every '/' turned into '\', the separator of the Win32 calls.
std::string windows_name(std::string_view name);

}  // namespace qbx::platform
