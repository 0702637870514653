// The configuration-variable table, its lookup by name, and where the configuration area keeps the
// value of each variable.
#pragma once

#include <cstdint>

#include "bytecode/file_layout.h"
#include "symbols/vocabulary.h"

namespace qbx::symbols {

// ---- Configuration area ---------------------------------------------------------------------------
// A header, then the values: the string slots from offset 331 up to the integer slots, and the 16-bit
// integer slots (variable numbers 0..192), which end the area.
constexpr int32_t config_area_size = bytecode::configuration_area_size;
constexpr int32_t config_header_size = bytecode::configuration_header_size;
constexpr int32_t config_int_slots_offset = 3611;
constexpr int config_int_slot_count = 193;
constexpr int config_string_slot_count = 25;
static_assert(config_int_slots_offset + 2 * config_int_slot_count == config_area_size,
              "the integer slots end the configuration area");

// StartupVideoMode has no slot of its own: its 32-bit value is kept in two integer slots.
constexpr int startup_video_mode_high_slot = 73;
constexpr int startup_video_mode_low_slot = 74;

constexpr int32_t config_int_slot_offset(int number) { return config_int_slots_offset + 2 * number; }

// A string slot takes capacity + 5 bytes: a 16-bit capacity, a 16-bit current length, the text and a NUL.
struct ConfigStringSlot {
    int32_t offset;    // in the configuration area
    int32_t capacity;  // characters
};
constexpr int32_t config_string_slot_overhead = 5;

// By string number, the number the string instructions and cfgstr use.
inline constexpr ConfigStringSlot config_string_slots[config_string_slot_count] = {
    {331, 65},    // 0 HelpFile
    {401, 255},   // 1 DosCmdLine
    {661, 255},   // 2 MacroCmdLine
    {921, 255},   // 3 PickFilePath
    {1181, 255},  // 4 StartupPath
    {1441, 255},  // 5 LoadDir
    {1701, 255},  // 6 PathToExe
    {1961, 255},  // 7 ListHeader
    {2221, 255},  // 8 ListFooter
    {2481, 80},   // 9 PromptString
    {2566, 80},   // 10 ListTitle
    {2651, 6},    // 11 FindOptions
    {2662, 6},    // 12 ReplaceOptions
    {2673, 255},  // 13 OXEPath
    {2933, 65},   // 14 KbdPath
    {3003, 128},  // 15 DefaultExt
    {3136, 32},   // 16 VarTabs
    {3173, 32},   // 17 WordSet
    {3210, 4},    // 18 PrintHeader
    {3219, 4},    // 19 PrintFooter
    {3228, 32},   // 20 BackupExt
    {3265, 255},  // 21 BackupPath
    {3525, 7},    // 22 PickFileSortOrder
    {3537, 32},   // 23 FontName
    {3574, 32},   // 24 PrinterFontName
};

// ---- The table and its lookup ---------------------------------------------------------------------
extern const ConfigVar config_vars[config_var_count];

// The row named `name` (letters in any case), or nullptr. A name that begins with "_" is never found;
// a hidden row is found only in system mode.
const ConfigVar* find_config_var(const char* name);

// ---- Where a row's value lives --------------------------------------------------------------------
bool is_startup_video_mode(const ConfigVar& row);
// The variable number of a stored integer or boolean variable (73 for StartupVideoMode, whose value
// starts in slot 73), or -1.
int config_variable_number(const ConfigVar& row);
// The string number of a stored string variable, or -1.
int config_string_number(const ConfigVar& row);

}  // namespace qbx::symbols
