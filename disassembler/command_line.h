// The program: its arguments, reading the compiled file, the listing or JSON it prints, and its
// exit status (0 done, 2 for bad usage, an unreadable or damaged file, or an unknown proc).
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace qbx::disassembler {

// `args` leaves out the program's name.
int run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace qbx::disassembler
