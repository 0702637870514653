// file: URIs and the names of files, both ways: percent escapes, drive letters and UNC names.
#pragma once

#include <string>
#include <string_view>

namespace qbx::lsp {

#ifdef _WIN32
constexpr bool windows_names = true;
#else
constexpr bool windows_names = false;
#endif

// The file name of a file: URI ("" when it is none). With Windows names a drive letter keeps its
// colon ("file:///c%3A/a/b.s" gives "c:\a\b.s") and a host gives a UNC name.
std::string path_from_uri(std::string_view uri, bool windows = windows_names);
// The file: URI of a full file name; every byte outside the unreserved set is escaped.
std::string uri_from_path(std::string_view path, bool windows = windows_names);
// The form under which two names of one file compare equal: separators as "/", and with Windows
// names, letters in lower case.
std::string name_key(std::string_view path, bool windows = windows_names);

}  // namespace qbx::lsp
