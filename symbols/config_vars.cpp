// The configuration-variable table and its lookup: the rows are grouped by first letter and sorted
// by name, so a lookup binary-searches the range of the name's first letter over lower-cased copies
// of the names.
#include "symbols/config_vars.h"

#include "source/files.h"
#include "symbols/symbols.h"

namespace qbx::symbols {

constexpr ConfigVar config_vars[config_var_count] = {
#include "symbols/config_vars.inc"
};

namespace {

constexpr int letter_count = 26;
constexpr int index_name_size = 32;  // a lower-cased name and its terminating zero

constexpr unsigned upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - 0x20u : u;
}

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The order of compare_names, usable at compile time.
constexpr int name_order(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (upper(*a) != upper(*b)) return upper(*a) < upper(*b) ? -1 : 1;
        if (*a == 0) return 0;
    }
}

constexpr int text_length(const char* text) {
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// The index relies on every name beginning with a letter, fitting a copy slot, and the rows being
// strictly ascending (which also groups them by first letter, in alphabetical order).
constexpr bool rows_can_be_indexed() {
    for (int i = 0; i < config_var_count; ++i) {
        const char* name = config_vars[i].name;
        if (name == nullptr || !is_letter(name[0]) || text_length(name) >= index_name_size) return false;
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

struct ConfigVarIndex {
    bool built = false;
    int starts[letter_count + 1] = {};  // letter l's rows are starts[l] .. starts[l + 1] - 1
    char names[config_var_count][index_name_size] = {};
};

// Built once; the table never changes, so no reset is needed.
ConfigVarIndex config_index;

// First characters folded with 0x20, then the whole names as the scopes order them.
int index_order(const char* name, const char* copy) {
    const unsigned first = static_cast<unsigned char>(name[0]) | 0x20u;
    const unsigned copy_first = static_cast<unsigned char>(copy[0]) | 0x20u;
    if (first != copy_first) return first < copy_first ? -1 : 1;
    return compare_names(name, copy);
}

constexpr bool keeps_value_by_command(const ConfigVar& row) {
    return (row.access & (access::set_by_command | access::query_by_command)) != 0;
}

}  // namespace

void build_config_var_index() {
    int row = 0;
    for (int letter = 0; letter < letter_count; ++letter) {
        config_index.starts[letter] = row;
        for (; row < config_var_count && lower(config_vars[row].name[0]) == 'a' + letter; ++row) {
            const char* name = config_vars[row].name;
            char* copy = config_index.names[row];
            int i = 0;
            for (; name[i] != 0; ++i) copy[i] = lower(name[i]);
            copy[i] = 0;
        }
    }
    config_index.starts[letter_count] = row;
    config_index.built = true;
}

const ConfigVar* find_config_var(const char* name) {
    if (name == nullptr || name[0] == '_') return nullptr;
    if (!config_index.built) build_config_var_index();
    const int letter = lower(name[0]) - 'a';
    if (letter < 0 || letter >= letter_count) return nullptr;

    int low = config_index.starts[letter];
    int high = config_index.starts[letter + 1] - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = index_order(name, config_index.names[middle]);
        if (order == 0) {
            const ConfigVar& row = config_vars[middle];
            if (row.hidden != 0 && !source::source_state.system_mode) return nullptr;
            return &row;
        }
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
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
