// Configuration variables at run time: Query, Set and Toggle by name, and the numbers that cfgint and
// cfgstr give.
#pragma once

#include <cstdint>

namespace qbx::symbols {
struct ConfigVar;
}

namespace qbx::declarations {

// `config` ... `endconfig`, its keyword current: new default values for the configuration area.
void compile_config_block();

// The current identifier as a configuration variable: "configuration variable expected" when there is
// none, a warning when the editor no longer uses it. The token is not consumed.
const symbols::ConfigVar* find_config_operand();

// Query (class 2), Toggle (3) or Set (4), after "(": the variable and, for Set, its value; returns
// the variable's type. The closing ")" is left to the caller.
uint32_t compile_config_access(int32_t call_class);
// `cfgint` or `cfgstr` (the operator's token current): the number, as an integer constant.
int32_t compile_config_number(int32_t operator_token);

}  // namespace qbx::declarations
