// The configuration-variable table and its lookup, through a hash index over the names.
#include "symbols/config_vars.h"

#include "source/files.h"
#include "source/hooks.h"
#include "symbols/name_index.h"
#include "symbols/symbols.h"

namespace qbx::symbols {

constexpr ConfigVar config_vars[config_var_count] = {
#include "symbols/config_vars.inc"
};

namespace {

constexpr unsigned upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - 0x20u : u;
}

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The order of compare_names, usable at compile time.
constexpr int name_order(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (upper(*a) != upper(*b)) return upper(*a) < upper(*b) ? -1 : 1;
        if (*a == 0) return 0;
    }
}

// Every name begins with a letter (so a name that begins with "_" is never found), and the rows are
// strictly ascending: no two rows that a lookup could not tell apart.
constexpr bool rows_can_be_indexed() {
    for (int i = 0; i < config_var_count; ++i) {
        const char* name = config_vars[i].name;
        if (name == nullptr || !is_letter(name[0])) return false;
        if (i > 0 && name_order(config_vars[i - 1].name, name) >= 0) return false;
    }
    return true;
}
static_assert(rows_can_be_indexed(),
              "configuration variables must be sorted by name, each beginning with a letter");

// The string slots follow one another without a gap and end where the integer slots begin.
constexpr bool string_slots_are_contiguous() {
    for (int i = 1; i < config_string_slot_count; ++i) {
        const ConfigStringSlot& before = config_string_slots[i - 1];
        if (before.offset + before.capacity + config_string_slot_overhead != config_string_slots[i].offset)
            return false;
    }
    const ConfigStringSlot& last = config_string_slots[config_string_slot_count - 1];
    return last.offset + last.capacity + config_string_slot_overhead == config_int_slots_offset;
}
static_assert(string_slots_are_contiguous(), "string slots must tile the area up to the integer slots");

// Built when the program is compiled; at most half full while the table has at most 512 rows.
constexpr NameIndex<1024> config_index = make_name_index<1024>(config_vars);

constexpr bool keeps_value_by_command(const ConfigVar& row) {
    return (row.access & (access::set_by_command | access::query_by_command)) != 0;
}

}  // namespace

// Nothing is left to prepare: the index is part of the program.

const ConfigVar* find_config_var(const char* name) {
    if (name == nullptr) return nullptr;
    const ConfigVar* row = find_in_name_index(config_index, config_vars, name);
    if (row != nullptr && row->hidden != 0 && !source::source_state.system_mode) return nullptr;
    if (source::hook_state.active) source::note_config_lookup(name, row);
    return row;
}

bool is_startup_video_mode(const ConfigVar& row) { return compare_names(row.name, "StartupVideoMode") == 0; }

int config_variable_number(const ConfigVar& row) {
    if (keeps_value_by_command(row)) return is_startup_video_mode(row) ? startup_video_mode_high_slot : -1;
    if (row.type == type::string) return -1;
    const int32_t offset = row.location - config_int_slots_offset;
    if (row.location < config_int_slots_offset || offset >= 2 * config_int_slot_count || offset % 2 != 0)
        return -1;
    return offset / 2;
}

int config_string_number(const ConfigVar& row) {
    if (keeps_value_by_command(row) || row.type != type::string) return -1;
    for (int number = 0; number < config_string_slot_count; ++number)
        if (config_string_slots[number].offset == row.location) return number;
    return -1;
}

}  // namespace qbx::symbols
