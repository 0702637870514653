// What the server says about a name: signatures and descriptions of builtins, configuration
// variables, named constants and the names a source declares, from the compiler's own tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"
#include "symbols/vocabulary.h"

namespace qbx::lsp {

// The name of a type code as a source writes it ("integer", "var string", "menu", ...).
std::string type_name(uint32_t type);

// The parameters of an argument list, one label each; the trailing `optional` ones in brackets.
std::vector<std::string> parameter_labels(const int32_t* signature, int32_t optional);

// A builtin's signature line: result, name and parameters ("integer Pos(string, string)").
std::string builtin_signature(const symbols::Builtin& row);
// The row a call with arguments uses: the one after a row whose calls with arguments go there.
const symbols::Builtin& called_row(const symbols::Builtin& row);
// Hover text (Markdown) of a builtin.
std::string describe_builtin(const symbols::Builtin& row);
std::string describe_config_var(const symbols::ConfigVar& row);
std::string describe_named_constant(std::string_view written, int32_t value);
// Of a declared name; `line` is the text of the line that declares it, `where` names that place.
std::string describe_entity(const Entity& e, std::string_view line, const std::string& where);
// The functions the language writes as keywords (abs, length, str, ...): their signature, their
// parameters and a description; nullptr for any other word.
struct KeywordFunction {
    const char* name;
    const char* signature;
    const char* parameters[3];
    const char* text;
};
const KeywordFunction* keyword_function(std::string_view word);
std::string describe_keyword_function(const KeywordFunction& k);

// A short label of what a declared name is ("integer variable", "proc", ...).
std::string entity_detail(const Entity& e);

}  // namespace qbx::lsp
