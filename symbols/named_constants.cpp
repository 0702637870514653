// The named constants: identifiers written between underscores, looked up without their underscores
// and without regard to letter case in a table of 410 rows, scanned in order.
#include "diagnostics/diagnostics.h"
#include "source/lexer.h"
#include "symbols/symbols.h"
#include "symbols/vocabulary.h"

namespace qbx::symbols {

constexpr NamedConstant named_constants[named_constant_count] = {
#include "symbols/named_constants.inc"
};

namespace {

constexpr int text_length(const char* text) {
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// Every row holds a name whose length is recorded correctly. A table with fewer rows than
// named_constant_count would end in empty rows and fail this; one with more does not compile.
constexpr bool every_row_filled() {
    for (const NamedConstant& row : named_constants)
        if (row.name == nullptr || row.length == 0 || row.length != text_length(row.name)) return false;
    return true;
}
static_assert(every_row_filled(), "the named-constant table must have exactly 410 rows of correct lengths");

}  // namespace

bool lookup_named_constant(const char* identifier, int32_t& value) {
    if (identifier == nullptr) return false;
    // Identifiers keep at most identifier_limit characters, so no longer copy could name a constant.
    char name[source::identifier_limit + 1];
    int length = 0;
    for (const char* c = identifier; *c != 0; ++c) {
        if (*c == '_') continue;
        if (length == source::identifier_limit) return false;
        name[length++] = *c;
    }
    name[length] = 0;

    for (const NamedConstant& row : named_constants) {
        if (row.length == length && compare_names(row.name, name) == 0) {
            value = row.value;
            return true;
        }
    }
    return false;
}

int32_t find_named_constant() {
    const char* text = source::token().text;
    int32_t value = 0;
    if (lookup_named_constant(text, value)) return value;
    if (source::checking_names())
        diagnostics::report_here(203, diagnostics::format("Unknown keyword '%s'", {text}));
    return 0;
}

}  // namespace qbx::symbols
