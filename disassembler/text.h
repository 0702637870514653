// The listing's numbers and strings come from the readers' shared text helpers.
#pragma once

#include "inspect/text.h"

namespace qbx::disassembler {
using inspect::escaped;
using inspect::hex;
using inspect::hex_digits;
using inspect::quoted;
using inspect::same_name;
}  // namespace qbx::disassembler
