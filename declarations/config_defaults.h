// The editor's default settings: the configuration values a compilation starts from, before a
// configuration block changes them.
#pragma once

#include <cstdint>

namespace qbx::declarations {

// Fills the values part of a configuration area (offsets config_header_size to config_area_size - 1,
// symbols/config_vars.h) with the defaults; the header is left untouched. Bytes that belong to no slot,
// and the unused rest of each string slot, are 0.
void write_default_config_values(uint8_t* area);

}  // namespace qbx::declarations
