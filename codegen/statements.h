// Statements and control flow: statement lists and every statement form of a body.
#pragma once

#include <cstdint>

namespace qbx::codegen {

// Compiles statements until a token that ends the list is current; that token is not consumed.
void statement_list();
// Whether `token` ends a statement list in the current scope state.
bool ends_list(int32_t token);
// A directive inside a body (statements or locals), its "#" current.
void body_directive();

}  // namespace qbx::codegen
