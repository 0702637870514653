// The builtin commands of the editor and their lookup: the rows are grouped by initial letter in
// name order, so a name is found by a binary search within its letter's range.
#include "symbols/builtins.h"

#include <cstdint>
#include <cstring>

#include "source/files.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::symbols {

#include "symbols/builtins.inc"

namespace {

constexpr int letter_count = 26;
constexpr int name_slot = 32;  // the longest builtin name has 31 characters, plus the terminating zero

constexpr int letter_of(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return -1;
}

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

constexpr int text_length(const char* text) {
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// Every row holds a name that fits a slot of the index and begins with a letter. A table with fewer
// rows than builtin_count would end in empty rows and fail this; one with more does not compile.
constexpr bool every_name_fits() {
    for (const Builtin& row : builtins)
        if (row.name == nullptr || letter_of(row.name[0]) < 0 || text_length(row.name) >= name_slot)
            return false;
    return true;
}
static_assert(every_name_fits(), "every builtin name has 1 to 31 characters and starts with a letter");

// Strictly ascending names also group the rows by initial letter, in alphabetical order, which is
// what the per-letter ranges of the index rely on.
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

struct BuiltinIndex {
    int32_t starts[letter_count + 1] = {};  // the rows of letter l are starts[l] .. starts[l + 1] - 1
    char names[builtin_count][name_slot] = {};
    // Bit n of lengths[l] is set when a row of letter l has a name of n characters: most names of a
    // program are no builtin's and are turned away by this before any search.
    uint32_t lengths[letter_count] = {};
};

BuiltinIndex builtin_index;

}  // namespace

void build_builtin_index() {
    BuiltinIndex& index = builtin_index;
    int row = 0;
    for (int letter = 0; letter < letter_count; ++letter) {
        index.starts[letter] = row;
        for (; row < builtin_count && letter_of(builtins[row].name[0]) == letter; ++row) {
            int i = 0;
            for (const char* c = builtins[row].name; *c != 0; ++c, ++i)
                index.names[row][i] = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c + 0x20) : *c;
            index.names[row][i] = 0;
            if (i < 32) index.lengths[letter] |= 1u << i;
        }
    }
    index.starts[letter_count] = row;
}

const Builtin* find_builtin(const char* name) {
    if (name == nullptr || name[0] == '_') return nullptr;
    const int letter = letter_of(name[0]);
    if (letter < 0) return nullptr;

    const BuiltinIndex& index = builtin_index;
    const size_t length = std::strlen(name);
    if (length >= 32 || (index.lengths[letter] & (1u << length)) == 0) return nullptr;
    const unsigned first = static_cast<unsigned char>(name[0]) | 0x20u;
    int low = index.starts[letter];
    int high = index.starts[letter + 1] - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const char* candidate = index.names[middle];
        const unsigned candidate_first = static_cast<unsigned char>(candidate[0]) | 0x20u;
        const int order = first != candidate_first ? (first < candidate_first ? -1 : 1)
                                                   : compare_names(name, candidate);
        if (order == 0) {
            const Builtin& row = builtins[middle];
            if (row.hidden != 0 && !source::source_state.system_mode) return nullptr;
            return &row;
        }
        if (order < 0) high = middle - 1;
        else low = middle + 1;
    }
    return nullptr;
}

}  // namespace qbx::symbols
