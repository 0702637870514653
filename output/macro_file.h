// The compiled macro file: its two header forms, the text block and packed text, the publics section,
// and the configuration area that a configuration block fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytecode/file_layout.h"

namespace qbx::output {

using bytecode::area_marker_size;
using bytecode::common_start_size;
using bytecode::configuration_area_size;
using bytecode::configuration_header_size;
using bytecode::format_version;
using bytecode::frequent_table_size;
using bytecode::macro_header_size;
using bytecode::publics_head_size;
using bytecode::publics_limit;  // the publics section stays below this many bytes
constexpr int32_t text_block_capacity = 256;
constexpr int32_t packed_string_limit = 255;

namespace kind_byte = bytecode::kind_byte;
namespace header_offset = bytecode::header_offset;
namespace public_kind = bytecode::public_kind;

struct SectionEntry {
    uint16_t size = 0;
    int32_t offset = 0;
};

struct OutputState {
    uint8_t configuration_area[configuration_area_size] = {};
    uint8_t macro_header[macro_header_size] = {};
    uint8_t publics[publics_limit] = {};
    int32_t publics_length = publics_head_size;  // head included
    int32_t publics_count = 0;
    std::vector<uint8_t> key_tables;              // the key-table section as laid down
    SectionEntry sections[4];
    char text_block[text_block_capacity] = {};    // the first "$" line
    int32_t text_block_length = 0;
    bool has_text_block = false;                  // a first "$" line was met (it may be empty)
    std::vector<std::string> text_lines;          // the later "$" lines, packed into the file
    bool configuration = false;                   // a configuration block was compiled
    bool c_export = false;                        // the C binding export: no publics are recorded
    int32_t key_assignments_offset = -1;
    int32_t prompt_keys_offset = -1;
};

extern OutputState output_state;
// The configuration area back to its initial image, every other block empty.
void reset_output();

// Appends one public record; "Too many publics" when the section would reach its limit.
void add_public_record(uint8_t kind, int32_t code_offset, const char* name);
// Stores the section's length and record count into its head.
void close_publics_section();
// Fills the section table of both headers from the current blocks and the code buffer.
void compute_section_table();

struct Packed {
    std::vector<uint8_t> bytes;
    int32_t longest = 0;
};
// Packs a list of strings (each at most 255 bytes) into the nibble form with its frequent table.
Packed pack_strings(const std::vector<std::string>& strings);

// What the end of a compilation is asked to write, and for burn-in where and how.
struct OutputRequest {
    const char* name = nullptr;     // of the compiled macro file
    bool burn_in = false;           // the interface goes elsewhere: no compiled macro file
    bool separate_files = false;    // straight to the separate files, no burning in
    bool no_prompt = false;         // no question is asked
    bool alternate_burn = false;    // the configuration area marked as the alternate one
    const char* source_name = "";   // recorded in the interface's header
    // The editor executable's full name (its directory holds the separate files); `find_editor`,
    // called before burning in, looks for it where none was given.
    const char* editor_name = "";
    void (*find_editor)() = nullptr;
};

// What the end of a compilation did.
struct OutputResult {
    bool written = false;         // a compiled file, or the installed interface
    bool separate_files = false;  // the settings asked for the separate files: they were written unasked
};
// The end of a successful compilation: fills the headers and writes the compiled macro file, or
// installs the interface.
OutputResult finish_output(const OutputRequest& request);

}  // namespace qbx::output
