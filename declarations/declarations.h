// Declarations: the top-level loop that reads a source item by item, and the declarations of data
// (integers, strings, constants, registers) that serve the top level and the locals of a body.
#pragma once

#include <cstdint>

namespace qbx::declarations {

// Local data of one body may not pass this many bytes.
constexpr int32_t frame_limit = 32767;
constexpr int32_t string_capacity_limit = 255;

struct DeclarationState {
    bool dll_declaration = false;  // parameters and data of a dll or binary block
};

extern DeclarationState declaration_state;
void reset_declarations();

// Reads the whole source, item by item, until its end.
void compile_unit();

// Adds n bytes to the current body's frame; the new item lies at minus the new frame size.
int32_t allocate_frame(int32_t bytes);

// The `integer` and `string` statements, after their keyword; `top_level` allows the forms that
// continue as a proc definition with that return type.
void declare_integers(bool top_level);
void declare_strings(bool top_level);
// The `constant` statement from its first name on; `single` declares one name given without "=".
void declare_constants(bool single);
// The `register` statement, after its keyword.
void declare_register();

}  // namespace qbx::declarations
