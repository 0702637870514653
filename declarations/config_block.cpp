// The configuration block: `config` ... `endconfig` gives configuration variables new default values,
// evaluated while compiling and written into the configuration area of the output.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "bytecode/byte_order.h"
#include "codegen/code_buffer.h"
#include "codegen/expressions.h"
#include "declarations/config.h"
#include "declarations/declarations.h"
#include "diagnostics/diagnostics.h"
#include "source/files.h"
#include "output/macro_file.h"
#include "source/files.h"
#include "source/hooks.h"
#include "source/lexer.h"
#include "source/preprocessor.h"
#include "symbols/config_vars.h"
#include "symbols/symbols.h"

namespace qbx::declarations {

namespace {

namespace tok = source::tok;
using diagnostics::format;
using symbols::ConfigVar;

// The limits of the variables numbered 115 to 163; 115 and 146 have no variable and allow only 0.
constexpr int first_ranged = 115;
// Both ends are allowed: {1, 12} lets 1 and 12 through, while 0 and 13 are reported.
struct Range {
    int32_t low;
    int32_t high;
};
// Row i belongs to variable number 115 + i, so the order matters: WordWrap, number 161, reads row
// 46, which is {0, 2}.
constexpr Range ranges[] = {
    {0, 0},    {0, 3},   {1, 12},  {0, 2},     {0, 3},   {0, 1000}, {0, 32000}, {1, 7},   {0, 65535}, {0, 5000},
    {0, 10000}, {0, 255}, {1, 36},  {0, 2},     {0, 255}, {1, 65535}, {0, 65535}, {0, 65535}, {0, 255}, {1, 256},
    {0, 255},  {0, 255}, {0, 255}, {0, 32000}, {0, 2},   {0, 3},    {1, 4},     {0, 1},   {0, 2},     {0, 18},
    {0, 3},    {0, 0},   {0, 2},   {1, 8},     {0, 1},   {0, 1},    {0, 9},     {0, 1},   {0, 1},     {0, 9},
    {0, 1},    {0, 1},   {0, 255}, {1, 255},   {0, 246}, {1, 8},    {0, 2},     {0, 80},  {0, 1},
};
constexpr int last_ranged = first_ranged + static_cast<int>(std::size(ranges)) - 1;
// 49 rows give 115 + 49 - 1 = 163. A missing or extra row stops the build, but two swapped rows
// would go unnoticed.
static_assert(last_ranged == 163, "the ranged variables run from 115 to 163");

// MouseBlockType is written as one of these named constants; their values map to 0..3.
constexpr const char* mouse_block_words[] = {"_INCLUSIVE_", "_NON_INCLUSIVE_", "_LINE_", "_COLUMN_"};

// Every value this block stores is written at an offset from this start, either an integer slot's
// or a string slot's.
uint8_t* area() { return output::output_state.configuration_area; }

bool named(const ConfigVar& row, const char* name) { return symbols::compare_names(row.name, name) == 0; }

// Evaluates the value, brings it into the form its slot holds, checks it against the limits and
// stores it as 16 bits.
void integer_value(const ConfigVar& row) {
    // Taken before the expression is evaluated, because evaluation moves past the value and later
    // messages must still point at it.
    const diagnostics::Position at = source::token().position;
    const bool mouse_block = named(row, "MouseBlockType");
    if (mouse_block) {
        // The word has to be checked while it is still the current token; after evaluation only
        // its number is left.
        const bool known = std::any_of(std::begin(mouse_block_words), std::end(mouse_block_words), [](const char* w) {
            return symbols::compare_names(source::token().text, w) == 0;
        });
        if (!known) diagnostics::report_here(319, "Unrecognized value for MouseBlockType");
    }
    int32_t value = codegen::constant_numeric_expression();
    if (mouse_block) {
        // The constants are single bits and the slot holds the bit's index, so 4 is stored as 2.
        // This must come before the range check, whose row for this variable is {0, 3}.
        switch (value) {
        case 1: value = 0; break;
        case 2: value = 1; break;
        case 4: value = 2; break;
        case 8: value = 3; break;
        default: diagnostics::report(319, at, "Unrecognized value for MouseBlockType");
        }
    }
    const int number = symbols::config_variable_number(row);
    // The full range stays in force for a variable that is neither in the table nor boolean, so
    // nothing is reported for it here.
    Range range{INT32_MIN, INT32_MAX};
    // A ranged slot keeps its range whatever the type: WordWrap is a switch that macros toggle, yet
    // its slot also takes 2.
    if (number >= first_ranged && number <= last_ranged) range = ranges[number - first_ranged];
    else if (row.type == symbols::type::boolean) range = {0, 1};
    if (value < range.low || value > range.high) {
        diagnostics::report(223, at, "Value out of range");
        diagnostics::report_detail(format("min %d  max %d  actual %d", {range.low, range.high, value}));
    }
    // A negative number means there is no integer slot, and nothing is written.
    if (number >= 0) bytecode::put16(area() + symbols::config_int_slot_offset(number), value);
}

// Fills a string slot, which is laid out as a capacity word, a length word, the bytes and a NUL.
// The capacity word is left as it is.
void string_value(const ConfigVar& row) {
    const diagnostics::Position at = source::token().position;
    const codegen::ConstantText& value = codegen::constant_string_expression();
    const int number = symbols::config_string_number(row);
    if (number < 0) return;  // the editor keeps no such value
    const symbols::ConfigStringSlot& slot = symbols::config_string_slots[number];
    int32_t length = value.length;
    if (value.full_length > slot.capacity) {
        diagnostics::report(105, at, "String truncated");
        length = std::min(length, static_cast<int32_t>(slot.capacity));
    }
    // The text starts after the two 16-bit words, hence 4 bytes into the slot.
    uint8_t* text = area() + slot.offset + 4;
    std::memcpy(text, value.text, static_cast<size_t>(length));
    // A path of "keys" becomes "keys\" and its length goes from 4 to 5. An empty path stays empty,
    // and one that already ends in either slash is not changed.
    if (named(row, "KbdPath") && length > 0 && text[length - 1] != '\\' && text[length - 1] != '/' &&
        length < slot.capacity) {
        text[length++] = '\\';  // a full slot has no room left: the path stays as given
    }
    if (named(row, "DefaultExt"))
        for (int32_t i = 0; i < length; ++i) text[i] = static_cast<uint8_t>(std::tolower(text[i]));
    // With a full slot the NUL lands just behind the capacity bytes, the same place the default
    // values put it.
    text[length] = 0;
    // Written last, so that it counts an added backslash and any truncation.
    bytecode::put16(area() + slot.offset + 2, length);
}

// One assignment: the name, "=", the value.
void assign_variable() {
    const ConfigVar* row = find_config_operand();
    if (row == nullptr) return;
    const bool video_mode = symbols::is_startup_video_mode(*row);
    // Any one of these flags bars a variable from the block, except the startup video mode, which
    // is stored by its own path below.
    const uint8_t fixed = symbols::access::run_time_only | symbols::access::set_by_command |
                          symbols::access::query_by_command;
    if ((row->access & fixed) != 0 && !video_mode)
        diagnostics::report_here(319, "Option may not be set within Config/EndConfig");
    source::next_token();
    source::expect_punctuation(tok::assign);
    if (video_mode) {
        // The mode takes 32 bits and is split over two 16-bit slots: 0x00030050 puts 0x0003 in the
        // high slot and 0x0050 in the low one. Being unsigned, the shift brings in zeros.
        const auto value = static_cast<uint32_t>(codegen::constant_numeric_expression());
        bytecode::put16(area() + symbols::config_int_slot_offset(symbols::startup_video_mode_high_slot),
                static_cast<int32_t>(value >> 16));
        bytecode::put16(area() + symbols::config_int_slot_offset(symbols::startup_video_mode_low_slot),
                static_cast<int32_t>(value & 0xFFFF));
        return;
    }
    switch (row->type) {
    case symbols::type::boolean:
    case symbols::type::integer: integer_value(*row); break;
    case symbols::type::string: string_value(*row); break;
    default: diagnostics::internal_error("Invalid config type");
    }
}

}  // namespace

// Handles one item per turn of the loop, a constant declaration, a directive or an assignment,
// until endconfig or the end of the file.
void compile_config_block() {
    const diagnostics::Position at = source::token().position;
    // Both conditions are needed. The output is then marked as having no configuration, and the
    // check that no code precedes the block is skipped.
    const bool configuration_less =
        source::source_state.system_mode && source::source_state.options.config_less;
    output::output_state.configuration = !configuration_less;
    if (!configuration_less && codegen::code_position() != 0)
        diagnostics::report_here(303, "No declarations allowed before configuration");
    source::next_token();
    // Set before the first item is compiled; the endconfig branch closes this scope again with
    // end_scope.
    symbols::symbol_state.scope_state = symbols::construct::config_block;
    diagnostics::progress_dot();
    for (;;) {
        switch (source::token().code) {
        case tok::kw_constant:
            source::next_token();
            declare_constants(false);
            break;
        case tok::kw_endconfig:
            source::next_token();
            symbols::end_scope(false);
            // Recorded with the position of the opening keyword, saved on entry, since the current
            // token is by now past endconfig.
            if (source::hook_state.active) source::note_construct(source::construct_kind::config, "", at);
            return;
        case tok::hash: source::handle_directive(); break;
        case tok::end_of_file: diagnostics::report_here(326, "Unexpected end-of-file"); return;
        default: assign_variable();
        }
    }
}

}  // namespace qbx::declarations
