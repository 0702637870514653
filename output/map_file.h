// The map file (option -m): one line per procedure, binary block, key table, command map, menu, help
// and data definition with the bytes of code it produced and the stack it needs, then the totals.
#pragma once

#include <cstdint>

namespace qbx::output {

namespace map_category {
constexpr int unknown = 0, label = 1, proc = 2, binary = 3, publics = 4, keydef = 5, cmdmap = 6, menu = 7,
              help = 8, data = 9, variable = 10, count = 11;
}

struct MapState {
    bool on = false;                           // a map file is being written
    int16_t totals[map_category::count] = {};  // running totals, 16-bit as the summary shows them
};

extern MapState map_state;
void reset_map();

// Creates the map file below the source stack, marked to be deleted unless the compilation ends.
void create_map_file(const char* name);
// The compilation got through: the map file stays.
void keep_map_file();
void write_map_header(const char* source_name);
// One line; its code size is added to the category's total.
void write_map_line(int32_t code_size, int32_t stack_size, const char* name, int category);
void add_to_map_total(int category, int32_t amount);
void set_map_total(int category, int32_t amount);
// The totals per category; command maps are listed only in system mode.
void write_map_summary(bool system_mode);

}  // namespace qbx::output
