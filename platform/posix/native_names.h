// Helpers shared by the files of the platform layer; not for use outside platform/.
#pragma once

#include <string>
#include <string_view>

namespace qbx::platform {

// The name with every '\' turned into '/', the only separator the host knows.
std::string native_name(std::string_view name);

// ASCII letters compared without regard to case; other bytes compared as they are.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Finds the name as it is spelt on disk, component by component: a component that exists under its
// exact spelling is kept, one that does not is replaced by the single entry of its directory that
// equals it without regard to case. With `last_too` false the last component is kept as written
// (a file about to be created). False when a component is missing or matches more than one entry.
bool find_on_disk(const std::string& name, bool last_too, std::string& found);

}  // namespace qbx::platform
