// The source files the debugger information names, read so that the listing can show each line
// above the code it produced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/decoder.h"

namespace qbx::disassembler {

struct SourceFile {
    int32_t number = 0;             // as the debugger information numbers it
    std::string name;               // the base name, for the listing
    std::vector<std::string> lines; // line 1 first, line ends removed
};

struct Sources {
    std::vector<SourceFile> files;  // only those that could be read
};

// Reads each file of `debug` from its full name, or when that fails, the same base name in the
// directory of `macro_path` (the compiled file). Files found nowhere are left out.
Sources read_sources(const inspect::DebugInfo& debug, const std::string& macro_path);

// The last component of a file name written with slashes or backslashes.
std::string base_name(std::string_view name);

// Splits a file's text into lines at LF, CR LF or a lone CR.
std::vector<std::string> split_lines(std::string_view text);

// Line `line` (from 1) of file `number`, or nullptr when the file was not read or is shorter.
const std::string* source_line(const Sources& sources, int32_t number, int32_t line);
const SourceFile* source_file(const Sources& sources, int32_t number);

}  // namespace qbx::disassembler
