// Where things lie in the compiled files: the ten bytes every header starts with, the macro header,
// the configuration area (its header and the values behind it), the section table, the publics
// records and the debug section header. Offsets count from a header's first byte.
#pragma once

#include <cstdint>

namespace qbx::bytecode {

constexpr int32_t area_marker_size = 7;
constexpr uint8_t area_marker[area_marker_size] = {0xFF, 0xFF, 'K', 'w', 'a', 'l', 't'};
constexpr int32_t common_start_size = 10;  // marker, version word, kind byte
constexpr uint16_t format_version = 12404;

namespace kind_byte {
constexpr uint8_t stand_alone = 0, configuration = 1, debug_section = 4, initial = 5, alternate_burn = 254;
}

constexpr int32_t macro_header_size = 50;
constexpr int32_t configuration_header_size = 329;
constexpr int32_t configuration_values_size = 3668;
constexpr int32_t configuration_area_size = configuration_header_size + configuration_values_size;
static_assert(configuration_area_size == 3997);

constexpr int hook_count = 4;      // Main, WhenLoaded, WhenPurged, MainMenu
constexpr int section_count = 4;   // key tables, publics, code, texts
constexpr int32_t section_entry_size = 6;  // a 16-bit size, a 32-bit offset

namespace header_offset {
constexpr int32_t version = area_marker_size, kind = 9, hooks = 10, sections = 26, text_total = 44,
                  text_block = 46, key_assignments = 50, prompt_keys = 54;
}
static_assert(header_offset::hooks + 4 * hook_count == header_offset::sections);
static_assert(header_offset::sections + 3 * section_entry_size == header_offset::text_total);
static_assert(header_offset::sections + section_count * section_entry_size == header_offset::key_assignments);

// The fields of a configuration header that only burn-in and the separate files fill.
namespace editor_field {
constexpr int32_t pre_burn_length = 58;   // the executable's length before any interface was appended
constexpr int32_t config_date = 62, config_time = 64;
constexpr int32_t interface_date = 66, interface_time = 68;
constexpr int32_t interface_length = 70;  // the appended interface block, its header included
constexpr int32_t source_path = 74;
constexpr int32_t source_path_size = 255;  // 254 characters and a terminating zero
}  // namespace editor_field
static_assert(editor_field::source_path + editor_field::source_path_size == configuration_header_size);

// The publics section: a head (section length, record count), then records of a 16-bit length (name
// length + 12), a 16-bit code offset, a kind byte, 8 zero bytes, the name's length and the name.
constexpr int32_t publics_head_size = 4;
constexpr int32_t publics_limit = 8000;
namespace public_record {
constexpr int32_t length = 0, code_offset = 2, kind = 4, name_length = 13, name = 14;
constexpr int32_t counted_from = 2;  // the length word counts the bytes after itself
}
constexpr uint16_t absent_offset16 = 0xFFFF;  // a 16-bit code offset of a body never defined
namespace public_kind {
constexpr uint8_t plain = 0, main_entry = 1, protected_entry = 2;
}

constexpr int32_t debug_header_size = 50;
constexpr int32_t frequent_table_size = 14;  // packed text: the 14 most frequent bytes

}  // namespace qbx::bytecode
