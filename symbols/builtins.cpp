// The builtin commands of the editor and their lookup, through a hash index over the names.
#include "symbols/vocabulary.h"

#include <cstdint>

#include "source/files.h"
#include "source/hooks.h"
#include "symbols/name_index.h"
#include "symbols/symbols.h"

namespace qbx::symbols {

namespace {

constexpr int upper(char c) {
    const int u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - 0x20 : u;
}

// The order of compare_names, usable at compile time.
constexpr int name_order(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (upper(*a) != upper(*b)) return upper(*a) - upper(*b);
        if (*a == 0) return 0;
    }
}

// Every row holds a name. A table with fewer rows than builtin_count would end in empty rows and
// fail this; one with more does not compile.
constexpr bool every_row_named() {
    for (const Builtin& row : builtins)
        if (row.name == nullptr || row.name[0] == 0) return false;
    return true;
}
static_assert(every_row_named(), "every builtin row has a name");

// Strictly ascending names: the table's order, and no two rows that a lookup could not tell apart.
constexpr bool names_ascend() {
    for (int i = 1; i < builtin_count; ++i)
        if (name_order(builtins[i - 1].name, builtins[i].name) >= 0) return false;
    return true;
}
static_assert(names_ascend(), "builtin rows must be sorted by name without duplicates");

// A row whose class sends calls with arguments to the next row takes no arguments itself, and the
// next row does; a repeatable row takes at most its repeat count.
constexpr bool call_shapes_hold() {
    for (int i = 0; i < builtin_count; ++i) {
        const Builtin& row = builtins[i];
        const uint8_t cls = row.call_class & call_class::class_mask;
        if (cls == call_class::variant &&
            (row.signature != nullptr || i + 1 == builtin_count || builtins[i + 1].signature == nullptr))
            return false;
        const bool repeatable = (row.call_class & call_class::repeatable) != 0;
        if (repeatable && (cls != call_class::plain || row.signature != nullptr)) return false;
        if (row.signature != nullptr ? row.omittable > row.signature[0] : row.omittable != 0) return false;
    }
    return true;
}
static_assert(call_shapes_hold(), "variant, repeatable and omittable fields must fit the argument lists");

// Built when the program is compiled; at most half full while the table has at most 1024 rows.
constexpr NameIndex<2048> builtin_index = make_name_index<2048>(builtins);

}  // namespace

// Nothing is left to prepare: the index is part of the program.

const Builtin* find_builtin(const char* name) {
    if (name == nullptr) return nullptr;
    const Builtin* row = find_in_name_index(builtin_index, builtins, name);
    if (row != nullptr && row->hidden != 0 && !source::source_state.system_mode) return nullptr;
    if (source::hook_state.active) source::note_builtin_lookup(name, row);
    return row;
}

}  // namespace qbx::symbols
