// The release that the compiler and the tools reading its files belong to, as the compiler's banner
// and every program's --version name it.
#pragma once

namespace qbx::bytecode {

constexpr char release[] = "V4.50.rc29 - 2024 Sep 23";

}  // namespace qbx::bytecode
